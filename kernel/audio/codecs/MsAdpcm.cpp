#include "kernel/audio/codecs/MsAdpcm.h"

#include <algorithm>
#include <limits>

namespace kernel::audio::codecs {

namespace {
constexpr std::array<int, 16> kAdaptation
    = { 230, 230, 230, 230, 307, 409, 512, 614, 768, 614, 512, 409, 307, 230, 230, 230 };
constexpr int kMinDelta = 16;
// A stream of large nibbles triples the step without end; past this cap the step no longer
// changes what is heard (every output is clamped) and the next step still fits an int.
constexpr int kMaxDelta = std::numeric_limits<int>::max() / 768;

int nextDelta(int delta, std::size_t code)
{
    const int64_t next = int64_t(kAdaptation[code & 0x0F]) * delta / 256;
    return int(std::clamp<int64_t>(next, kMinDelta, kMaxDelta));
}
} // namespace

int16_t MsAdpcm_DecodeNibble(uint8_t nibble, MsAdpcmChannel& ch)
{
    const int signedNibble = (nibble & 8) ? static_cast<int>(nibble & 0x0F) - 16 : (nibble & 0x0F);
    const int64_t prediction = (int64_t(ch.sample1) * ch.c1 + int64_t(ch.sample2) * ch.c2) / 256;
    const int out = int(std::clamp<int64_t>(prediction + int64_t(signedNibble) * ch.delta, -32768, 32767));
    ch.sample2 = ch.sample1;
    ch.sample1 = out;
    ch.delta = nextDelta(ch.delta, nibble);
    return static_cast<int16_t>(out);
}

} // namespace kernel::audio::codecs

namespace kernel::audio::codecs {

namespace {

int16_t sampleAt(const uint8_t* pcm, std::size_t i)
{
    return static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
}

void putLe16(uint8_t* p, int v)
{
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((v >> 8) & 0xFF);
}

// Least-squares fit of x[i] ~ (c1 x[i-1] + c2 x[i-2]) / 256 over the first samples, then
// the nearest standard pair (lower index on a tie).
std::size_t choosePredictor(const uint8_t* pcm, std::size_t samples)
{
    const std::size_t last = std::min<std::size_t>(samples, 128);
    double r11 = 0, r12 = 0, r22 = 0, p1 = 0, p2 = 0;
    for (std::size_t i = 2; i < last; ++i) {
        const double x0 = sampleAt(pcm, i), x1 = sampleAt(pcm, i - 1), x2 = sampleAt(pcm, i - 2);
        r11 += x1 * x1;
        r12 += x1 * x2;
        r22 += x2 * x2;
        p1 += x0 * x1;
        p2 += x0 * x2;
    }
    const double det = r11 * r22 - r12 * r12;
    long c1 = 0, c2 = 0;
    if (det != 0) {
        c1 = static_cast<long>(256.0 * (p1 * r22 - p2 * r12) / det);
        c2 = static_cast<long>(256.0 * (r11 * p2 - r12 * p1) / det);
    }
    std::size_t best = 0;
    long bestDistance = -1;
    for (std::size_t k = 0; k < kMsAdpcmCoefficients.size(); ++k) {
        const long d1 = c1 - kMsAdpcmCoefficients[k].c1, d2 = c2 - kMsAdpcmCoefficients[k].c2;
        const long distance = d1 * d1 + d2 * d2;
        if (bestDistance < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

} // namespace

std::size_t MsAdpcm_EncodeBlock(uint8_t* out, std::size_t capacity, const uint8_t*& pcm, std::size_t& pcmLeft)
{
    const std::size_t samples = pcmLeft / 2;
    if (samples < 3 || capacity < kMsAdpcmHeaderBytes + 1)
        return 0;
    const std::size_t index = choosePredictor(pcm, samples);
    const int c1 = kMsAdpcmCoefficients[index].c1, c2 = kMsAdpcmCoefficients[index].c2;
    int sample2 = sampleAt(pcm, 0), sample1 = sampleAt(pcm, 1);
    const int s2 = sampleAt(pcm, 2);
    int delta = ((sample1 * c1 + sample2 * c2) / 256 - s2) / 4;
    if (delta <= 0)
        delta = 1 - delta;
    delta = std::min(delta, 32767);

    out[0] = out[1] = static_cast<uint8_t>(index);
    putLe16(out + 2, delta);
    putLe16(out + 4, delta);
    putLe16(out + 6, sample1);
    putLe16(out + 8, sample1);
    putLe16(out + 10, sample2);
    putLe16(out + 12, sample2);
    std::size_t written = kMsAdpcmHeaderBytes;
    std::size_t used = 2;
    // One data byte per sample; a block holds at most 242 of them.
    while (
        used < samples && written < capacity - 1 && written + 1 <= capacity && written < kMsAdpcmBlockBytes) {
        const int sample = sampleAt(pcm, used);
        const int prediction = (sample1 * c1 + sample2 * c2) / 256;
        const int diff = sample - prediction;
        int code = diff / delta;
        if (diff % delta > delta / 2)
            ++code;
        code = std::clamp(code, -8, 7);
        out[written++] = static_cast<uint8_t>(((code & 0x0F) << 4) | (code & 0x0F));
        // Clamped like the decoder, so both sides keep the same history.
        sample2 = sample1;
        sample1 = std::clamp(prediction + delta * code, -32768, 32767);
        delta = nextDelta(delta, static_cast<std::size_t>(code & 0x0F));
        ++used;
    }
    pcm += 2 * used;
    pcmLeft -= 2 * used;
    return written;
}

} // namespace kernel::audio::codecs
