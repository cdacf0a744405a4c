// Decoded pictures rendered for the panes: at their own size byte for byte as the packed
// pictures, scaled and cropped close to an area average of the packed picture.
#include "kernel/decode/DecoderPool.h"

#include "tests/support/MediaFixtures.h"
#include "tools/simulator/media/PacketReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <span>
#include <string>
#include <vector>

using namespace kernel::decode;
using drumvane_nb::DisplayPicture;
using drumvane_nb::DisplayPixelFormat;
using drumvane_nb::DisplayRegion;
using drumvane_nb::DisplayScaler;

namespace {

struct Decoded {
    std::shared_ptr<const DisplayPicture> picture;
    std::vector<uint8_t> bgr; // the packed picture, width * 3 a row
};

// The first picture of an ffmpeg-made clip.
Decoded firstPicture(const std::string& codec, int w, int h, const std::vector<std::string>& extra)
{
    Decoded d;
    const auto clip = dv::test::makeVideo(codec, w, h, 25, 8, extra);
    EXPECT_FALSE(clip.file.empty()) << clip.log;
    DecoderPool pool;
    pool.init(2);
    const int16_t slot = pool.openVideoDecoder(codec == "mjpeg" ? kDecoderMjpeg : kDecoderH264);
    for (auto& p : simulator::media::readPackets(clip.file)) {
        const std::size_t length = p.bytes.size();
        p.bytes.resize(length + kInputPadding);
        int32_t pw = 0, ph = 0;
        if (pool.decodeVideo(slot, p.bytes, length, pw, ph) == kPicture) {
            d.picture = pool.sharePicture(slot);
            break;
        }
    }
    pool.deinit(); // the shared picture outlives the decoder
    if (d.picture) {
        DisplayScaler scaler;
        d.bgr = d.picture->PackedBgr(scaler);
    }
    return d;
}

// Mean absolute difference of a rendered 32-bit picture from the area average of the
// packed picture's region, per colour byte; -1 when a fourth byte is not 255.
double differenceFromArea(
    const Decoded& d, const DisplayRegion& r, const std::vector<uint8_t>& out, int w, int h, int stride)
{
    const int pw = d.picture->width();
    double sum = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const uint8_t* px = out.data() + std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4;
            if (px[3] != 255)
                return -1;
            const double x0 = r.x + r.width * x / w, x1 = r.x + r.width * (x + 1) / w;
            const double y0 = r.y + r.height * y / h, y1 = r.y + r.height * (y + 1) / h;
            for (int c = 0; c < 3; ++c) {
                double area = 0, weight = 0;
                for (int sy = int(y0); sy < int(std::ceil(y1)); ++sy)
                    for (int sx = int(x0); sx < int(std::ceil(x1)); ++sx) {
                        area += d.bgr[std::size_t(sy) * std::size_t(pw) * 3 + std::size_t(sx) * 3
                            + std::size_t(c)];
                        weight += 1;
                    }
                sum += std::abs(area / weight - px[c]);
            }
        }
    return sum / (double(w) * h * 3);
}

struct Case {
    const char* codec;
    std::vector<std::string> extra;
};

const Case kCases[] = {
    { "libx264", { "-pix_fmt", "yuv420p" } },
    { "libx264", { "-pix_fmt", "yuv444p" } },
    { "mjpeg", { "-pix_fmt", "yuvj422p" } },
};

} // namespace

TEST(FramePicture, ScaledAndCroppedRendersFollowThePicture)
{
    constexpr int kW = 352, kH = 288;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(c.codec) + " " + c.extra[1]);
        const Decoded d = firstPicture(c.codec, kW, kH, c.extra);
        ASSERT_TRUE(d.picture);
        ASSERT_EQ(d.bgr.size(), drumvane_nb::RenderTargetBytes(kW * 3, kH));
        struct Size {
            DisplayRegion region;
            int w, h;
        };
        const DisplayRegion whole { 0, 0, kW, kH };
        const Size sizes[] = {
            { whole, kW, kH }, // its own size
            { whole, kW / 2, kH / 2 }, // a pane of a four-pane wall
            { whole, 117, 95 }, // a third, odd sizes
            { whole, 70, 30 }, // less than a quarter across
            { whole, kW + 37, kH + 21 }, // grown
            { { 88, 72, 176, 144 }, 176, 144 }, // a zoomed region at its own size
            { { 41.5, 17.25, 100, 80 }, 200, 160 }, // a zoomed region grown
            { whole, 240, 135 }, // a pane of a 64-pane wall on a 1920 x 1080 screen
        };
        for (const Size& s : sizes) {
            SCOPED_TRACE(std::to_string(s.w) + "x" + std::to_string(s.h));
            // Rows with a gap between them, and no room past the last: a pane's rectangle
            // in a window's pixels. The gaps keep what they held.
            constexpr uint8_t kUntouched = 0xA5;
            const int stride = s.w * 4 + 36;
            const std::size_t rows
                = drumvane_nb::RenderRowsBytes(s.w, s.h, stride, DisplayPixelFormat::Bgrx32);
            std::vector<uint8_t> out(rows + stride, kUntouched);
            DisplayScaler scaler;
            ASSERT_TRUE(d.picture->Render(
                s.region, std::span(out).first(rows), s.w, s.h, stride, DisplayPixelFormat::Bgrx32, scaler));
            for (int y = 0; y < s.h; ++y)
                for (int x = s.w * 4; x < stride; ++x)
                    ASSERT_EQ(out[std::size_t(y) * std::size_t(stride) + std::size_t(x)], kUntouched)
                        << "row " << y << " byte " << x;
            if (s.w == kW && s.h == kH) {
                // At its own size every pixel is the packed picture's, give or take rounding.
                int worst = 0;
                for (int y = 0; y < kH; ++y)
                    for (int x = 0; x < kW; ++x)
                        for (int c = 0; c < 3; ++c)
                            worst = std::max(worst,
                                std::abs(
                                    int(out[std::size_t(y) * std::size_t(stride) + std::size_t(x) * 4 + c])
                                    - int(
                                        d.bgr[(std::size_t(y) * kW + std::size_t(x)) * 3 + std::size_t(c)])));
                EXPECT_LE(worst, 4);
            }
            const double diff = differenceFromArea(d, s.region, out, s.w, s.h, stride);
            EXPECT_GE(diff, 0.0) << "a fourth byte is not 255";
            // Two taps against the whole footprint: a shrink to a fifth sees the test
            // pattern's sharp edges differently; pane sizes stay well below this.
            EXPECT_LT(diff, 16.0);
            // The same scaler again, and the packed format, give the same picture.
            std::vector<uint8_t> again(out.size(), kUntouched);
            ASSERT_TRUE(d.picture->Render(s.region, std::span(again).first(rows), s.w, s.h, stride,
                DisplayPixelFormat::Bgrx32, scaler));
            EXPECT_EQ(again, out);
        }
        // At its own size the region is the packed picture's, byte for byte.
        std::vector<uint8_t> crop(drumvane_nb::RenderTargetBytes(176 * 3, 144));
        DisplayScaler scaler;
        ASSERT_TRUE(d.picture->Render(
            { 88, 72, 176, 144 }, crop, 176, 144, 176 * 3, DisplayPixelFormat::Bgr24, scaler));
        for (int y = 0; y < 144; y += 7)
            for (int x = 0; x < 176 * 3; x += 5)
                ASSERT_EQ(crop[std::size_t(y) * 176 * 3 + std::size_t(x)],
                    d.bgr[std::size_t(y + 72) * kW * 3 + std::size_t(88 * 3 + x)])
                    << x << "," << y;
    }
}

TEST(FramePicture, RefusesTargetsTooSmall)
{
    const Decoded d = firstPicture("libx264", 64, 48, { "-pix_fmt", "yuv420p" });
    ASSERT_TRUE(d.picture);
    DisplayScaler scaler;
    std::vector<uint8_t> out(drumvane_nb::RenderRowsBytes(32, 24, 32 * 4, DisplayPixelFormat::Bgrx32) - 1);
    EXPECT_FALSE(
        d.picture->Render({ 0, 0, 64, 48 }, out, 32, 24, 32 * 4, DisplayPixelFormat::Bgrx32, scaler));
    out.resize(out.size() + 1);
    EXPECT_FALSE(
        d.picture->Render({ 0, 0, 64, 48 }, out, 32, 24, 32 * 3, DisplayPixelFormat::Bgrx32, scaler));
    EXPECT_FALSE(d.picture->Render({ 0, 0, 64, 48 }, out, 0, 24, 32 * 4, DisplayPixelFormat::Bgrx32, scaler));
    EXPECT_TRUE(d.picture->Render({ 0, 0, 64, 48 }, out, 32, 24, 32 * 4, DisplayPixelFormat::Bgrx32, scaler));
}
