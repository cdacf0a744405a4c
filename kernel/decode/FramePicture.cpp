#include "kernel/decode/FramePicture.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <new>

extern "C" {
#include <libavutil/pixdesc.h>
}

namespace kernel::decode {

using drumvane_nb::DisplayPixelFormat;
using drumvane_nb::DisplayRegion;
using drumvane_nb::DisplayScaler;

namespace {

// At its own size only chroma is filtered: the flag the packed pictures always used, so
// they stay the same byte for byte. Scaled: the fast bilinear filter, measured the
// cheapest of the library's smooth ones at pane sizes (half the cost of bilinear when a
// D1 picture shrinks to a pane of a 64-pane wall).
constexpr int kUnscaledAlgorithm = SWS_X;
constexpr int kScaledAlgorithm = SWS_FAST_BILINEAR;

struct ScalerState {
    ScalerPtr context;
};

AVPixelFormat pixelFormat(DisplayPixelFormat format)
{
    // BGRA: the converter writes 255 into the fourth byte of a picture without alpha.
    return format == DisplayPixelFormat::Bgr24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
}

// The shown region in whole pixels, its corner on the chroma grid so every plane starts
// on a sample of its own.
struct Crop {
    int x = 0, y = 0, width = 0, height = 0;
};

Crop cropOf(const DisplayRegion& r, int w, int h, const AVPixFmtDescriptor& d)
{
    const auto clampTo = [](double v, int lo, int hi) {
        return std::isfinite(v) ? std::clamp(static_cast<int>(v), lo, hi) : lo;
    };
    int x0 = clampTo(std::floor(r.x), 0, w - 1);
    int y0 = clampTo(std::floor(r.y), 0, h - 1);
    const int x1 = clampTo(std::ceil(r.x + r.width), x0 + 1, w);
    const int y1 = clampTo(std::ceil(r.y + r.height), y0 + 1, h);
    x0 &= ~((1 << d.log2_chroma_w) - 1);
    y0 &= ~((1 << d.log2_chroma_h) - 1);
    return { x0, y0, x1 - x0, y1 - y0 };
}

} // namespace

std::shared_ptr<const FramePicture> FramePicture::Share(const AVFrame& frame)
{
    if (frame.width <= 0 || frame.height <= 0 || !frame.buf[0])
        return nullptr;
    FramePtr ref(av_frame_clone(&frame));
    if (!ref)
        return nullptr;
    try {
        return std::make_shared<const FramePicture>(std::move(ref));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

FramePicture::FramePicture(FramePtr frame)
    : frame_(std::move(frame))
{
}

bool FramePicture::Render(const DisplayRegion& source, std::span<uint8_t> target, int32_t width,
    int32_t height, int32_t stride, DisplayPixelFormat format, DisplayScaler& scaler) const
{
    const AVFrame& f = *frame_;
    const auto* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(f.format));
    if (!d || (d->flags & (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL)))
        return false;
    if (width <= 0 || height <= 0 || stride < width * drumvane_nb::BytesPerPixel(format)
        || target.size() < drumvane_nb::RenderTargetBytes(stride, height))
        return false;
    const Crop c = cropOf(source, f.width, f.height, *d);

    // Each plane starts at the crop's corner, in that plane's samples.
    std::array<const uint8_t*, 4> planes {};
    std::array<int, 4> pitches {};
    std::array<bool, 4> placed {};
    for (int i = 0; i < d->nb_components; ++i) {
        const auto& comp = d->comp[i];
        const int p = comp.plane;
        if (p < 0 || p >= 4 || placed[std::size_t(p)] || !f.data[p])
            continue;
        const bool chroma = (i == 1 || i == 2) && !(d->flags & AV_PIX_FMT_FLAG_RGB);
        const int x = chroma ? (c.x >> d->log2_chroma_w) : c.x;
        const int y = chroma ? (c.y >> d->log2_chroma_h) : c.y;
        planes[std::size_t(p)]
            = f.data[p] + std::ptrdiff_t(y) * f.linesize[p] + std::ptrdiff_t(x) * comp.step;
        pitches[std::size_t(p)] = f.linesize[p];
        placed[std::size_t(p)] = true;
    }

    ScalerState* state = static_cast<ScalerState*>(scaler.state.get());
    if (!state) {
        try {
            auto made = std::make_shared<ScalerState>();
            state = made.get();
            scaler.state = std::move(made);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    const bool scaled = c.width != width || c.height != height;
    SwsContext* ctx = sws_getCachedContext(state->context.release(), c.width, c.height,
        static_cast<AVPixelFormat>(f.format), width, height, pixelFormat(format),
        scaled ? kScaledAlgorithm : kUnscaledAlgorithm, nullptr, nullptr, nullptr);
    state->context.reset(ctx);
    if (!ctx)
        return false;
    uint8_t* const out[4] = { target.data(), nullptr, nullptr, nullptr };
    const int outPitch[4] = { stride, 0, 0, 0 };
    return sws_scale(ctx, planes.data(), pitches.data(), 0, c.height, out, outPitch) == height;
}

} // namespace kernel::decode
