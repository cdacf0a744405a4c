// The simulator's clips: made by ffmpeg, split into frames with key flags and the
// kernel's codec codes, and decodable by an independent decoder (ffmpeg itself) into
// the channel's known colour.
#include "tools/simulator/media/MediaSource.h"

#include "kernel/media/MediaFrames.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

namespace simulator::media {
namespace {

std::filesystem::path cacheDir()
{
    // Shared by the simulator's tests so each clip is made once per build folder.
    return std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
}

struct CodecCase {
    VideoCodec codec;
    const char* demuxer;
    uint32_t streamType;
};

class MediaClips : public ::testing::TestWithParam<CodecCase> { };

TEST_P(MediaClips, FramesDecodeToTheChannelColour)
{
    const auto c = GetParam();
    ClipParams wanted;
    wanted.codec = c.codec;
    wanted.width = 160;
    wanted.height = 120;
    wanted.fps = 10;
    wanted.channel = 3; // blue
    wanted.audio = true;
    std::string error;
    const auto clip = loadClip(wanted, cacheDir(), &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->video.size(), 20u); // fps x 2 s
    EXPECT_TRUE(clip->video.front().key);
    int keys = 0;
    for (const auto& f : clip->video) {
        EXPECT_EQ(f.streamType, c.streamType);
        EXPECT_FALSE(f.bytes.empty());
        keys += f.key ? 1 : 0;
    }
    EXPECT_GE(keys, 2); // one per second at least: the loop can restart anywhere there
    EXPECT_EQ(clip->audio.size(), 100u); // 2 s of 20 ms blocks
    EXPECT_EQ(clip->audio.front().streamType, kernel::media::stream_type::kAudioFirst + 1);

    // Write the frames back as an elementary stream and let ffmpeg decode them.
    dv::test::TempDir dir;
    const auto es = dir.path() / "frames.es";
    {
        std::ofstream out(es, std::ios::binary);
        for (const auto& f : clip->video)
            out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
    }
    const auto raw = dir.path() / "frames.rgb";
    const auto r = dv::test::runProcess({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", c.demuxer,
        "-i", es.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto pixels = dv::test::readBytes(raw);
    const std::size_t frameBytes = 160 * 120 * 3;
    ASSERT_EQ(pixels.size(), frameBytes * 20);
    // The moving bar never reaches the right edge in the first frame: blue there.
    for (std::size_t k : { std::size_t(0), std::size_t(19) }) {
        const std::size_t y = 60, x = (k == 0 ? 150 : 2);
        const uint8_t* p = &pixels[k * frameBytes + (y * 160 + x) * 3];
        const Rgb want = channelColour(3);
        EXPECT_NEAR(p[0], want.r, 40) << "frame " << k;
        EXPECT_NEAR(p[1], want.g, 40) << "frame " << k;
        EXPECT_NEAR(p[2], want.b, 40) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaClips,
    ::testing::Values(CodecCase { VideoCodec::H264, "h264", kernel::media::stream_type::kH264 },
        CodecCase { VideoCodec::Mpeg4, "m4v", kernel::media::stream_type::kMpeg4 },
        CodecCase { VideoCodec::Mjpeg, "mjpeg", kernel::media::stream_type::kJpeg }),
    [](const auto& info) { return std::string(codecName(info.param.codec)); });

// Clips with B-frames, as encoders make them by default: ffprobe finds B pictures in them,
// and none in the clips made without.
TEST(MediaClips, BFramesOnlyWhenAsked)
{
    for (const auto& [codec, demuxer] :
        { std::pair { VideoCodec::H264, "h264" }, std::pair { VideoCodec::Mpeg4, "m4v" } }) {
        for (const bool bFrames : { true, false }) {
            ClipParams wanted;
            wanted.codec = codec;
            wanted.width = 160;
            wanted.height = 120;
            wanted.fps = 10;
            wanted.bFrames = bFrames;
            std::string error;
            const auto clip = loadClip(wanted, cacheDir(), &error);
            ASSERT_TRUE(clip) << error;
            EXPECT_TRUE(clip->video.front().key);
            dv::test::TempDir dir;
            const auto es = dir.path() / "frames.es";
            {
                std::ofstream out(es, std::ios::binary);
                for (const auto& f : clip->video)
                    out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
            }
            const auto r = dv::test::runProcess({ "ffprobe", "-v", "error", "-f", demuxer, "-show_entries",
                "frame=pict_type", "-of", "csv=p=0", es.string() });
            ASSERT_EQ(r.exitCode, 0) << r.output;
            const auto bs = std::count(r.output.begin(), r.output.end(), 'B');
            if (bFrames)
                EXPECT_GT(bs, 0) << codecName(codec) << "\n" << r.output;
            else
                EXPECT_EQ(bs, 0) << codecName(codec) << "\n" << r.output;
        }
    }
}

struct AudioCase {
    AudioCodec codec;
    uint32_t streamType;
    std::size_t blockBytes;
    const char* demuxer; // what ffmpeg reads the blocks back with
    const char* codeSize; // G.726 bits per code; empty for G.711
};

class AudioClips : public ::testing::TestWithParam<AudioCase> { };

// The blocks, put back together, decode with ffmpeg to 2 s of a tone (not silence).
TEST_P(AudioClips, BlocksCarryTheKernelTypeAndDecodeToTheTone)
{
    const auto c = GetParam();
    ClipParams wanted;
    wanted.codec = VideoCodec::Mjpeg;
    wanted.width = 64;
    wanted.height = 48;
    wanted.fps = 5;
    wanted.channel = 2;
    wanted.audio = true;
    wanted.audioCodec = c.codec;
    std::string error;
    const auto clip = loadClip(wanted, cacheDir(), &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->audio.size(), 100u); // 2 s of 20 ms blocks
    dv::test::TempDir dir;
    const auto es = dir.path() / "audio.raw";
    {
        std::ofstream out(es, std::ios::binary);
        for (const auto& f : clip->audio) {
            EXPECT_TRUE(f.audio);
            EXPECT_EQ(f.streamType, c.streamType);
            EXPECT_EQ(f.bytes.size(), c.blockBytes);
            out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
        }
    }
    EXPECT_EQ(audioStreamTypeOf(c.codec), c.streamType);
    EXPECT_EQ(audioBlockBytes(c.codec), c.blockBytes);
    std::vector<std::string> args { "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", c.demuxer };
    if (*c.codeSize)
        args.insert(args.end(), { "-code_size", c.codeSize, "-sample_rate", "8000" });
    else
        args.insert(args.end(), { "-ar", "8000", "-ac", "1" });
    const auto pcm = dir.path() / "audio.pcm";
    args.insert(args.end(), { "-i", es.string(), "-f", "s16le", "-ac", "1", "-ar", "8000", pcm.string() });
    const auto r = dv::test::runProcess(args);
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto bytes = dv::test::readBytes(pcm);
    ASSERT_EQ(bytes.size(), 16000u * 2);
    double energy = 0;
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        const auto v = int16_t(uint16_t(bytes[i] | (bytes[i + 1] << 8)));
        energy += double(v) * v;
    }
    EXPECT_GT(energy / 16000, 1000.0 * 1000.0); // a tone of some thousands, RMS
}

INSTANTIATE_TEST_SUITE_P(Codecs, AudioClips,
    ::testing::Values(AudioCase { AudioCodec::G711, 129, 160, "mulaw", "" },
        AudioCase { AudioCodec::G726_16, 142, 40, "g726", "2" },
        AudioCase { AudioCodec::G726_24, 141, 60, "g726", "3" },
        AudioCase { AudioCodec::G726_32, 140, 80, "g726", "4" },
        AudioCase { AudioCodec::G726_40, 139, 100, "g726", "5" }),
    [](const auto& info) {
        std::string n = audioCodecName(info.param.codec);
        std::replace(n.begin(), n.end(), '-', '_');
        return n;
    });

TEST(MediaClips, BadParamsAreRefusedWithAReason)
{
    dv::test::TempDir dir;
    for (auto mutate : { +[](ClipParams& s) { s.width = 161; }, +[](ClipParams& s) { s.height = 8; },
             +[](ClipParams& s) { s.fps = 0; }, +[](ClipParams& s) { s.seconds = 0; } }) {
        ClipParams wanted;
        mutate(wanted);
        std::string error;
        EXPECT_FALSE(loadClip(wanted, dir.path(), &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(MediaClips, PacerLoopsAndPaces)
{
    ClipParams wanted;
    wanted.codec = VideoCodec::Mjpeg;
    wanted.width = 64;
    wanted.height = 48;
    wanted.fps = 5;
    wanted.seconds = 1;
    wanted.audio = true;
    std::string error;
    const auto clip = loadClip(wanted, cacheDir(), &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->video.size(), 5u);
    FramePacer pacer(*clip);
    EXPECT_EQ(pacer.frameTime(), std::chrono::milliseconds(200));
    const uint8_t* first = clip->video.front().bytes.data();
    for (int i = 0; i < 5; ++i)
        pacer.nextVideo();
    EXPECT_EQ(pacer.dueAt(), std::chrono::milliseconds(800));
    EXPECT_EQ(pacer.nextVideo().bytes.data(), first); // looped
    EXPECT_EQ(pacer.dueAt(), std::chrono::milliseconds(1000));
    // 20 ms blocks up to and including t = 100 ms: 6 of them, then none again.
    EXPECT_EQ(pacer.audioUpTo(std::chrono::milliseconds(100)).size(), 6u);
    EXPECT_TRUE(pacer.audioUpTo(std::chrono::milliseconds(100)).empty());
}

TEST(MediaClips, CodecNamesAndColours)
{
    for (auto c : { VideoCodec::H264, VideoCodec::Mpeg4, VideoCodec::Mjpeg })
        EXPECT_EQ(parseCodec(codecName(c)), c);
    EXPECT_FALSE(parseCodec("hevc"));
    for (auto c : { AudioCodec::G711, AudioCodec::G726_16, AudioCodec::G726_24, AudioCodec::G726_32,
             AudioCodec::G726_40 })
        EXPECT_EQ(parseAudioCodec(audioCodecName(c)), c);
    EXPECT_EQ(parseAudioCodec("g726"), AudioCodec::G726_32); // the default rate
    EXPECT_FALSE(parseAudioCodec("g726-48"));
    EXPECT_FALSE(parseAudioCodec("aac"));
    EXPECT_EQ(channelColour(1).r, 255);
    EXPECT_EQ(channelColour(9).r, channelColour(1).r); // round again after eight
    EXPECT_EQ(channelColour(2).g, 255);
}

// Every unique colour is told apart from the others by the nearest one, also after H.264
// made a picture of it: far more than the tolerance of a decoded picture lies between two.
TEST(MediaClips, UniqueColoursAreToldApart)
{
    int closest = 255 * 255 * 3;
    for (int a = 0; a < kUniqueColours; ++a) {
        const Rgb ca = uniqueColour(a);
        EXPECT_GE(ca.r + ca.g + ca.b, 128) << a; // never taken for the black bar
        EXPECT_EQ(nearestUniqueColour(ca), a);
        for (int b = a + 1; b < kUniqueColours; ++b) {
            const Rgb cb = uniqueColour(b);
            const int dr = ca.r - cb.r, dg = ca.g - cb.g, db = ca.b - cb.b;
            closest = std::min(closest, dr * dr + dg * dg + db * db);
        }
    }
    EXPECT_GE(closest, 63 * 63);
    EXPECT_EQ(nearestUniqueColour(uniqueColour(kUniqueColours + 5)), 5); // round again

    for (int index : { 0, 17, 63 }) {
        ClipParams wanted;
        wanted.width = 160;
        wanted.height = 120;
        wanted.fps = 10;
        wanted.seconds = 1;
        wanted.colourIndex = index;
        std::string error;
        const auto clip = loadClip(wanted, cacheDir(), &error);
        ASSERT_TRUE(clip) << error;
        dv::test::TempDir dir;
        const auto es = dir.path() / "frames.es";
        {
            std::ofstream out(es, std::ios::binary);
            const auto& f = clip->video.front();
            out.write(reinterpret_cast<const char*>(f.bytes.data()), std::streamsize(f.bytes.size()));
        }
        const auto raw = dir.path() / "frame.rgb";
        const auto r = dv::test::runProcess({ "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "h264",
            "-i", es.string(), "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string() });
        ASSERT_EQ(r.exitCode, 0) << r.output;
        const auto pixels = dv::test::readBytes(raw);
        ASSERT_EQ(pixels.size(), 160u * 120u * 3u);
        const uint8_t* p = &pixels[(60 * 160 + 150) * 3]; // right of the bar in the first frame
        EXPECT_EQ(nearestUniqueColour({ p[0], p[1], p[2] }, 64), index);
    }
}

} // namespace
} // namespace simulator::media
