// The simulator's clips: made by ffmpeg, split into frames with key flags and the
// kernel's codec codes, and decodable by an independent decoder (ffmpeg itself) into
// the channel's known colour.
#include "tools/simulator/media/MediaSource.h"

#include "kernel/media/MediaFrames.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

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

class MediaClips : public ::testing::TestWithParam<CodecCase> {};

TEST_P(MediaClips, FramesDecodeToTheChannelColour)
{
    const auto c = GetParam();
    ClipSpec spec;
    spec.codec = c.codec;
    spec.width = 160;
    spec.height = 120;
    spec.fps = 10;
    spec.channel = 3;  // blue
    spec.audio = true;
    std::string error;
    const auto clip = loadClip(spec, cacheDir(), &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->video.size(), 20u);  // fps x 2 s
    EXPECT_TRUE(clip->video.front().key);
    int keys = 0;
    for (const auto& f : clip->video) {
        EXPECT_EQ(f.streamType, c.streamType);
        EXPECT_FALSE(f.bytes.empty());
        keys += f.key ? 1 : 0;
    }
    EXPECT_GE(keys, 2);  // one per second at least: the loop can restart anywhere there
    EXPECT_EQ(clip->audio.size(), 100u);  // 2 s of 20 ms blocks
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
    const auto r = dv::test::runProcess({"ffmpeg", "-hide_banner", "-loglevel", "error", "-f", c.demuxer, "-i",
                                         es.string(), "-f", "rawvideo", "-pix_fmt", "rgb24", raw.string()});
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto pixels = dv::test::readBytes(raw);
    const std::size_t frameBytes = 160 * 120 * 3;
    ASSERT_EQ(pixels.size(), frameBytes * 20);
    // The moving bar never reaches the right edge in the first frame: blue there.
    for (std::size_t k : {std::size_t(0), std::size_t(19)}) {
        const std::size_t y = 60, x = (k == 0 ? 150 : 2);
        const uint8_t* p = &pixels[k * frameBytes + (y * 160 + x) * 3];
        const Rgb want = channelColour(3);
        EXPECT_NEAR(p[0], want.r, 40) << "frame " << k;
        EXPECT_NEAR(p[1], want.g, 40) << "frame " << k;
        EXPECT_NEAR(p[2], want.b, 40) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(Codecs, MediaClips,
                         ::testing::Values(CodecCase{VideoCodec::H264, "h264", kernel::media::stream_type::kH264},
                                           CodecCase{VideoCodec::Mpeg4, "m4v", kernel::media::stream_type::kMpeg4},
                                           CodecCase{VideoCodec::Mjpeg, "mjpeg", kernel::media::stream_type::kJpeg}),
                         [](const auto& info) { return std::string(codecName(info.param.codec)); });

TEST(MediaClips, BadSpecsAreRefusedWithAReason)
{
    dv::test::TempDir dir;
    for (auto mutate : {+[](ClipSpec& s) { s.width = 161; }, +[](ClipSpec& s) { s.height = 8; },
                        +[](ClipSpec& s) { s.fps = 0; }, +[](ClipSpec& s) { s.seconds = 0; }}) {
        ClipSpec spec;
        mutate(spec);
        std::string error;
        EXPECT_FALSE(loadClip(spec, dir.path(), &error));
        EXPECT_FALSE(error.empty());
    }
}

TEST(MediaClips, PacerLoopsAndPaces)
{
    ClipSpec spec;
    spec.codec = VideoCodec::Mjpeg;
    spec.width = 64;
    spec.height = 48;
    spec.fps = 5;
    spec.seconds = 1;
    spec.audio = true;
    std::string error;
    const auto clip = loadClip(spec, cacheDir(), &error);
    ASSERT_TRUE(clip) << error;
    ASSERT_EQ(clip->video.size(), 5u);
    FramePacer pacer(*clip);
    EXPECT_EQ(pacer.frameTime(), std::chrono::milliseconds(200));
    const uint8_t* first = clip->video.front().bytes.data();
    for (int i = 0; i < 5; ++i)
        pacer.nextVideo();
    EXPECT_EQ(pacer.dueAt(), std::chrono::milliseconds(800));
    EXPECT_EQ(pacer.nextVideo().bytes.data(), first);  // looped
    EXPECT_EQ(pacer.dueAt(), std::chrono::milliseconds(1000));
    // 20 ms blocks up to and including t = 100 ms: 6 of them, then none again.
    EXPECT_EQ(pacer.audioUpTo(std::chrono::milliseconds(100)).size(), 6u);
    EXPECT_TRUE(pacer.audioUpTo(std::chrono::milliseconds(100)).empty());
}

TEST(MediaClips, CodecNamesAndColours)
{
    for (auto c : {VideoCodec::H264, VideoCodec::Mpeg4, VideoCodec::Mjpeg})
        EXPECT_EQ(parseCodec(codecName(c)), c);
    EXPECT_FALSE(parseCodec("hevc"));
    EXPECT_EQ(channelColour(1).r, 255);
    EXPECT_EQ(channelColour(9).r, channelColour(1).r);  // round again after eight
    EXPECT_EQ(channelColour(2).g, 255);
}

} // namespace
} // namespace simulator::media
