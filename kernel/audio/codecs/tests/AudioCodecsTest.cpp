// The kernel's audio codecs against FFmpeg's encoders and decoders on the same samples.
#include "kernel/audio/codecs/AudioCodecs.h"
#include "kernel/audio/codecs/G711.h"
#include "kernel/audio/codecs/ImaAdpcm.h"
#include "kernel/audio/codecs/MsAdpcm.h"
#include "kernel/audio/codecs/tests/FfmpegAudio.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <string>

using namespace kernel::audio::codecs;
using namespace audio_test;

namespace {

// Encoder input for ffmpeg: the test signal as raw little-endian 16-bit samples, 8000 Hz, one
// channel.
const std::vector<std::string> kPcmIn { "-f", "s16le", "-ar", "8000", "-ac", "1" };

// Runs the whole of `code` through Audio_DecodeToPcm with one codec state. Each call takes what it
// can from the front of `in` and writes up to 60000 bytes. The loop stops when `in` is empty or a
// call yields nothing, so a trailing piece too short to decode is dropped.
std::vector<uint8_t> decodeAll(int32_t type, const std::vector<uint8_t>& code, uint16_t channels = 1)
{
    AudioCodecState state;
    std::vector<uint8_t> out;
    std::span<const uint8_t> in(code);
    std::vector<uint8_t> buffer(60000);
    while (!in.empty()) {
        const uint16_t n = Audio_DecodeToPcm(buffer, type, in, channels, state);
        if (n == 0)
            break;
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

// Offers the PCM in pieces of at most `chunk` bytes and advances only by what each call consumed,
// so unconsumed bytes are offered again at the start of the next piece. It stops when a call takes
// nothing, so a remainder the codec cannot use is left out. Example: with chunk 400 and type 155
// (1 code byte per 4 PCM bytes), each call turns 400 bytes into 100.
std::vector<uint8_t> encodeAll(int32_t type, const std::vector<uint8_t>& pcm, uint16_t channels = 1,
    std::size_t chunk = 60000, std::size_t capacity = 60000)
{
    AudioCodecState state;
    std::vector<uint8_t> out;
    std::vector<uint8_t> buffer(capacity);
    for (std::size_t at = 0; at < pcm.size();) {
        std::span<const uint8_t> in(pcm.data() + at, std::min(chunk, pcm.size() - at));
        const std::size_t before = in.size();
        const uint16_t n = Audio_EncodeFromPcm(buffer, type, in, channels, state);
        if (before == in.size())
            break;
        at += before - in.size();
        out.insert(out.end(), buffer.begin(), buffer.begin() + n);
    }
    return out;
}

// Little-endian reads and writes for the WAVE headers. put32 writes the low half first.
uint16_t le16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}
uint32_t le32(const uint8_t* p)
{
    return le16(p) | (uint32_t(le16(p + 2)) << 16);
}
void put16(std::vector<uint8_t>& v, uint32_t x)
{
    v.insert(v.end(), { uint8_t(x), uint8_t(x >> 8) });
}
void put32(std::vector<uint8_t>& v, uint32_t x)
{
    put16(v, x & 0xFFFF);
    put16(v, x >> 16);
}

struct Wav {
    uint16_t blockAlign = 0;
    std::vector<uint8_t> data;
};

// Walks the RIFF chunks after the 12-byte "RIFF"/size/"WAVE" header. It takes blockAlign from the
// fmt chunk body at offset 12, after tag 2, channels 2, rate 4 and byte rate 4. A data chunk whose
// size runs past the file is cut at the file's end.
Wav readWav(const std::vector<uint8_t>& file)
{
    Wav w;
    for (std::size_t at = 12; at + 8 <= file.size();) {
        const uint32_t size = le32(&file[at + 4]);
        if (std::memcmp(&file[at], "fmt ", 4) == 0)
            w.blockAlign = le16(&file[at + 8 + 12]);
        if (std::memcmp(&file[at], "data", 4) == 0)
            w.data.assign(file.begin() + long(at + 8),
                file.begin() + long(std::min<std::size_t>(file.size(), at + 8 + size)));
        // Chunks are padded to an even length, so a 21-byte chunk advances by 8 + 21 + 1 = 30.
        at += 8 + size + (size & 1);
    }
    return w;
}

// A two-channel ADPCM WAVE file around `data` (format 0x11 or 2), for ffmpeg to decode.
std::vector<uint8_t> adpcmWav(
    uint16_t tag, uint16_t blockAlign, uint16_t samplesPerBlock, const std::vector<uint8_t>& data)
{
    // fmt body: tag, 2 channels, 8000 Hz, average byte rate, block align, then 4 bits per sample.
    std::vector<uint8_t> fmt;
    put16(fmt, tag);
    put16(fmt, 2);
    put32(fmt, 8000);
    // Average bytes per second from whole blocks. For 256-byte MS blocks of 244 samples this is
    // 8000 * 256 / 244 = 8393, with integer division dropping the fraction.
    put32(fmt, 8000u * blockAlign / samplesPerBlock);
    put16(fmt, blockAlign);
    put16(fmt, 4);
    // MS ADPCM's extra fields take 32 bytes: samples per block (2), the coefficient count (2) and
    // 7 pairs of 16-bit coefficients (28). They are the same pairs as kMsAdpcmCoefficients,
    // negatives written as two's complement. IMA needs only samples per block, hence the extra
    // size of 2.
    if (tag == 2) {
        put16(fmt, 32);
        put16(fmt, samplesPerBlock);
        put16(fmt, 7);
        for (int c : { 256, 0, 512, -256, 0, 0, 192, 64, 240, 0, 460, -208, 392, -232 })
            put16(fmt, uint16_t(int16_t(c)));
    } else {
        put16(fmt, 2);
        put16(fmt, samplesPerBlock);
    }
    std::vector<uint8_t> w { 'R', 'I', 'F', 'F' };
    // RIFF size counts "WAVE" (4), the fmt header (8) and body, and the data header (8) and bytes.
    put32(w, uint32_t(4 + 8 + fmt.size() + 8 + data.size()));
    w.insert(w.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    put32(w, uint32_t(fmt.size()));
    w.insert(w.end(), fmt.begin(), fmt.end());
    w.insert(w.end(), { 'd', 'a', 't', 'a' });
    put32(w, uint32_t(data.size()));
    w.insert(w.end(), data.begin(), data.end());
    return w;
}

// Takes the even-indexed samples of interleaved stereo. Passing the vector shifted by one sample
// yields the right channel instead.
std::vector<int16_t> leftOf(const std::vector<int16_t>& stereo)
{
    std::vector<int16_t> left;
    for (std::size_t i = 0; i < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    return left;
}

// The signal is 2 s x 8000 Hz x 2 bytes = 32000 bytes. testSignal returns an empty vector when the
// clip could not be made, and the assertion then stops each test before any comparison.
class AudioCodecs : public ::testing::Test {
protected:
    void SetUp() override
    {
        signal = testSignal();
        ASSERT_EQ(signal.size(), 32000u);
    }
    std::vector<uint8_t> signal;
};

} // namespace

TEST(G711, DecodesEveryCodeLikeFfmpeg)
{
    // All 256 code bytes, so every code of both laws is compared. 512 output bytes means one
    // 16-bit sample per code.
    std::vector<uint8_t> codes(256);
    for (int i = 0; i < 256; ++i)
        codes[std::size_t(i)] = uint8_t(i);
    for (const auto& [type, format] : { std::pair { 129, "mulaw" }, std::pair { 130, "alaw" } }) {
        const auto ref = ffmpegConvert(codes, { "-f", format, "-ar", "8000", "-ac", "1" }, { "-f", "s16le" });
        ASSERT_EQ(ref.bytes.size(), 512u) << ref.log;
        EXPECT_EQ(decodeAll(type, codes), ref.bytes) << format;
    }
    // Fixed points of both laws: the silence codes decode to 0 and 8, zero encodes back to them,
    // and the extreme codes decode to -32124 and 32256.
    EXPECT_EQ(G711_UlawToLinear(0xFF), 0);
    EXPECT_EQ(G711_AlawToLinear(0xD5), 8);
    EXPECT_EQ(G711_LinearToUlaw(0), 0xFF);
    EXPECT_EQ(G711_LinearToAlaw(0), 0xD5);
    EXPECT_EQ(G711_UlawToLinear(0x00), -32124);
    EXPECT_EQ(G711_AlawToLinear(0xAA), 32256);
}

// FFmpeg decides by the midpoints of its own decoded levels, the standard by its segment
// arithmetic on the truncated sample: the two may pick the neighbouring code at a level's
// edge, never one further away.
TEST_F(AudioCodecs, G711EncodersAgreeWithFfmpegToTheNeighbouringLevel)
{
    for (const auto& [type, codec] : { std::pair { 129, "pcm_mulaw" }, std::pair { 130, "pcm_alaw" } }) {
        const auto ref
            = ffmpegConvert(signal, kPcmIn, { "-c:a", codec, "-f", type == 129 ? "mulaw" : "alaw" });
        // G.711 codes one byte per sample: 16000 samples give 16000 bytes.
        ASSERT_EQ(ref.bytes.size(), 16000u) << ref.log;
        const auto ours = encodeAll(type, signal);
        ASSERT_EQ(ours.size(), ref.bytes.size());
        std::size_t differing = 0;
        for (std::size_t i = 0; i < ours.size(); ++i) {
            if (ours[i] == ref.bytes[i])
                continue;
            ++differing;
            const auto decode
                = [&](uint8_t c) { return type == 129 ? G711_UlawToLinear(c) : G711_AlawToLinear(c); };
            // The input sample that code i stands for, read little-endian from the PCM bytes.
            const int16_t sample = int16_t(signal[2 * i] | (signal[2 * i + 1] << 8));
            // Both codes lie on either side of the sample, next to each other.
            EXPECT_LE(std::abs(decode(ours[i]) - sample) + std::abs(decode(ref.bytes[i]) - sample),
                std::abs(decode(ours[i]) - decode(ref.bytes[i])) + 8)
                << codec << " sample " << i;
        }
        // Disagreements must stay under 5% of the codes: below 800 of 16000.
        EXPECT_LT(differing, ours.size() / 20) << codec;
        EXPECT_GT(snrDb(samplesOf(signal), samplesOf(decodeAll(type, ours))), 30.0) << codec;
    }
}

struct G726Case {
    int bits;
    int32_t lsbType;
    int32_t msbType;
    double selfSnrDb; // our encoder and decoder on the test signal
    double crossSnrDb; // one side FFmpeg's, the other ours
};
// Each row gives the bits per code, the type numbers for the two bit packings, and the SNR floors
// in dB. A crossSnrDb of 0 makes both G.726 tests skip their FFmpeg comparisons for that row.
const G726Case kG726Cases[] = { { 2, 136, 142, 16.0, 15.0 }, { 3, 135, 141, 23.0, 20.0 },
    { 4, 134, 140, 29.0, 20.0 }, { 5, 133, 139, 34.0, 0.0 } };

// FFmpeg's G.726 is not bit-exact with the standard (it reads the input as sample / 4,
// treats a zero partial signal as signless, and at 40 kbit/s leaks the zero coefficients by
// 2^-8 where the standard takes 2^-9), so the check is by quality: a stream coded by one side
// and decoded by the other must reproduce the test signal to crossSnrDb. At 40 kbit/s the
// leak makes the two decoders drift apart, so only our own coding is measured there.
TEST_F(AudioCodecs, G726DecodesFfmpegStreamsInBothPackings)
{
    for (const auto& c : kG726Cases) {
        if (c.crossSnrDb <= 0)
            continue;
        // The bit rate for ffmpeg is bits x 8 kbit/s at 8000 Hz: 3 bits gives "24k".
        const std::string rate = std::to_string(c.bits * 8) + "k";
        std::vector<int16_t> previous;
        // The LSB-first packing runs first, so in the MSB pass `previous` holds its decoded
        // samples.
        for (const bool msb : { false, true }) {
            const std::string fmt = msb ? "g726" : "g726le";
            const auto code = ffmpegConvert(signal, kPcmIn, { "-c:a", fmt, "-b:a", rate, "-f", fmt });
            // 16000 samples x bits / 8 bytes, for example 6000 bytes at 3 bits.
            ASSERT_EQ(code.bytes.size(), 16000u * c.bits / 8) << code.log;
            const auto ours = samplesOf(decodeAll(msb ? c.msbType : c.lsbType, code.bytes));
            ASSERT_EQ(ours.size(), 16000u) << fmt << " " << rate;
            EXPECT_GT(snrDb(samplesOf(signal), ours), c.crossSnrDb) << fmt << " " << rate;
            if (msb) {
                EXPECT_EQ(ours, previous) << "the two packings hold the same codes";
            }
            previous = ours;
        }
    }
}

TEST_F(AudioCodecs, G726StreamsOfOurEncoderDecodeInFfmpeg)
{
    for (const auto& c : kG726Cases) {
        // Both packings are encoded from the same input, so they must have equal length and decode
        // to equal samples.
        const auto lsb = encodeAll(c.lsbType, signal);
        const auto msb = encodeAll(c.msbType, signal);
        ASSERT_EQ(lsb.size(), 16000u * c.bits / 8);
        ASSERT_EQ(msb.size(), lsb.size());
        const auto ours = samplesOf(decodeAll(c.lsbType, lsb));
        EXPECT_EQ(samplesOf(decodeAll(c.msbType, msb)), ours);
        EXPECT_GT(snrDb(samplesOf(signal), ours), c.selfSnrDb) << c.bits << " bits";
        if (c.crossSnrDb <= 0)
            continue;
        for (const bool isMsb : { false, true }) {
            const std::string fmt = isMsb ? "g726" : "g726le";
            // Raw G.726 has no header, so ffmpeg is told the code size and sample rate.
            const auto ref = ffmpegConvert(isMsb ? msb : lsb,
                { "-f", fmt, "-code_size", std::to_string(c.bits), "-sample_rate", "8000" },
                { "-f", "s16le" });
            // 16000 decoded samples of 2 bytes each.
            ASSERT_EQ(ref.bytes.size(), 32000u) << ref.log;
            EXPECT_GT(snrDb(samplesOf(signal), samplesOf(ref.bytes)), c.crossSnrDb)
                << fmt << " " << c.bits << " bits";
        }
    }
}

TEST(G726Packing, GroupsAndPartialGroups)
{
    // 40 kbit/s: 5 bytes hold 8 codes in either order; 4 bytes give only the 6 whole codes.
    const std::vector<uint8_t> group { 0x12, 0x34, 0x56, 0x78, 0x9A };
    // 133 and 139 are the two packings at 5 bits.
    for (const int32_t type : { 133, 139 }) {
        EXPECT_EQ(decodeAll(type, group).size(), 16u);
        EXPECT_EQ(decodeAll(type, { group.begin(), group.begin() + 4 }).size(), 12u);
    }
    // The same codes packed in the two orders decode alike: 32 kbit/s swaps the nibbles.
    EXPECT_EQ(decodeAll(134, { 0x21, 0x43 }), decodeAll(140, { 0x12, 0x34 }));
    // At 2 bits both bytes hold the codes 0, 1, 2, 3 in reading order: 0b11100100 from its low
    // bits up, 0b00011011 from its high bits down.
    EXPECT_EQ(decodeAll(136, { 0b11100100 }), decodeAll(142, { 0b00011011 }));
}

TEST_F(AudioCodecs, ImaBlocksDecodeLikeFfmpegAndOurBlocksDecodeInFfmpeg)
{
    const auto wav = ffmpegConvert(
        signal, kPcmIn, { "-ac", "2", "-c:a", "adpcm_ima_wav", "-block_size", "256", "-f", "wav" });
    const Wav w = readWav(wav.bytes);
    ASSERT_EQ(w.blockAlign, 256) << wav.log;
    const auto ref = ffmpegConvert(wav.bytes, {}, { "-f", "s16le" });
    std::vector<uint8_t> ours;
    // Each 256-byte block is decoded in a separate call, with a fresh state, as two channels.
    for (std::size_t at = 0; at + w.blockAlign <= w.data.size(); at += w.blockAlign) {
        const auto block
            = decodeAll(143, { w.data.begin() + long(at), w.data.begin() + long(at + w.blockAlign) }, 2);
        ours.insert(ours.end(), block.begin(), block.end());
    }
    ASSERT_FALSE(ours.empty());
    // ours can be shorter than FFmpeg's output because only whole blocks were decoded, so only the
    // first ours.size() bytes of ref are compared.
    ASSERT_GE(ref.bytes.size(), ours.size()) << ref.log;
    // FFmpeg's IMA WAV decoder rounds the difference as (2 x code + 1) x step / 8 where the
    // format's decoder adds the shifted steps; within a block the two stay close.
    const auto theirSamples = samplesOf({ ref.bytes.begin(), ref.bytes.begin() + long(ours.size()) });
    EXPECT_GT(snrDb(theirSamples, samplesOf(ours)), 35.0);

    // Our encoder: 249 samples make one 256-byte block (8 header bytes, 31 groups).
    const std::size_t blockPcm = 2 * 249;
    std::vector<uint8_t> blocks;
    std::vector<uint8_t> decoded;
    AudioCodecState state;
    std::vector<uint8_t> out(4096);
    // 32000 / 498 gives 64 whole blocks. The last 128 PCM bytes are not encoded.
    for (std::size_t at = 0; at + blockPcm <= signal.size(); at += blockPcm) {
        std::span<const uint8_t> in(signal.data() + at, blockPcm);
        const uint16_t n = Audio_EncodeFromPcm(out, 143, in, 2, state);
        ASSERT_EQ(n, 256);
        ASSERT_TRUE(in.empty());
        blocks.insert(blocks.end(), out.begin(), out.begin() + n);
        const auto pcm = decodeAll(143, { out.begin(), out.begin() + n }, 2);
        decoded.insert(decoded.end(), pcm.begin(), pcm.end());
    }
    // Tag 0x11 wraps the blocks as IMA ADPCM for ffmpeg, at 256 bytes and 249 samples per block.
    const auto theirs = ffmpegConvert(adpcmWav(0x11, 256, 249, blocks), {}, { "-f", "s16le" });
    ASSERT_EQ(theirs.bytes.size(), decoded.size()) << theirs.log;
    EXPECT_GT(snrDb(samplesOf(decoded), samplesOf(theirs.bytes)), 35.0);
    const auto all = samplesOf(decoded);
    const auto left = leftOf(all);
    // Right channel through the one-sample shift. It must equal the left because the encoder puts
    // the mono input in both channels.
    const auto right = leftOf(std::vector<int16_t>(all.begin() + 1, all.end()));
    EXPECT_EQ(left, right);
    EXPECT_GT(snrDb(samplesOf(signal), left), 20.0);
    EXPECT_GT(snrDb(samplesOf(signal), leftOf(samplesOf(theirs.bytes))), 20.0);
}

TEST_F(AudioCodecs, MsAdpcmDecodesLikeFfmpegAndOurBlocksDecodeInFfmpeg)
{
    const auto wav = ffmpegConvert(
        signal, kPcmIn, { "-ac", "2", "-c:a", "adpcm_ms", "-block_size", "256", "-f", "wav" });
    const Wav w = readWav(wav.bytes);
    ASSERT_EQ(w.blockAlign, 256) << wav.log;
    const auto ref = ffmpegConvert(wav.bytes, {}, { "-f", "s16le" });
    // Only whole 256-byte blocks are decoded and compared.
    const std::size_t whole = w.data.size() / 256 * 256;
    const auto ours = decodeAll(144, { w.data.begin(), w.data.begin() + long(whole) }, 2);
    // Each block gives 244 stereo sample pairs of 4 bytes. The 2 header samples and 242 bytes of
    // nibbles give 242 + 2 = 244 per channel.
    ASSERT_EQ(ours.size(), whole / 256 * 976);
    // Unlike IMA, MS ADPCM decoding must match FFmpeg byte for byte over the compared length.
    EXPECT_EQ(ours, std::vector<uint8_t>(ref.bytes.begin(), ref.bytes.begin() + long(ours.size())));

    // Our encoder: one block per call from 244 samples.
    std::vector<uint8_t> blocks;
    AudioCodecState state;
    std::vector<uint8_t> out(1024);
    // 488 bytes are 244 mono samples, one block's worth per call.
    for (std::size_t at = 0; at + 488 <= signal.size(); at += 488) {
        std::span<const uint8_t> in(signal.data() + at, 488);
        const uint16_t n = Audio_EncodeFromPcm(out, 144, in, 2, state);
        ASSERT_EQ(n, 256);
        ASSERT_TRUE(in.empty());
        blocks.insert(blocks.end(), out.begin(), out.begin() + n);
    }
    // Our decode and FFmpeg's decode of the same blocks must match exactly.
    const auto decoded = decodeAll(148, blocks, 2);
    const auto theirs = ffmpegConvert(adpcmWav(2, 256, 244, blocks), {}, { "-f", "s16le" });
    EXPECT_EQ(theirs.bytes, decoded) << theirs.log;
    EXPECT_GT(snrDb(samplesOf(signal), leftOf(samplesOf(decoded))), 14.0);
}

TEST(MsAdpcmFrames, WholeBlocksAndCutFrames)
{
    // Two 256-byte blocks. Each header holds a predictor index per channel, then little-endian
    // deltas of 16, and zero history samples. The 0x11 nibbles fill the rest.
    std::vector<uint8_t> frame(512, 0x11);
    for (std::size_t b = 0; b < 2; ++b) {
        frame[b * 256] = frame[b * 256 + 1] = 0; // predictor 0
        frame[b * 256 + 2] = frame[b * 256 + 4] = 16; // delta 16
        frame[b * 256 + 3] = frame[b * 256 + 5] = 0;
    }
    // Two whole blocks give 2 x 976 bytes.
    EXPECT_EQ(decodeAll(144, frame, 2).size(), 1952u);
    // 300 bytes are one block plus 44 bytes. Those hold the 14-byte header and 30 data bytes,
    // which give 2 + 30 = 32 pairs. The total is 976 + 128 = 1104.
    EXPECT_EQ(decodeAll(144, { frame.begin(), frame.begin() + 300 }, 2).size(), 1104u);
    // The cut block has 13 bytes, one short of the 14-byte header, so it adds nothing.
    EXPECT_EQ(decodeAll(144, { frame.begin(), frame.begin() + 256 + 13 }, 2).size(), 976u);
}

TEST_F(AudioCodecs, MsAdpcmStepStopsGrowingLikeFfmpegs)
{
    // The largest step a header can name, then nibbles 8 and 9, which triple the step:
    // unbounded, the fifth of them took the step past what an int holds.
    std::vector<uint8_t> block { 0, 0, 0xFF, 0x7F, 0xFF, 0x7F, 0, 0, 0, 0, 0, 0, 0, 0 };
    // 10 data bytes of 0x89 give nibble 8 to the left channel and 9 to the right, 10 pairs in all.
    // With the 2 header pairs that is 12 pairs, or 48 bytes.
    block.resize(24, 0x89);
    const auto ours = decodeAll(148, block, 2);
    ASSERT_EQ(ours.size(), 48u);
    const auto samples = samplesOf(ours);
    // Samples 0 to 3 are the header's zero history pairs. Every decoded sample after them is
    // pinned at the bottom of the 16-bit range.
    for (std::size_t i = 4; i < samples.size(); ++i)
        EXPECT_EQ(samples[i], -32768) << i;
    // The same block as a one-block file: block align 24, 12 samples per block.
    const auto theirs = ffmpegConvert(adpcmWav(2, 24, 12, block), {}, { "-f", "s16le" });
    EXPECT_EQ(theirs.bytes, ours) << theirs.log;

    // A long run stays capped, and the step still comes down again afterwards.
    MsAdpcmChannel ch;
    int16_t last = 0;
    for (int i = 0; i < 1000; ++i)
        last = MsAdpcm_DecodeNibble(8, ch);
    EXPECT_EQ(last, -32768);
    // A run of 1000 nibbles of 8 leaves delta at INT_MAX / 768 instead of overflowing.
    EXPECT_EQ(ch.delta, std::numeric_limits<int>::max() / 768);
    // Nibble 0 shrinks the step. After 200 of them delta rests at 16, the value a fresh channel
    // starts with.
    for (int i = 0; i < 200; ++i)
        MsAdpcm_DecodeNibble(0, ch);
    EXPECT_EQ(ch.delta, 16);
}

TEST(AudioConverters, CapacityAndChannelRules)
{
    const std::vector<uint8_t> code(64, 0x55);
    std::vector<uint8_t> pcm(512, 0x10);
    AudioCodecState state;
    // One output byte is less than any listed type can produce. Each call must return 0 and leave
    // the input untouched.
    std::vector<uint8_t> one(1);
    for (const int32_t type : { 129, 130, 133, 134, 135, 136, 139, 140, 141, 142, 143, 144, 148 }) {
        std::span<const uint8_t> in(code);
        EXPECT_EQ(Audio_DecodeToPcm(one, type, in, 2, state), 0) << type;
        EXPECT_EQ(in.size(), code.size()) << type;
        std::span<const uint8_t> p(pcm);
        EXPECT_EQ(Audio_EncodeFromPcm(one, type, p, 2, state), 0) << type;
    }
    std::span<const uint8_t> in(code);
    // Type 145 fits one byte of output and consumes exactly one code byte.
    EXPECT_EQ(Audio_DecodeToPcm(one, 145, in, 1, state), 1);
    EXPECT_EQ(in.size(), code.size() - 1);

    std::vector<uint8_t> big(4096);
    // Types 143, 148 and 144 take only two channels, so 0, 1 and 3 are refused.
    for (const uint16_t channels : { 0, 1, 3 }) {
        std::span<const uint8_t> c(code), p(pcm);
        EXPECT_EQ(Audio_DecodeToPcm(big, 143, c, channels, state), 0);
        EXPECT_EQ(Audio_DecodeToPcm(big, 148, c, channels, state), 0);
        EXPECT_EQ(Audio_EncodeFromPcm(big, 143, p, channels, state), 0);
        EXPECT_EQ(Audio_EncodeFromPcm(big, 144, p, channels, state), 0);
    }
    std::span<const uint8_t> p(pcm);
    // Type 155 encodes one channel only. Its 512 PCM bytes at 4 per code byte give 128 bytes.
    EXPECT_EQ(Audio_EncodeFromPcm(big, 155, p, 2, state), 0);
    EXPECT_EQ(Audio_EncodeFromPcm(big, 155, p, 1, state), 128); // 4 PCM bytes per code byte
    // Types without a converter, and encoders that exist only for the main type number.
    for (const int32_t type : { 128, 131, 138, 146, 150, 151, 156, 158, 254 }) {
        std::span<const uint8_t> c(code);
        EXPECT_EQ(Audio_DecodeToPcm(big, type, c, 1, state), 0) << type;
        EXPECT_EQ(c.size(), code.size());
    }
    for (const int32_t type : { 147, 148, 149, 152, 153, 154, 157 }) {
        std::span<const uint8_t> q(pcm);
        EXPECT_EQ(Audio_EncodeFromPcm(big, type, q, 2, state), 0) << type;
    }
}

TEST_F(AudioCodecs, HeaderlessImaKeepsItsStateAcrossCalls)
{
    // Feeding 400-byte pieces must give the same bytes as one call, which holds only if the state
    // carries over between calls.
    const auto whole = encodeAll(155, signal, 1);
    const auto inSteps = encodeAll(155, signal, 1, 400);
    EXPECT_EQ(whole, inSteps);
    ImaAdpcmState s;
    std::vector<int16_t> decoded;
    for (uint8_t b : whole) {
        // Each code byte holds two samples, the low nibble first.
        decoded.push_back(Ima_DecodeNibble(b & 0x0F, s));
        decoded.push_back(Ima_DecodeNibble(b >> 4, s));
    }
    EXPECT_GT(snrDb(samplesOf(signal), decoded), 20.0);
}
