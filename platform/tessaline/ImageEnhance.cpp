#include "platform/tessaline/ImageEnhance.h"

#include <algorithm>
#include <array>
#include <cstddef>

namespace platform::tessaline {

namespace {

// Pixels sampled for the histogram: every 4th of every 4th row is plenty for a range.
constexpr int kSampleStep = 4;
// Share of the sampled pixels ignored at each end, so a few stray pixels do not set the range.
constexpr double kTailShare = 0.005;
// A range narrower than this is noise on a flat picture: leave it alone.
constexpr int kMinRange = 8;

} // namespace

void EnhancePicture(uint8_t* pixels, int width, int height, int stride, int bytesPerPixel)
{
    if (pixels == nullptr || width <= 0 || height <= 0 || (bytesPerPixel != 3 && bytesPerPixel != 4)
        || stride < width * bytesPerPixel)
        return;
    std::array<uint64_t, 256> histogram {};
    uint64_t samples = 0;
    for (int y = 0; y < height; y += kSampleStep) {
        const uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; x += kSampleStep) {
            const uint8_t* p = row + x * bytesPerPixel;
            // Rec. 601 weights; the byte order only swaps the weights of two colours.
            ++histogram[(p[0] * 29u + p[1] * 150u + p[2] * 77u) >> 8];
            ++samples;
        }
    }
    const auto tail = static_cast<uint64_t>(static_cast<double>(samples) * kTailShare);
    int lo = 0;
    for (uint64_t seen = 0; lo < 255; ++lo) {
        seen += histogram[static_cast<std::size_t>(lo)];
        if (seen > tail)
            break;
    }
    int hi = 255;
    for (uint64_t seen = 0; hi > 0; --hi) {
        seen += histogram[static_cast<std::size_t>(hi)];
        if (seen > tail)
            break;
    }
    if (hi - lo < kMinRange || (lo == 0 && hi == 255))
        return;
    std::array<uint8_t, 256> curve {};
    for (int v = 0; v < 256; ++v)
        curve[static_cast<std::size_t>(v)]
            = static_cast<uint8_t>(std::clamp((v - lo) * 255 / (hi - lo), 0, 255));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = pixels + static_cast<std::ptrdiff_t>(y) * stride;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + x * bytesPerPixel;
            p[0] = curve[p[0]];
            p[1] = curve[p[1]];
            p[2] = curve[p[2]];
        }
    }
}

} // namespace platform::tessaline
