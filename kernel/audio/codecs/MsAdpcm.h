#pragma once
// Microsoft ADPCM: coefficient pairs and adaptation as published for the format.
#include <array>
#include <cstddef>
#include <cstdint>

namespace kernel::audio::codecs {

inline constexpr std::size_t kMsAdpcmBlockBytes = 256; // two channels
inline constexpr std::size_t kMsAdpcmHeaderBytes = 14;
inline constexpr std::size_t kMsAdpcmBlockPcmBytes = 976; // 244 sample pairs

struct MsAdpcmCoefficients {
    int c1;
    int c2;
};
inline constexpr std::array<MsAdpcmCoefficients, 7> kMsAdpcmCoefficients
    = { { { 256, 0 }, { 512, -256 }, { 0, 0 }, { 192, 64 }, { 240, 0 }, { 460, -208 }, { 392, -232 } } };

struct MsAdpcmChannel {
    int c1 = 256;
    int c2 = 0;
    int delta = 16;
    int sample1 = 0;
    int sample2 = 0;
};

int16_t MsAdpcm_DecodeNibble(uint8_t nibble, MsAdpcmChannel& ch);

} // namespace kernel::audio::codecs

namespace kernel::audio::codecs {

// Encodes one two-channel block (both channels the same signal) from mono 16-bit PCM
// into `out`, at most `capacity` bytes; advances `pcm` by what was used. Returns the bytes
// written (0 when fewer than 3 samples are given or the header does not fit).
std::size_t MsAdpcm_EncodeBlock(
    uint8_t* out, std::size_t capacity, const uint8_t*& pcm, std::size_t& pcmLeft);

} // namespace kernel::audio::codecs
