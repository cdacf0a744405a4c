#pragma once
// The kernel's converters between 16-bit PCM and the sample-coded audio types of the
// recorders, chosen by MediaStreamType. Plain functions over caller-owned buffers and
// caller-owned state: nothing is allocated, locked or kept globally.
//
// Loop rule of both directions: input is taken one byte (decode) or one sample (encode)
// at a time while fewer than capacity - 1 bytes are written, input is left and what the
// next step writes fits; nothing is written past the capacity (at most 65535 bytes are
// used of `out`). `input` / `pcm` are advanced past what was consumed, so a caller whose
// output filled can go on with the same frame in a later call (G.726 only at the start
// of a packing group).
#include "kernel/audio/codecs/AudioCodecState.h"

#include <cstdint>
#include <span>

namespace kernel::audio::codecs {

// Audio MediaStreamType values with a converter of their own.
namespace audio_type {
inline constexpr int32_t kUlaw = 129;
inline constexpr int32_t kAlaw = 130;
inline constexpr int32_t kG726_40 = 133; // codes packed least significant bits first
inline constexpr int32_t kG726_32 = 134;
inline constexpr int32_t kG726_24 = 135;
inline constexpr int32_t kG726_16 = 136;
inline constexpr int32_t kAac = 138;
inline constexpr int32_t kG726_40Msb = 139; // codes packed most significant bits first
inline constexpr int32_t kG726_32Msb = 140;
inline constexpr int32_t kG726_24Msb = 141;
inline constexpr int32_t kG726_16Msb = 142;
inline constexpr int32_t kImaBlocks = 143;
inline constexpr int32_t kMsAdpcm = 144;
inline constexpr int32_t kPcm16 = 145;
inline constexpr int32_t kMp2 = 146;
inline constexpr int32_t kG726_32MsbAlt = 147;
inline constexpr int32_t kMsAdpcmAlt = 148;
inline constexpr int32_t kG726_24MsbAlt = 149;
inline constexpr int32_t kGsm = 150;
inline constexpr int32_t kAacAlt = 151;
inline constexpr int32_t kG726_24MsbAlt2 = 152;
inline constexpr int32_t kUlawAlt = 153;
inline constexpr int32_t kAlawAlt = 154;
inline constexpr int32_t kImaHeaderless = 155;
inline constexpr int32_t kMp2Alt = 156;
inline constexpr int32_t kAlawAlt2 = 157;
} // namespace audio_type

// Code bytes in `input` to PCM in `out`; returns the PCM bytes written. A type without a
// decoder gives 0 and consumes nothing. `channels` matters only for the two-channel block
// types 143 and 144/148, which decode only with 2.
uint16_t Audio_DecodeToPcm(std::span<uint8_t> out, int32_t type, std::span<const uint8_t>& input,
    uint16_t channels, AudioCodecState& state);

// 16-bit mono PCM in `pcm` to code bytes in `out`; returns the code bytes written. A type
// without an encoder gives 0. 143 and 144 encode only with channels 2 (both channels carry
// the signal), 155 only with 1.
uint16_t Audio_EncodeFromPcm(std::span<uint8_t> out, int32_t type, std::span<const uint8_t>& pcm,
    uint16_t channels, AudioCodecState& state);

// Bits per G.726 code of a type, and whether its codes are packed most significant bits
// first; 0 for types that are not G.726.
int G726_BitsOfType(int32_t type);
bool G726_MsbFirst(int32_t type);

} // namespace kernel::audio::codecs
