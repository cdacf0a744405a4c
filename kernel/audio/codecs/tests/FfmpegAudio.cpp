/*
 * Runs the real ffmpeg binary and provides the shared measures for the codec tests. ffmpegConvert
 * writes the input to a temporary file, runs ffmpeg with the given arguments around "-i", and
 * returns the output file's bytes or, on failure, ffmpeg's log. testSignal produces the 8 kHz
 * tone-and-noise clip through the fixture helper. samplesOf and snrDb turn raw little-endian bytes
 * into samples and compare them.
 */
#include "kernel/audio/codecs/tests/FfmpegAudio.h"

#include "tests/support/MediaFixtures.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <cmath>
#include <fstream>

namespace audio_test {

Converted ffmpegConvert(const std::vector<uint8_t>& input, const std::vector<std::string>& inputArgs,
    const std::vector<std::string>& outputArgs)
{
    dv::test::TempDir dir;
    const auto in = dir / "in.bin";
    const auto out = dir / "out.bin";
    {
        // The scope closes the file, so every byte is written before ffmpeg opens it.
        std::ofstream f(in, std::ios::binary);
        f.write(reinterpret_cast<const char*>(input.data()), static_cast<std::streamsize>(input.size()));
    }
    // "-y" lets ffmpeg overwrite the output path and "-v error" keeps the log to errors.
    std::vector<std::string> argv { "ffmpeg", "-hide_banner", "-v", "error", "-y" };
    argv.insert(argv.end(), inputArgs.begin(), inputArgs.end());
    argv.insert(argv.end(), { "-i", in.string() });
    argv.insert(argv.end(), outputArgs.begin(), outputArgs.end());
    argv.push_back(out.string());
    const auto r = dv::test::runProcess(argv);
    Converted c;
    // On a non-zero exit, bytes stay empty and log carries ffmpeg's output for the assertion
    // message.
    if (r.exitCode != 0) {
        c.log = r.output;
        return c;
    }
    c.bytes = dv::test::readBytes(out);
    return c;
}

std::vector<uint8_t> testSignal()
{
    const auto clip = dv::test::makeClip("audio_codec_signal_8k.s16",
        { "-f", "lavfi", "-i",
            "aevalsrc=0.7*sin(2*PI*440*t)*sin(2*PI*0.7*t)+0.2*sin(2*PI*1250*t)+0.05*(random(0)-0.5):s=8000:d="
            "2",
            "-ac", "1", "-f", "s16le" });
    // An empty vector when the clip could not be made.
    return clip.file.empty() ? std::vector<uint8_t> {} : dv::test::readBytes(clip.file);
}

std::vector<int16_t> samplesOf(const std::vector<uint8_t>& pcm)
{
    // A trailing odd byte is dropped.
    std::vector<int16_t> s(pcm.size() / 2);
    for (std::size_t i = 0; i < s.size(); ++i)
        s[i] = static_cast<int16_t>(pcm[2 * i] | (pcm[2 * i + 1] << 8));
    return s;
}

double snrDb(const std::vector<int16_t>& reference, const std::vector<int16_t>& decoded)
{
    const std::size_t n = std::min(reference.size(), decoded.size());
    double signal = 0, noise = 0;
    for (std::size_t i = 0; i < n; ++i) {
        signal += double(reference[i]) * reference[i];
        const double e = double(reference[i]) - decoded[i];
        noise += e * e;
    }
    // Identical inputs give a fixed 200 dB. Only the common length counts.
    return noise == 0 ? 200.0 : 10.0 * std::log10(signal / noise);
}

} // namespace audio_test
