#pragma once
// IMA (DVI) ADPCM: one 4-bit code per sample.
#include "kernel/audio/codecs/AudioCodecState.h"

#include <cstdint>

namespace kernel::audio::codecs {

inline constexpr int kImaMaxStepIndex = 88;

int16_t Ima_DecodeNibble(uint8_t nibble, ImaAdpcmState& state);
uint8_t Ima_EncodeSample(int16_t sample, ImaAdpcmState& state);

} // namespace kernel::audio::codecs
