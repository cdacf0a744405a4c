#pragma once
// ITU-T G.726 ADPCM coder for linear PCM, at 40, 32, 24 and 16 kbit/s (5, 4, 3 and 2
// bits per code). One G726State per stream; encoder and decoder adapt it alike.
#include "kernel/audio/codecs/AudioCodecState.h"

#include <cstdint>

namespace kernel::audio::codecs {

// A 16-bit sample to a code of `bits` (2..5) bits; the coder sees sample >> 2.
uint8_t G726_Encode(int16_t sample, int bits, G726State& state);
// A code of `bits` bits to a 16-bit sample (the reconstructed signal << 2, saturated).
int16_t G726_Decode(uint8_t code, int bits, G726State& state);

} // namespace kernel::audio::codecs
