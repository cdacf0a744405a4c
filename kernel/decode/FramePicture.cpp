#include "kernel/decode/FramePicture.h"

#include "kernel/decode/PlaneScale.h"
#include "kernel/decode/YuvToBgrx.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <new>
#include <vector>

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

// Rows of the scaled planes start on cache lines and end in room for the converter's
// vector reads.
constexpr int kPlaneAlignment = 64;

int alignedPitch(int width)
{
    return (width + kPlaneAlignment - 1) / kPlaneAlignment * kPlaneAlignment + kPlaneAlignment;
}

struct ScalerState {
    ScalerPtr context;
    // The scaled path: planes scaled at 4:2:0 to the target's size, then the converter's
    // unscaled path, its fast one, into the target.
    std::array<PlaneScale, 3> planes;
    std::array<std::vector<uint8_t>, 3> scaled;
    std::array<int, 3> pitches {};
    ScalerPtr converter;
    std::vector<uint8_t> rows; // converted rows when the target's are too close
    std::array<int, 3> converterKey {}; // width, height and range the details were put for
};

// 8-bit planar YUV with chroma at most halved each way: what the codecs of the streams give.
bool planarYuv8(const AVPixFmtDescriptor& d)
{
    return !(d.flags
               & (AV_PIX_FMT_FLAG_RGB | AV_PIX_FMT_FLAG_PAL | AV_PIX_FMT_FLAG_BITSTREAM
                   | AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_ALPHA))
        && (d.flags & AV_PIX_FMT_FLAG_PLANAR) && d.nb_components == 3 && d.comp[0].depth == 8
        && d.comp[1].depth == 8 && d.comp[2].depth == 8 && d.comp[0].plane == 0 && d.comp[1].plane == 1
        && d.comp[2].plane == 2 && d.comp[0].step == 1 && d.comp[1].step == 1 && d.comp[2].step == 1
        && d.log2_chroma_w <= 1 && d.log2_chroma_h <= 1;
}

bool fullRange(const AVFrame& f)
{
    const auto fmt = static_cast<AVPixelFormat>(f.format);
    return f.color_range == AVCOL_RANGE_JPEG || fmt == AV_PIX_FMT_YUVJ420P || fmt == AV_PIX_FMT_YUVJ422P
        || fmt == AV_PIX_FMT_YUVJ444P;
}

// Scales the cropped planes to width x height at 4:2:0 and converts them unscaled. The
// converter's fast path wants an even width and height (an odd one changes its flags,
// and with them the cached set-up): an odd last row or column repeats the one before.
bool renderScaled(ScalerState& st, const AVFrame& f, const AVPixFmtDescriptor& d, const Crop& c,
    const std::array<const uint8_t*, 4>& planes, uint8_t* target, int width, int height, int stride)
{
    const int chromaW = (width + 1) / 2, chromaH = (height + 1) / 2;
    const int inChromaW = -((-c.width) >> d.log2_chroma_w), inChromaH = -((-c.height) >> d.log2_chroma_h);
    const std::array<int, 3> outW { width, chromaW, chromaW }, outH { height, chromaH, chromaH };
    const std::array<int, 3> inW { c.width, inChromaW, inChromaW }, inH { c.height, inChromaH, inChromaH };
    std::array<const uint8_t*, 3> in { planes[0], planes[1], planes[2] };
    std::array<int, 3> inPitch { f.linesize[0], f.linesize[1], f.linesize[2] };
    // A 4:2:0 region at its own size goes to the converter as it is.
    const bool asIs = inW == outW && inH == outH;
    try {
        for (std::size_t p = 0; p < 3 && !asIs; ++p) {
            st.pitches[p] = alignedPitch(outW[p]);
            const std::size_t bytes = std::size_t(st.pitches[p]) * std::size_t(outH[p] + 1);
            if (st.scaled[p].size() < bytes)
                st.scaled[p].resize(bytes);
            st.planes[p].Run(planes[p], f.linesize[p], inW[p], inH[p], st.scaled[p].data(), st.pitches[p],
                outW[p], outH[p]);
            in[p] = st.scaled[p].data();
            inPitch[p] = st.pitches[p];
        }
    } catch (const std::bad_alloc&) {
        return false;
    }
    const int range = fullRange(f) ? 1 : 0;
    if (YuvToBgrx({ in, inPitch }, range == 1, target, stride, width, height))
        return true;
    const int evenW = width & ~1, evenH = height & ~1;
    SwsContext* ctx = sws_getCachedContext(st.converter.release(), evenW, evenH, AV_PIX_FMT_YUV420P, evenW,
        evenH, AV_PIX_FMT_BGRA, kUnscaledAlgorithm, nullptr, nullptr, nullptr);
    st.converter.reset(ctx);
    if (!ctx)
        return false;
    if (const std::array<int, 3> key { evenW, evenH, range }; key != st.converterKey) {
        const int* table = sws_getCoefficients(SWS_CS_DEFAULT);
        sws_setColorspaceDetails(ctx, table, range, table, 1, 0, 1 << 16, 1 << 16);
        st.converterKey = key;
    }
    const uint8_t* const from[4] = { in[0], in[1], in[2], nullptr };
    const int fromPitch[4] = { inPitch[0], inPitch[1], inPitch[2], 0 };
    // The converter's vector loop writes whole blocks of pixels: a row's last block passes
    // its end (or is left out when the rows are too close). Rows of other widths go through
    // a buffer of its own, so that nothing beside the target's rectangle is written.
    constexpr int kConverterBlock = 16;
    const int roomy = (evenW + kConverterBlock - 1) / kConverterBlock * kConverterBlock * 4;
    uint8_t* rows = target;
    int rowPitch = stride;
    if (evenW % kConverterBlock != 0) {
        try {
            st.rows.resize(std::size_t(roomy) * std::size_t(evenH) + drumvane_nb::kDisplayRenderPadding);
        } catch (const std::bad_alloc&) {
            return false;
        }
        rows = st.rows.data();
        rowPitch = roomy;
    }
    uint8_t* const out[4] = { rows, nullptr, nullptr, nullptr };
    const int outPitch[4] = { rowPitch, 0, 0, 0 };
    if (sws_scale(ctx, from, fromPitch, 0, evenH, out, outPitch) != evenH)
        return false;
    if (rows != target)
        for (int y = 0; y < evenH; ++y)
            std::memcpy(target + std::ptrdiff_t(y) * stride, rows + std::ptrdiff_t(y) * rowPitch,
                std::size_t(evenW) * 4);
    if (evenW != width)
        for (int y = 0; y < evenH; ++y) {
            uint8_t* row = target + std::ptrdiff_t(y) * stride;
            std::memcpy(row + std::ptrdiff_t(width - 1) * 4, row + std::ptrdiff_t(width - 2) * 4, 4);
        }
    if (evenH != height)
        std::memcpy(target + std::ptrdiff_t(height - 1) * stride,
            target + std::ptrdiff_t(height - 2) * stride, std::size_t(width) * 4);
    return true;
}

AVPixelFormat pixelFormat(DisplayPixelFormat format)
{
    // BGRA: the converter writes 255 into the fourth byte of a picture without alpha.
    return format == DisplayPixelFormat::Bgr24 ? AV_PIX_FMT_BGR24 : AV_PIX_FMT_BGRA;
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
        || target.size() < drumvane_nb::RenderRowsBytes(width, height, stride, format))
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
    if (format == DisplayPixelFormat::Bgrx32 && width >= 2 && height >= 2 && planarYuv8(*d)
        && (scaled || (d->log2_chroma_w == 1 && d->log2_chroma_h == 1)))
        return renderScaled(*state, f, *d, c, planes, target.data(), width, height, stride);
    SwsContext* ctx = sws_getCachedContext(state->context.release(), c.width, c.height,
        static_cast<AVPixelFormat>(f.format), width, height, pixelFormat(format),
        scaled ? kScaledAlgorithm : kUnscaledAlgorithm, nullptr, nullptr, nullptr);
    state->context.reset(ctx);
    if (!ctx)
        return false;
    // The library's converters may write past a row's end: straight into the target only
    // when that lands on the next row or the padding of a packed target.
    const int rowBytes = width * drumvane_nb::BytesPerPixel(format);
    const bool packed = stride == rowBytes && target.size() >= drumvane_nb::RenderTargetBytes(stride, height);
    const int pitch = packed ? stride : alignedPitch(rowBytes);
    if (!packed) {
        try {
            state->rows.resize(std::size_t(pitch) * std::size_t(height) + drumvane_nb::kDisplayRenderPadding);
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    uint8_t* const out[4] = { packed ? target.data() : state->rows.data(), nullptr, nullptr, nullptr };
    const int outPitch[4] = { pitch, 0, 0, 0 };
    if (sws_scale(ctx, planes.data(), pitches.data(), 0, c.height, out, outPitch) != height)
        return false;
    if (!packed)
        for (int y = 0; y < height; ++y)
            std::memcpy(target.data() + std::ptrdiff_t(y) * stride, out[0] + std::ptrdiff_t(y) * pitch,
                std::size_t(rowBytes));
    return true;
}

} // namespace kernel::decode
