/*
 * Converts single samples between 16-bit linear PCM and 8-bit G.711 mu-law and A-law codes,
 * keeping no state between calls. Each encoder shifts the sample down, takes its magnitude, finds
 * its segment against a table of segment upper bounds, packs segment and four mantissa bits, then
 * XORs with a mask that carries the sign and inverts bits. Each decoder undoes the mask and
 * rebuilds the magnitude from mantissa and segment.
 */
#include "kernel/audio/codecs/G711.h"

#include <array>

namespace kernel::audio::codecs {

namespace {

constexpr std::array<int, 8> kUlawSegmentEnd = { 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF, 0x1FFF };
constexpr std::array<int, 8> kAlawSegmentEnd = { 0x1F, 0x3F, 0x7F, 0xFF, 0x1FF, 0x3FF, 0x7FF, 0xFFF };
constexpr int kUlawBias = 0x84;
constexpr int kUlawClip = 8159;

// Gives 8 when value is above all eight bounds; callers turn that into the extreme code of the
// sign.
int segmentOf(int value, const std::array<int, 8>& ends)
{
    for (int i = 0; i < 8; ++i)
        if (value <= ends[i])
            return i;
    return 8;
}

} // namespace

uint8_t G711_LinearToUlaw(int16_t sample)
{
    int value = sample >> 2;
    int mask = 0xFF;
    if (value < 0) {
        value = -value;
        mask = 0x7F;
    }
    // A full-scale value becomes 8192 after the bias, above every bound, so it takes the seg >= 8
    // branch.
    if (value > kUlawClip)
        value = kUlawClip;
    value += kUlawBias >> 2;
    const int seg = segmentOf(value, kUlawSegmentEnd);
    if (seg >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    // Example: sample 444 gives 111, plus 33 is 144, segment 2, mantissa 144 >> 3 & 15 = 2, code
    // 0x22 ^ 0xFF = 0xDD, which decodes to 460.
    return static_cast<uint8_t>(((seg << 4) | ((value >> (seg + 1)) & 0x0F)) ^ mask);
}

uint8_t G711_LinearToAlaw(int16_t sample)
{
    int value = sample >> 3;
    int mask = 0xD5;
    if (value < 0) {
        mask = 0x55;
        value = -value - 1;
    }
    const int seg = segmentOf(value, kAlawSegmentEnd);
    if (seg >= 8)
        return static_cast<uint8_t>(0x7F ^ mask);
    int code = seg << 4;
    code |= (seg < 2) ? ((value >> 1) & 0x0F) : ((value >> seg) & 0x0F);
    return static_cast<uint8_t>(code ^ mask);
}

int16_t G711_UlawToLinear(uint8_t code)
{
    const int u = static_cast<uint8_t>(~code);
    int t = ((u & 0x0F) << 3) + kUlawBias;
    t <<= (u & 0x70) >> 4;
    return static_cast<int16_t>((u & 0x80) ? (kUlawBias - t) : (t - kUlawBias));
}

int16_t G711_AlawToLinear(uint8_t code)
{
    const int a = code ^ 0x55;
    int t = (a & 0x0F) << 4;
    const int seg = (a & 0x70) >> 4;
    if (seg == 0)
        t += 8;
    else {
        t += 0x108;
        t <<= seg - 1;
    }
    return static_cast<int16_t>((a & 0x80) ? t : -t);
}

} // namespace kernel::audio::codecs
