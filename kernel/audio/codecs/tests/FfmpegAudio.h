#pragma once
// The real ffmpeg as the other side of the audio codec checks: converts whole files of
// raw bytes between formats and returns the result.
#include <cstdint>
#include <string>
#include <vector>

namespace audio_test {

struct Converted {
    std::vector<uint8_t> bytes;
    std::string log; // ffmpeg's output when it failed
};

// Feeds `input` to ffmpeg with `inputArgs` before "-i" and `outputArgs` before the output.
Converted ffmpegConvert(const std::vector<uint8_t>& input, const std::vector<std::string>& inputArgs,
    const std::vector<std::string>& outputArgs);

// Two seconds of 8000 Hz mono 16-bit test signal (tones of changing loudness and noise).
std::vector<uint8_t> testSignal();

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& pcm);
// Signal-to-noise ratio of `decoded` against `reference` in dB over the common length.
double snrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded);

} // namespace audio_test
