#pragma once
// Per-stream state of the kernel's own audio codecs. Callers own one per audio stream
// (each playback slot and each post slot) and reset it when the stream starts.
#include <cstdint>

namespace kernel::audio::codecs {

// The state variables of one ITU-T G.726 coder, dq and sr in the standard's
// 4-bit-exponent, 6-bit-mantissa floating format.
struct G726State {
    int32_t yl = 34816; // locked scale factor
    int16_t yu = 544; // unlocked scale factor
    int16_t dms = 0; // short-term average of the quantized magnitude
    int16_t dml = 0; // long-term average
    int16_t ap = 0; // speed-control parameter
    int16_t a[2] = { 0, 0 }; // pole coefficients
    int16_t b[6] = { 0, 0, 0, 0, 0, 0 }; // zero coefficients
    int16_t pk[2] = { 0, 0 }; // signs of the last partial reconstructed signals
    int16_t dq[6] = { 32, 32, 32, 32, 32, 32 };
    int16_t sr[2] = { 32, 32 };
    int16_t td = 0; // tone detected
};

struct ImaAdpcmState {
    int32_t predictor = 0; // always within -32768..32767
    int32_t stepIndex = 0; // 0..88
};

struct AudioCodecState {
    G726State g726;
    ImaAdpcmState ima;
};

void Audio_ResetCodecState(AudioCodecState& state);

} // namespace kernel::audio::codecs
