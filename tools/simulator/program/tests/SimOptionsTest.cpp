// The program's options: defaults, a table of bad values, config files, addresses.
#include "tools/simulator/program/SimOptions.h"

#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

namespace simulator::program {
namespace {

TEST(SimOptions, DefaultsAndValues)
{
    // With no arguments every field keeps its SimOptions default.
    auto r = parseOptions({});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->recorders, 1);
    EXPECT_EQ(r.options->address, "127.0.0.1");
    EXPECT_EQ(r.options->channels, 4);

    // With 3 channels and "mjpeg,h264", channel 0 gets MJPEG and channels 1 and 2 get H.264,
    // because the last codec repeats.
    r = parseOptions({ "--recorders", "3", "--address", "127.0.1.10", "--port", "7000", "--channels", "3",
        "--codec", "mjpeg,h264", "--size", "640x480", "--fps", "12", "--audio", "--user", "op", "--password",
        "pw", "--fault", "stall", "--fault", "garbage-frames", "--fault", "refuse-audio-post", "--drop-every",
        "5", "--b-frames", "--capability", "0" });
    ASSERT_TRUE(r.options) << r.error;
    const auto& o = *r.options;
    EXPECT_EQ(o.recorders, 3);
    EXPECT_EQ(o.port, 7000);
    // --fault may be repeated, and each use sets one flag. refuseLogins, which is not named here,
    // stays false.
    EXPECT_TRUE(
        o.faults.stall && o.faults.garbageFrames && o.faults.refuseAudioPost && !o.faults.refuseLogins);
    const auto rec = recorderOptions(o, "127.0.1.11");
    ASSERT_EQ(rec.channels.size(), 3u);
    EXPECT_EQ(rec.channels[0].codec, media::VideoCodec::Mjpeg);
    EXPECT_EQ(rec.channels[2].codec, media::VideoCodec::H264); // the last codec repeats
    // "640x480" is split into width and height, and the size applies to every channel.
    EXPECT_EQ(rec.channels[1].width, 640);
    EXPECT_TRUE(rec.channels[1].audio);
    // --audio without --audio-codec keeps the default list, which holds only G711.
    EXPECT_EQ(rec.channels[1].audioCodec, media::AudioCodec::G711); // the default
    EXPECT_EQ(rec.user, "op");
    EXPECT_TRUE(rec.channels[2].bFrames);
    EXPECT_EQ(rec.capability, 0);
    EXPECT_FALSE(recorderOptions(*parseOptions({}).options, "127.0.0.1").channels[0].bFrames);

    // An audio codec per channel (the last repeats) switches audio on.
    r = parseOptions({ "--channels", "3", "--audio-codec", "g726, g711" });
    ASSERT_TRUE(r.options) << r.error;
    const auto withAudio = recorderOptions(*r.options, "127.0.0.1");
    ASSERT_EQ(withAudio.channels.size(), 3u);
    EXPECT_TRUE(withAudio.channels[0].audio);
    EXPECT_EQ(withAudio.channels[0].audioCodec, media::AudioCodec::G726_32);
    EXPECT_EQ(withAudio.channels[1].audioCodec, media::AudioCodec::G711);
    EXPECT_EQ(withAudio.channels[2].audioCodec, media::AudioCodec::G711);
    EXPECT_FALSE(recorderOptions(*parseOptions({}).options, "127.0.0.1").channels[0].audio);
    EXPECT_EQ(rec.address, "127.0.1.11");

    r = parseOptions({ "--archive", "empty", "--archive-fault", "stall-segments", "--archive-fault",
        "refuse-groups", "--group-limit", "2" });
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->archiveEmpty);
    EXPECT_TRUE(r.options->archiveFaults.stallSegments && r.options->archiveFaults.refuseGroups);
    EXPECT_FALSE(r.options->archiveFaults.stallEvents);
    EXPECT_EQ(r.options->archiveFaults.groupLimit, 2);
    EXPECT_FALSE(parseOptions({}).options->archiveEmpty);

    // "refuse-channel:3" puts 3 into the refused set. Flags that are not named stay false.
    r = parseOptions({ "--session-fault", "no-frames", "--session-fault", "refuse-channel:3" });
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->sessionFaults.noFrames);
    EXPECT_EQ(r.options->sessionFaults.refusedChannels, std::set<int> { 3 });
    EXPECT_FALSE(r.options->sessionFaults.refuseLogin || r.options->sessionFaults.noReadyStatus);
}

// With unique colours camera c of recorder n gets colour (n - 1) * channels + c - 1.
TEST(SimOptions, UniqueColoursCountOnOverTheRecorders)
{
    // Recorder 3 with 16 channels gives (3 - 1) * 16 + 1 - 1 = 32 for camera 1 and 32 + 15 = 47
    // for camera 16.
    auto r = parseOptions(
        { "--recorders", "4", "--channels", "16", "--unique-colours", "--live-log", "--instance", "3" });
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_TRUE(r.options->liveLog);
    const auto rec = recorderOptions(*r.options, "127.0.0.3");
    ASSERT_EQ(rec.channels.size(), 16u);
    EXPECT_EQ(rec.channels[0].colourIndex, 32);
    EXPECT_EQ(rec.channels[15].colourIndex, 47);
    r = parseOptions({ "--channels", "2" });
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_FALSE(r.options->liveLog);
    // Without --unique-colours the colour index is -1.
    EXPECT_EQ(recorderOptions(*r.options, "127.0.0.1").channels[1].colourIndex, -1);
}

TEST(SimOptions, BadValuesAreRefusedWithAReason)
{
    const std::vector<std::vector<std::string>> cases = { { "--address", "192.168.1.10" },
        { "--address", "0.0.0.0" }, { "--address", "example.org" }, { "--recorders", "0" },
        { "--recorders", "17" }, { "--port", "65536" }, { "--port", "-1" }, { "--channels", "0" },
        { "--codec", "hevc" }, { "--audio-codec", "aac" }, { "--audio-codec", "g726-48" },
        { "--audio-codec", "g711," }, { "--audio-codec" }, { "--size", "641x480" }, { "--size", "640" },
        { "--fps", "0" }, { "--fault", "explode" }, { "--archive", "full" }, { "--archive-fault", "melt" },
        { "--session-fault", "refuse-channel:65" }, { "--session-fault", "melt" }, { "--group-limit", "65" },
        { "--capability", "3" }, { "--capability", "-1" }, { "--bogus" }, { "--port" },
        { "--address", "127.255.255.250", "--recorders", "8" } };
    for (const auto& c : cases) {
        const auto r = parseOptions(c);
        // c.front() names the option that was being tested in the failure message.
        EXPECT_FALSE(r.options) << c.front();
        EXPECT_FALSE(r.error.empty());
    }
}

TEST(SimOptions, ConfigFileAndLaterOptionsWin)
{
    dv::test::TempDir dir;
    {
        std::ofstream f(dir / "sim.conf");
        // The file mixes a comment line, a trailing comment, spaces around '=' and option names
        // without their dashes.
        f << "# two small recorders\nrecorders = 2\nchannels = 2  # cameras\nsize = 160x120\naudio-codec = "
             "g726-24\n"
             "fault = refuse-logins\n";
    }
    // --channels 5 comes after --config, so it replaces the file's 2, while the file's other
    // values stay.
    auto r = parseOptions({ "--config", (dir / "sim.conf").string(), "--channels", "5" });
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->recorders, 2);
    EXPECT_EQ(r.options->channels, 5);
    EXPECT_EQ(r.options->width, 160);
    // An audio codec given in the file switches audio on, just as on the command line.
    EXPECT_TRUE(r.options->audio);
    EXPECT_EQ(r.options->audioCodecs, std::vector<media::AudioCodec> { media::AudioCodec::G726_24 });
    EXPECT_TRUE(r.options->faults.refuseLogins);

    {
        std::ofstream f(dir / "loop.conf");
        f << "config = loop.conf\n";
    }
    EXPECT_FALSE(parseOptions({ "--config", (dir / "loop.conf").string() }).options);
    EXPECT_FALSE(parseOptions({ "--config", (dir / "missing.conf").string() }).options);

    {
        std::ofstream f(dir / "pw");
        f << "from-a-file\n";
    }
    // The password is read from the file without its trailing newline.
    r = parseOptions({ "--password-file", (dir / "pw").string() });
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->password, "from-a-file");
}

TEST(SimOptions, RecorderAddressesStayOnLoopback)
{
    // Index 0 is the first address itself.
    EXPECT_EQ(recorderAddress("127.0.0.1", 0), "127.0.0.1");
    EXPECT_EQ(recorderAddress("127.0.0.1", 3), "127.0.0.4");
    // 250 + 10 = 260 carries into the third byte: 127.0.1.4.
    EXPECT_EQ(recorderAddress("127.0.0.250", 10), "127.0.1.4");
    EXPECT_FALSE(recorderAddress("127.255.255.254", 2));
    // A first address outside loopback is refused even at index 0.
    EXPECT_FALSE(recorderAddress("10.0.0.1", 0));
}

} // namespace
} // namespace simulator::program
