#pragma once
// ITU-T G.711 mu-law and A-law conversions of single samples.
#include <cstdint>

namespace kernel::audio::codecs {

uint8_t G711_LinearToUlaw(int16_t sample); // 14-bit input: sample >> 2
uint8_t G711_LinearToAlaw(int16_t sample); // 13-bit input: sample >> 3
int16_t G711_UlawToLinear(uint8_t code); // at most +-32124
int16_t G711_AlawToLinear(uint8_t code); // at most +-32256

} // namespace kernel::audio::codecs
