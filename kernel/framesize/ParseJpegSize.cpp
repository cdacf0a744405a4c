/*
 * Checks for the FF D8 start, then walks the segments. FF bytes are stepped over, a C0 or C2 byte
 * yields height and then width as big-endian 16-bit values, and any other byte is taken as a
 * marker followed by a length that counts itself.
 */
#include "kernel/framesize/FrameSize.h"

#include <cstddef>

namespace kernel::framesize {

namespace {

uint16_t be16(std::span<const uint8_t> d, std::size_t at)
{
    return static_cast<uint16_t>((d[at] << 8) | d[at + 1]);
}

constexpr uint8_t kBaselineFrame = 0xC0;
constexpr uint8_t kProgressiveFrame = 0xC2;

} // namespace

int ParseJpegSize(std::span<const uint8_t> data, int32_t& width, int32_t& height)
{
    if (data.size() < 2 || data[0] != 0xFF || data[1] != 0xD8)
        return kSizeNotFound;
    std::size_t p = 2;
    while (p < data.size()) {
        const uint8_t b = data[p];
        if (b == kBaselineFrame || b == kProgressiveFrame) {
            // C0/C2 Lh Ll P Yh Yl Xh Xl: lines and samples per line.
            if (p + 7 >= data.size())
                return kSizeNotFound;
            height = be16(data, p + 4);
            width = be16(data, p + 6);
            return kSizeFound;
        }
        if (b == 0xFF) {
            ++p; // marker prefix or fill byte
            continue;
        }
        if (p + 2 >= data.size())
            return kSizeNotFound;
        // Steps over the marker byte and its segment; p grows on every pass, so the walk always
        // ends.
        p += 1 + static_cast<std::size_t>(be16(data, p + 1));
    }
    return kSizeNotFound;
}

} // namespace kernel::framesize
