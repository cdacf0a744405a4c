#include "kernel/framesize/BitReader.h"
#include "kernel/framesize/FrameSize.h"

#include <cstddef>

namespace kernel::framesize {

namespace {

constexpr uint8_t kVolFirst = 0x20;
constexpr uint8_t kVolLast = 0x2F;
constexpr uint8_t kUserData = 0xB2;
constexpr uint32_t kExtendedPar = 15;

// Reads a video object layer header up to its size fields (ISO/IEC 14496-2, 6.2.3).
// Writes the width as soon as it is read and the height after it.
void readVolHeader(std::span<const uint8_t> header, int32_t& width, int32_t& height)
{
    BitReader r(header);
    uint32_t v = 0;
    uint32_t verid = 0;
    if (!r.skip(1 + 8) || !r.read(1, v)) // random_accessible_vol, video_object_type_indication
        return;
    if (v == 1) {
        if (!r.read(4, verid) || !r.skip(3))
            return;
    }
    if (!r.read(4, v)) // aspect_ratio_info
        return;
    if (v == kExtendedPar && !r.skip(8 + 8))
        return;
    if (!r.read(1, v)) // vol_control_parameters
        return;
    if (v == 1) {
        if (!r.skip(2 + 1) || !r.read(1, v)) // chroma_format, low_delay, vbv_parameters
            return;
        if (v == 1 && !r.skip(15 + 1 + 15 + 1 + 15 + 1 + 3 + 11 + 1 + 15 + 1))
            return;
    }
    // video_object_layer_shape: rectangular is assumed whatever it says.
    uint32_t resolution = 0;
    if (!r.skip(2) || !r.skip(1) || !r.read(16, resolution) || !r.skip(1))
        return;
    unsigned incrementBits = 1;
    for (uint32_t rest = (resolution - 1u) & 0xFFFFu; rest > 1; rest >>= 1)
        ++incrementBits;
    if (!r.read(1, v)) // fixed_vop_rate
        return;
    if (v == 1 && !r.skip(incrementBits))
        return;
    uint32_t w = 0;
    uint32_t h = 0;
    if (!r.skip(1) || !r.read(13, w))
        return;
    width = static_cast<int32_t>(w);
    if (!r.skip(1) || !r.read(13, h))
        return;
    height = static_cast<int32_t>(h);
    // interlaced, obmc_disable, sprite_enable and the rest do not change the size.
    (void)verid;
}

} // namespace

void ParseMpeg4VolSize(std::span<const uint8_t> data, int32_t& width, int32_t& height)
{
    width = 0;
    height = 0;
    std::size_t i = 0;
    while (i + 3 < data.size()) {
        if (data[i] != 0 || data[i + 1] != 0 || data[i + 2] != 1) {
            ++i;
            continue;
        }
        const uint8_t code = data[i + 3];
        i += 4;
        if (code >= kVolFirst && code <= kVolLast) {
            readVolHeader(data.subspan(i), width, height);
            if (width != 0 || height != 0)
                return;
        } else if (code == kUserData) {
            // User data runs to its first zero byte. That byte is left to the scan: it is
            // usually the first byte of the next start code.
            while (i < data.size() && data[i] != 0)
                ++i;
        }
    }
}

} // namespace kernel::framesize
