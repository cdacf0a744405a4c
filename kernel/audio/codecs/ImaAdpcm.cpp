/*
 * Encodes and decodes IMA ADPCM one 4-bit code at a time over an ImaAdpcmState holding predictor
 * and step index. A code holds a sign bit and three magnitude bits worth step, step/2 and step/4,
 * with step/8 always added. The decoder applies that amount to the predictor. The encoder picks
 * the bits by successive subtraction and moves its predictor by the same amount, so it tracks what
 * a decoder will output. Both clamp the predictor to 16 bits and the index to 0..88.
 */
#include "kernel/audio/codecs/ImaAdpcm.h"

#include <algorithm>
#include <array>

namespace kernel::audio::codecs {

namespace {

constexpr std::array<int, 89> kStepTable = { 7, 8, 9, 10, 11, 12, 13, 14, 16, 17, 19, 21, 23, 25, 28, 31, 34,
    37, 41, 45, 50, 55, 60, 66, 73, 80, 88, 97, 107, 118, 130, 143, 157, 173, 190, 209, 230, 253, 279, 307,
    337, 371, 408, 449, 494, 544, 598, 658, 724, 796, 876, 963, 1060, 1166, 1282, 1411, 1552, 1707, 1878,
    2066, 2272, 2499, 2749, 3024, 3327, 3660, 4026, 4428, 4871, 5358, 5894, 6484, 7132, 7845, 8630, 9493,
    10442, 11487, 12635, 13899, 15289, 16818, 18500, 20350, 22385, 24623, 27086, 29794, 32767 };
constexpr std::array<int, 8> kIndexAdjust = { -1, -1, -1, -1, 2, 4, 6, 8 };

int step(const ImaAdpcmState& s)
{
    return kStepTable[static_cast<std::size_t>(std::clamp(s.stepIndex, 0, kImaMaxStepIndex))];
}

} // namespace

int16_t Ima_DecodeNibble(uint8_t nibble, ImaAdpcmState& s)
{
    // The step is read before the index changes. Example: step 16 and nibble 5 give diff 2 + 16 +
    // 4 = 22 and index +4.
    const int st = step(s);
    s.stepIndex = std::clamp(s.stepIndex + kIndexAdjust[nibble & 7], 0, kImaMaxStepIndex);
    int diff = st >> 3;
    if (nibble & 4)
        diff += st;
    if (nibble & 2)
        diff += st >> 1;
    if (nibble & 1)
        diff += st >> 2;
    s.predictor = std::clamp((nibble & 8) ? s.predictor - diff : s.predictor + diff, -32768, 32767);
    return static_cast<int16_t>(s.predictor);
}

uint8_t Ima_EncodeSample(int16_t sample, ImaAdpcmState& s)
{
    const int st = step(s);
    int diff = sample - s.predictor;
    uint8_t code = 0;
    if (diff < 0) {
        code = 8;
        diff = -diff;
    }
    int moved = st >> 3;
    if (diff >= st) {
        code |= 4;
        diff -= st;
        moved += st;
    }
    if (diff >= (st >> 1)) {
        code |= 2;
        diff -= st >> 1;
        moved += st >> 1;
    }
    if (diff >= (st >> 2)) {
        code |= 1;
        moved += st >> 2;
    }
    // The predictor moves by moved, not by the remaining diff, because a decoder knows only the
    // code bits.
    s.predictor = std::clamp((code & 8) ? s.predictor - moved : s.predictor + moved, -32768, 32767);
    s.stepIndex = std::clamp(s.stepIndex + kIndexAdjust[code & 7], 0, kImaMaxStepIndex);
    return code;
}

} // namespace kernel::audio::codecs
