// AVI files written from real encoded streams, checked with ffprobe and ffmpeg.
#include "kernel/avi/AviWriter.h"
#include "kernel/avi/AviFormat.h"

#include "tests/support/MediaFixtures.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

using namespace kernel::avi;
using dv::test::runProcess;

namespace {

// One packet of an encoded stream: its bytes and whether ffprobe marked it as a key frame.
struct Frame {
    std::vector<uint8_t> bytes;
    bool key = false;
};

// The stream cut into the frames its demuxer's parser finds, as a recorder sends them.
std::vector<Frame> splitFrames(const std::filesystem::path& file)
{
    // ffprobe prints one "size,flags" line per packet. The packets are sliced from the file's
    // bytes in order starting at offset 0, so this assumes a raw elementary stream with no
    // container bytes between packets.
    const auto r = runProcess(
        { "ffprobe", "-v", "error", "-show_entries", "packet=size,flags", "-of", "csv=p=0", file.string() });
    const auto bytes = dv::test::readBytes(file);
    std::vector<Frame> frames;
    std::istringstream in(r.output);
    std::string line;
    std::size_t at = 0;
    while (std::getline(in, line)) {
        const auto comma = line.find(',');
        // A line without a comma carries no packet, so it is skipped and does not move the read
        // position.
        if (comma == std::string::npos)
            continue;
        const std::size_t size = std::stoul(line.substr(0, comma));
        // A packet that would run past the end of the file ends the split; frames already cut are
        // kept.
        if (at + size > bytes.size())
            break;
        frames.push_back(
            { { bytes.begin() + long(at), bytes.begin() + long(at + size) }, line[comma + 1] == 'K' });
        at += size;
    }
    return frames;
}

// Reads "key=value" lines for the one selected stream into a map. An empty map means ffprobe
// printed nothing, and then the tests' at() calls throw.
std::map<std::string, std::string> probeStream(const std::filesystem::path& file, const std::string& which)
{
    const auto r = runProcess({ "ffprobe", "-v", "error", "-select_streams", which, "-show_entries",
        "stream=codec_name,nb_frames,duration,width,height", "-of", "default=nw=1", file.string() });
    std::map<std::string, std::string> values;
    std::istringstream in(r.output);
    std::string line;
    while (std::getline(in, line))
        if (const auto eq = line.find('='); eq != std::string::npos)
            values[line.substr(0, eq)] = line.substr(eq + 1);
    return values;
}

// ffmpeg's errors while decoding every stream of the file ("" when clean).
std::string decodeErrors(const std::filesystem::path& file)
{
    const auto r
        = runProcess({ "ffmpeg", "-hide_banner", "-v", "error", "-i", file.string(), "-f", "null", "-" });
    // A nonzero exit is prefixed with its code, so a failed run never compares equal to "", even
    // when ffmpeg printed nothing.
    return r.exitCode == 0 ? r.output : "exit " + std::to_string(r.exitCode) + ": " + r.output;
}

// Decodes every audio stream of the input to signed 16-bit little-endian PCM in a fresh temporary
// folder. inputArgs go before -i, so they describe the input itself; headerless raw files need
// this.
std::vector<uint8_t> decodedAudio(
    const std::filesystem::path& file, const std::vector<std::string>& inputArgs = {})
{
    dv::test::TempDir dir;
    std::vector<std::string> argv { "ffmpeg", "-hide_banner", "-v", "error" };
    argv.insert(argv.end(), inputArgs.begin(), inputArgs.end());
    // "-map 0:a" keeps video out of the PCM, so the byte count depends on the audio alone.
    argv.insert(argv.end(), { "-i", file.string(), "-map", "0:a", "-f", "s16le", (dir / "a.pcm").string() });
    runProcess(argv);
    return dv::test::readBytes(dir / "a.pcm");
}

// One 16-byte idx1 entry: chunk id, flags, offset and size, each field read little-endian.
struct IndexRow {
    std::string id;
    uint32_t flags, offset, size;
};
std::vector<IndexRow> readIndex(const std::filesystem::path& file)
{
    const auto b = dv::test::readBytes(file);
    // The top byte is widened to uint32_t before the shift by 24, so a byte of 0x80 or more never
    // shifts into the sign bit of int.
    auto u32 = [&](std::size_t at) {
        return uint32_t(b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24);
    };
    std::vector<IndexRow> rows;
    // Files too short to hold the fixed header, which runs through the movi list's size field,
    // yield no rows.
    if (b.size() < 344)
        return rows;
    // The writer's header is taken to be fixed in size. The movi list size sits at 336 and counts
    // from the "movi" fourcc at 340, so the list ends, and idx1 starts, at 340 + size.
    const std::size_t idx = 340 + u32(336) - 4 + 4; // "movi" at 340, list size counts from there
    if (idx + 8 > b.size() || std::memcmp(&b[idx], "idx1", 4) != 0)
        return rows;
    // Rows stop at whichever comes first: idx1's own declared length or the end of the file.
    for (std::size_t at = idx + 8; at + 16 <= idx + 8 + u32(idx + 4) && at + 16 <= b.size(); at += 16)
        rows.push_back({ std::string(reinterpret_cast<const char*>(&b[at]), 4), u32(at + 4), u32(at + 8),
            u32(at + 12) });
    return rows;
}

uint32_t totalBytes(const std::vector<Frame>& frames)
{
    std::size_t n = 0;
    for (const auto& f : frames)
        n += f.bytes.size();
    // Narrowed to uint32_t because the result is passed as AVI_Open's size limit.
    return uint32_t(n);
}

// Every test starts with four slots and its own empty folder. folder() ends in "/" because the
// expected file names are built as folder() + name.
class AviWriterTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(AVI_Init(4), 0); }
    void TearDown() override { AVI_Deinit(); }
    std::string folder() const { return dir.path().string() + "/"; }
    dv::test::TempDir dir;
};

// A fixed whole-second base: tests step only the millisecond field, or carry into the seconds as
// sec + ms / 1000.
constexpr uint32_t kBaseSec = 1700000000;

struct StreamCase {
    const char* codec;
    int32_t videoType;
    const char* probedVideo;
    int32_t audioType; // -1 none
    const char* audioEncoder; // ffmpeg encoder and raw format
    const char* audioFormat;
    int bitRate;
    uint16_t bits;
    const char* probedAudio;
    // At 8000 Hz, 40 ms is 320 samples. That makes 320 bytes at 8 bits per sample, 160 bytes at 4
    // bits and 120 bytes at 3 bits, matching bitRate * 40 / 8.
    std::size_t audioFrameBytes; // 40 ms
};

// Both 32 kbit/s G.726 rows encode the same audio. They differ only in the ffmpeg encoder and raw
// format, and in the audio type passed to the writer.
const StreamCase kStreams[] = {
    { "libx264", 260, "h264", 129, "pcm_mulaw", "mulaw", 64, 8, "pcm_mulaw", 320 },
    { "mpeg4", 259, "mpeg4", 134, "g726le", "g726le", 32, 4, "adpcm_g726", 160 },
    { "mjpeg", 257, "mjpeg", 135, "g726le", "g726le", 24, 3, "adpcm_g726", 120 },
    { "libx264", 260, "h264", 140, "g726", "g726", 32, 4, "adpcm_g726", 160 },
};

} // namespace

TEST_F(AviWriterTest, RealStreamsMakeFilesThatFfmpegReads)
{
    // Two seconds of a 500 Hz tone at 8000 Hz mono: exactly enough for 50 video frames at 25 fps.
    const auto signal = dv::test::makeClip("avi_audio_8k.s16",
        { "-f", "lavfi", "-i", "sine=frequency=500:sample_rate=8000:duration=2", "-ac", "1", "-f", "s16le" });
    ASSERT_FALSE(signal.file.empty()) << signal.log;
    for (const auto& c : kStreams) {
        SCOPED_TRACE(std::string(c.codec) + " + " + c.audioEncoder);
        const auto video = dv::test::makeVideo(c.codec, 320, 240, 25, 50);
        ASSERT_FALSE(video.file.empty()) << video.log;
        const auto frames = splitFrames(video.file);
        ASSERT_EQ(frames.size(), 50u);
        const auto audio
            = dv::test::makeClip(std::string("avi_audio_") + c.audioFormat + std::to_string(c.bitRate),
                { "-f", "s16le", "-ar", "8000", "-ac", "1", "-i", signal.file.string(), "-c:a",
                    c.audioEncoder, "-b:a", std::to_string(c.bitRate) + "k", "-f", c.audioFormat });
        ASSERT_FALSE(audio.file.empty()) << audio.log;
        const auto audioBytes = dv::test::readBytes(audio.file);

        const std::string name = std::string("rec_") + c.probedVideo + std::to_string(c.audioType);
        // The recording is opened with video and audio type -1. The real types, sizes and rates
        // arrive with each frame.
        const int32_t slot = AVI_Open(folder(), name, -1, 25, 320, 240, -1, 0, 0, 0, {}, 0, 0);
        ASSERT_GE(slot, 0);
        for (std::size_t i = 0; i < frames.size(); ++i) {
            // Frame i is at i * 40 ms. For example, i = 26 gives 1040 ms, which is sent as sec =
            // base + 1, ms = 40.
            const uint32_t ms = uint32_t(i * 40);
            ASSERT_EQ(AVI_WriteVideoFrame(slot, frames[i].bytes, frames[i].key, kBaseSec + ms / 1000,
                          ms % 1000, c.videoType, 320, 240),
                0);
            // Each video frame is followed by the next 40 ms slice of the coded audio, so the two
            // streams advance together.
            const std::span<const uint8_t> chunk(
                audioBytes.data() + i * c.audioFrameBytes, c.audioFrameBytes);
            ASSERT_EQ(AVI_WriteAudioFrame(slot, chunk, c.audioType, 1, 8000, c.bits, {}), 0);
        }
        ASSERT_EQ(AVI_Close(slot), 0);
        const auto file = dir / (name + ".avi");
        const auto v = probeStream(file, "v:0");
        EXPECT_EQ(v.at("codec_name"), c.probedVideo);
        EXPECT_EQ(v.at("nb_frames"), "50");
        EXPECT_NEAR(std::stod(v.at("duration")), 2.0, 0.001);
        EXPECT_EQ(v.at("width"), "320");
        const auto a = probeStream(file, "a:0");
        EXPECT_EQ(a.at("codec_name"), c.probedAudio);
        EXPECT_EQ(decodeErrors(file), "");
        // The audio decodes to what the recorder's stream holds (G.726 re-packed on the way).
        const std::string rawFormat = std::string(c.audioFormat) == "mulaw" ? "mulaw" : c.audioFormat;
        // Raw mu-law needs its rate and channel count to decode. Raw G.726 needs its bits per code
        // and sample rate instead.
        std::vector<std::string> rawArgs { "-f", rawFormat, "-ar", "8000", "-ac", "1" };
        if (rawFormat != "mulaw")
            rawArgs = { "-f", rawFormat, "-code_size", std::to_string(c.bits), "-sample_rate", "8000" };
        const auto fromAvi = decodedAudio(file);
        // 2 s × 8000 samples × 2 bytes of PCM = 32000 bytes.
        EXPECT_EQ(fromAvi.size(), 32000u);
        EXPECT_TRUE(fromAvi == decodedAudio(audio.file, rawArgs));
    }
}

TEST_F(AviWriterTest, TimingChunksKeepTheNominalRate)
{
    // Four key frames are written 120 ms apart while the nominal rate is 25 fps, one frame per 40
    // ms.
    const auto frames = splitFrames(dv::test::makeVideo("mjpeg", 160, 120, 25, 4).file);
    ASSERT_EQ(frames.size(), 4u);
    const int32_t slot = AVI_Open(folder(), "timed", 257, 25, 160, 120, -1, 0, 0, 0, {}, 0, 0);
    ASSERT_GE(slot, 0);
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(
            AVI_WriteVideoFrame(slot, frames[i].bytes, true, kBaseSec, uint32_t(i * 120), 257, 160, 120), 0);
    ASSERT_EQ(AVI_Close(slot), 0);
    const auto rows = readIndex(dir / "timed.avi");
    // The writer fills the gaps with zero-size chunks, giving 9 index rows. Only rows 0, 2, 5 and
    // 8 carry picture data, and ffprobe counts all 9 as frames.
    ASSERT_EQ(rows.size(), 9u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const bool frame = i == 0 || i == 2 || i == 5 || i == 8;
        EXPECT_EQ(rows[i].size != 0, frame) << i;
    }
    // An offset of 4 places the first chunk right after the "movi" fourcc, since offsets count
    // from that fourcc.
    EXPECT_EQ(rows[0].offset, 4u);
    EXPECT_EQ(probeStream(dir / "timed.avi", "v:0").at("nb_frames"), "9");
    EXPECT_EQ(decodeErrors(dir / "timed.avi"), "");
}

TEST_F(AviWriterTest, WaitsForAKeyFrameAndPadsOddChunks)
{
    const int32_t slot = AVI_Open(folder(), "odd", 260, 30, 64, 64, -1, 0, 0, 0, {}, 0, 0);
    ASSERT_GE(slot, 0);
    const std::vector<uint8_t> odd(1001, 0x42), even(10, 0x43), audio(160, 0x21);
    // Nothing is written before the first key frame: neither a non-key video frame nor audio.
    EXPECT_EQ(AVI_WriteVideoFrame(slot, even, false, kBaseSec, 0, 260, 64, 64), kAviSkipped);
    EXPECT_EQ(AVI_WriteAudioFrame(slot, audio, 134, 1, 8000, 4, {}), kAviSkipped);
    EXPECT_EQ(AVI_WriteVideoFrame(slot, odd, true, kBaseSec, 10, 260, 64, 64), 0);
    // A frame stamped 5 ms is earlier than the key frame at 10 ms that started the recording.
    EXPECT_EQ(AVI_WriteVideoFrame(slot, even, false, kBaseSec, 5, 260, 64, 64), kAviBadArguments)
        << "older than the start";
    EXPECT_EQ(AVI_WriteVideoFrame(slot, even, false, kBaseSec, 40, 260, 64, 64), 0);
    EXPECT_EQ(AVI_WriteAudioFrame(slot, audio, 134, 1, 8000, 4, {}), 0);
    // Bits of 9 are refused for this audio type, though 4 was accepted just above.
    EXPECT_EQ(AVI_WriteAudioFrame(slot, audio, 134, 1, 8000, 9, {}), kAviBadArguments);
    ASSERT_EQ(AVI_Close(slot), 0);
    // After a close the slot is free, so closing it again is a bad argument.
    EXPECT_EQ(AVI_Close(slot), kAviBadArguments);
    const auto rows = readIndex(dir / "odd.avi");
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0].offset, 4u);
    // 0x10 is the idx1 key-frame flag.
    EXPECT_EQ(rows[0].flags, 0x10u);
    // The 1001-byte chunk is odd, so a pad byte follows it and the next chunk starts further on
    // than its length alone would give.
    EXPECT_EQ(rows[1].offset, 4u + 1018u);
    EXPECT_EQ(rows[2].id, "01wb");
    const auto b = dv::test::readBytes(dir / "odd.avi");
    // 344 is just past "movi" and 8 skips the chunk header, so this reads the first audio byte.
    // The input 0x21 comes out as 0x12: the two 4-bit codes are swapped.
    EXPECT_EQ(b[344 + 8 + rows[2].offset - 4], 0x12) << "G.726 codes re-packed high first";
}

TEST_F(AviWriterTest, ContinuesAtTheSizeLimitAndOnAFormatChange)
{
    // "-g 10" puts a key frame every 10 frames, so each continuation file has a key frame to start
    // on.
    const auto frames = splitFrames(dv::test::makeVideo("libx264", 320, 240, 25, 60, { "-g", "10" }).file);
    ASSERT_EQ(frames.size(), 60u);
    // A quarter of the stream's bytes as the limit forces at least three files.
    const uint32_t limit = totalBytes(frames) / 4;
    const int32_t slot = AVI_Open(folder(), "long", 260, 25, 320, 240, -1, 0, 0, 0, {}, limit, 0);
    ASSERT_GE(slot, 0);
    for (std::size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(AVI_WriteVideoFrame(
                      slot, frames[i].bytes, frames[i].key, kBaseSec, uint32_t(i * 40), 260, 320, 240),
            0);
    // The names are taken before the close, because files() answers only for an open recording.
    const auto names = processAviWriter().files(slot);
    ASSERT_EQ(AVI_Close(slot), 0);
    ASSERT_GE(names.size(), 3u);
    int total = 0;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string expected
            = folder() + (i == 0 ? "long.avi" : "long-" + std::to_string(i + 1) + ".avi");
        EXPECT_EQ(names[i], expected);
        EXPECT_EQ(decodeErrors(names[i]), "") << names[i];
        // front() assumes each continuation file holds at least one index row.
        EXPECT_EQ(readIndex(names[i]).front().flags, 0x10u) << "every file starts at a key frame";
        total += std::stoi(probeStream(names[i], "v:0").at("nb_frames"));
    }
    EXPECT_EQ(total, 60);

    // A smaller picture goes on in the next file, whose header names the new size.
    const auto big = splitFrames(dv::test::makeVideo("mjpeg", 704, 480, 25, 2).file);
    const auto small = splitFrames(dv::test::makeVideo("mjpeg", 352, 240, 25, 2).file);
    const int32_t s2 = AVI_Open(folder(), "size", -1, 25, 704, 480, -1, 0, 0, 0, {}, 0, 0);
    // The first frame sets the file's picture size to 704×480.
    ASSERT_EQ(AVI_WriteVideoFrame(s2, big[0].bytes, true, kBaseSec, 0, 257, 704, 480), 0);
    // The smaller frame goes on in "size-2.avi" rather than being refused.
    ASSERT_EQ(AVI_WriteVideoFrame(s2, small[0].bytes, true, kBaseSec, 40, 257, 352, 240), 0);
    ASSERT_EQ(AVI_Close(s2), 0);
    EXPECT_EQ(probeStream(dir / "size.avi", "v:0").at("width"), "704");
    EXPECT_EQ(probeStream(dir / "size-2.avi", "v:0").at("width"), "352");
    EXPECT_EQ(decodeErrors(dir / "size-2.avi"), "");
    // With format changes refused the frame is turned away.
    const int32_t s3
        = AVI_Open(folder(), "fixed", -1, 25, 704, 480, -1, 0, 0, 0, {}, 0, kAviRefuseFormatChange);
    ASSERT_EQ(AVI_WriteVideoFrame(s3, big[0].bytes, true, kBaseSec, 0, 257, 704, 480), 0);
    EXPECT_EQ(AVI_WriteVideoFrame(s3, small[0].bytes, true, kBaseSec, 40, 257, 352, 240), kAviFormatRefused);
    ASSERT_EQ(AVI_Close(s3), 0);
}

// A write failure in a continuation file removes that file only: the files finished before
// it are whole and stay.
TEST_F(AviWriterTest, AWriteFailureKeepsTheFinishedFiles)
{
    const auto frames = splitFrames(dv::test::makeVideo("libx264", 320, 240, 25, 60, { "-g", "10" }).file);
    // "/dev/full" fails every write, so the third continuation file, reached after two size-limit
    // splits, cannot be written.
    std::filesystem::create_symlink("/dev/full", dir / "broken-3.avi");
    const int32_t slot
        = AVI_Open(folder(), "broken", 260, 25, 320, 240, -1, 0, 0, 0, {}, totalBytes(frames) / 4, 0);
    ASSERT_GE(slot, 0);
    int32_t result = 0;
    // The loop stops at the first nonzero result.
    for (std::size_t i = 0; i < frames.size() && result == 0; ++i)
        result = AVI_WriteVideoFrame(
            slot, frames[i].bytes, frames[i].key, kBaseSec, uint32_t(i * 40), 260, 320, 240);
    EXPECT_EQ(result, kAviWriteFailed);
    // The failed write ended the recording and freed its slot, so there is nothing left to close.
    EXPECT_EQ(AVI_Close(slot), kAviBadArguments) << "the recording ended";
    // symlink_status checks the link itself, so this confirms the writer removed the link and not
    // just the target's contents.
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / "broken-3.avi")));
    for (const char* kept : { "broken.avi", "broken-2.avi" }) {
        ASSERT_TRUE(std::filesystem::exists(dir / kept)) << kept;
        EXPECT_EQ(decodeErrors(dir / kept), "") << kept;
    }
}

TEST_F(AviWriterTest, GsmFramesArePairedIntoBlocks)
{
    // GSM 06.10 frames: any parameter bits after the signature make a valid frame.
    std::vector<uint8_t> raw;
    std::vector<std::vector<uint8_t>> gsm;
    for (int f = 0; f < 3; ++f) {
        std::vector<uint8_t> frame(33);
        for (std::size_t i = 0; i < 33; ++i)
            frame[i] = uint8_t((i * 37 + f * 11 + 5) & 0xFF);
        // Forces the high nibble to 0xD and keeps the low nibble, so each frame carries the
        // signature.
        frame[0] = uint8_t(0xD0 | (frame[0] & 0x0F));
        gsm.push_back(frame);
    }
    // Audio type 150, mono, 8000 Hz, with bits given as 0.
    const int32_t slot = AVI_Open(folder(), "gsm", 257, 25, 160, 120, 150, 1, 8000, 0, {}, 0, 0);
    ASSERT_GE(slot, 0);
    const auto frames = splitFrames(dv::test::makeVideo("mjpeg", 160, 120, 25, 1).file);
    ASSERT_EQ(AVI_WriteVideoFrame(slot, frames[0].bytes, true, kBaseSec, 0, 257, 160, 120), 0);
    std::vector<uint8_t> notGsm(33, 0x00);
    // The all-zero frame is accepted with result 0, yet the checks below show it adds nothing to
    // the file.
    EXPECT_EQ(AVI_WriteAudioFrame(slot, notGsm, 150, 1, 8000, 0, {}), 0);
    for (const auto& f : gsm)
        EXPECT_EQ(AVI_WriteAudioFrame(slot, f, 150, 1, 8000, 0, {}), 0);
    ASSERT_EQ(AVI_Close(slot), 0);
    const auto rows = readIndex(dir / "gsm.avi");
    // Two rows: the video frame and one 65-byte audio block made from gsm[0] and gsm[1]. The third
    // frame has no partner by the close and is not written.
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[1].size, 65u);
    // The block decodes as the first two frames do.
    for (int f = 0; f < 2; ++f)
        raw.insert(raw.end(), gsm[std::size_t(f)].begin(), gsm[std::size_t(f)].end());
    const dv::test::TempDir tmp;
    const auto rawFile = tmp / "two.gsm";
    {
        std::ofstream out(rawFile, std::ios::binary);
        out.write(reinterpret_cast<const char*>(raw.data()), std::streamsize(raw.size()));
    }
    const auto expected = decodedAudio(rawFile, { "-f", "gsm" });
    // Two GSM frames give 320 samples, which is 640 bytes of 16-bit PCM.
    ASSERT_EQ(expected.size(), 640u);
    EXPECT_TRUE(decodedAudio(dir / "gsm.avi") == expected);
}

TEST(AviFormat, RepacksG726Groups)
{
    const std::vector<uint8_t> in { 0x21 };
    std::vector<uint8_t> out(1);
    // At 4 bits, 0x21 holds code 1 in the low nibble and code 2 in the high nibble. Repacked
    // high-first, the byte becomes 0x12.
    repackG726(in, 4, out);
    EXPECT_EQ(out[0], 0x12);
    // 24 kbit/s: codes 0..7 low bits first become codes 0..7 high bits first.
    uint32_t lsb = 0, msb = 0;
    for (uint32_t k = 0; k < 8; ++k) {
        // Code k sits at bit 3k, low bits first. For example, code 1 is at bit 3 and code 7 at bit
        // 21.
        lsb |= k << (3 * k);
        // The same code k sits at bit 21 - 3k when packed high-first, so code 1 is at bit 18 and
        // code 7 at bit 0.
        msb |= k << (21 - 3 * k);
    }
    const std::vector<uint8_t> g { uint8_t(lsb), uint8_t(lsb >> 8), uint8_t(lsb >> 16) };
    std::vector<uint8_t> r(3);
    repackG726(g, 3, r);
    // The input bytes are taken low byte first and the expected output high byte first.
    EXPECT_EQ(r, (std::vector<uint8_t> { uint8_t(msb >> 16), uint8_t(msb >> 8), uint8_t(msb) }));
}

TEST_F(AviWriterTest, RefusesBadArguments)
{
    // In turn: video type 258, a frame rate of 0, and 7 bits for audio type 134 are each refused.
    EXPECT_EQ(AVI_Open(folder(), "x", 258, 25, 1, 1, -1, 0, 0, 0, {}, 0, 0), kAviBadArguments);
    EXPECT_EQ(AVI_Open(folder(), "x", 257, 0, 1, 1, -1, 0, 0, 0, {}, 0, 0), kAviBadArguments);
    EXPECT_EQ(AVI_Open(folder(), "x", 257, 25, 1, 1, 134, 1, 8000, 7, {}, 0, 0), kAviBadArguments);
    // A name containing ".." is refused before any file is touched.
    EXPECT_EQ(AVI_Open(folder(), "../x", 257, 25, 1, 1, -1, 0, 0, 0, {}, 0, 0), kAviBadArguments);
    // The file is created at open time, so a missing folder fails there.
    EXPECT_EQ(AVI_Open(folder() + "missing/", "x", 257, 25, 1, 1, -1, 0, 0, 0, {}, 0, 0), kAviFileNotCreated);
    std::vector<int32_t> slots;
    for (int i = 0; i < 4; ++i)
        slots.push_back(AVI_Open(folder(), "s" + std::to_string(i), 257, 25, 1, 1, -1, 0, 0, 0, {}, 0, 0));
    // Slots are handed out from 0 in order.
    EXPECT_EQ(slots, (std::vector<int32_t> { 0, 1, 2, 3 }));
    // All four slots of the fixture are taken, so a fifth open is refused.
    EXPECT_EQ(AVI_Open(folder(), "five", 257, 25, 1, 1, -1, 0, 0, 0, {}, 0, 0), kAviBadArguments);
}
