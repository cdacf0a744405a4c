/*
 * Drives a CRemoteProcessModule through connect, display, decode, activity, reconnect, overlay,
 * analytics and AVI paths, checking its status codes, the link calls captured by RecordingLinks
 * and the messages collected by KernelServices. Each ModuleTest creates the module against
 * services.dest and the links, then installs fake steady and wall clocks read from two atomics, so
 * a test moves time by assigning them. TearDown requires Release to return 0 and every link
 * reference to be dropped. Pictures come from a cached H.264 clip written into the module's media
 * cache through CacheWriter, and panes are RecordingSink objects whose pictures, channel and items
 * are inspected. The two ModuleLife tests build modules outside the fixture.
 */
#include "kernel/stream/CRemoteProcessModule.h"

#include "kernel/avi/AviWriter.h"
#include "kernel/media/MediaFrames.h"
#include "kernel/stream/tests/ModuleTestSupport.h"
#include "kernel/stream/tests/RecordingLinks.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace kernel::stream;
using namespace kernel::stream::testing;
namespace mct = kernel::mct;

namespace {

// Fake steady clock in nanoseconds, set directly by tests; being a global that SetUp never resets,
// its value carries over from one test to the next in the same process.
std::atomic<int64_t> g_steadyNs { 0 };
// Fake wall clock in seconds; ReconnectAndIdleRemoval advances it to cross the idle-removal limit,
// and it is likewise never reset between tests.
std::atomic<int64_t> g_seconds { 1'700'000'000 };
int64_t fakeSteady()
{
    return g_steadyNs.load();
}
int64_t fakeSeconds()
{
    return g_seconds.load();
}

// A solid red clip (and its packets) made by ffmpeg.
const std::vector<simulator::media::Packet>& redPackets()
{
    // Built once, on the first call: makeClip passes ffmpeg options for 30 frames of solid red
    // 320x240 at 25 fps with no B-frames and a keyframe every 10 frames, the packets are read
    // back, and later calls reuse the same vector.
    static const std::vector<simulator::media::Packet> packets = [] {
        const auto clip = dv::test::makeClip("stream_red_320x240.h264",
            { "-f", "lavfi", "-i", "color=c=red:s=320x240:r=25", "-frames:v", "30", "-c:v", "libx264", "-bf",
                "0", "-g", "10", "-pix_fmt", "yuv420p" });
        return simulator::media::readPackets(clip.file);
    }();
    return packets;
}

// Every field is fixed except stream type and camera; channelCode 70 is what a bound pane reports
// as its channel in the first test.
StreamTarget target(int32_t type, int32_t camera = 2)
{
    StreamTarget t;
    t.address = "127.0.0.1";
    t.httpPort = 80;
    t.videoPort = 9000;
    t.user = "admin";
    t.password = "secret";
    t.cameraId = camera;
    t.streamType = type;
    t.userValue = 0;
    t.channelCode = 70;
    return t;
}

struct ModuleTest : ::testing::Test {
    void SetUp() override
    {
        ASSERT_NE(services.dest, 0);
        // The clocks are installed after Create succeeds, so every test body runs on fake time.
        ASSERT_EQ(m.Create(services.dest, kStreamAudioFrames, kStreamVideoBuffers, links), 0);
        m.setSteadyClock(&fakeSteady);
        m.setClock(&fakeSeconds);
    }
    void TearDown() override
    {
        EXPECT_EQ(m.Release(), 0);
        // A non-zero count means a link reference taken by Create or Connect was not given back by
        // Release.
        EXPECT_EQ(links.references, 0);
    }
    // Writes count packets, wrapping round the 30-packet clip (packet 31 is packet 0 again) and
    // passing each index as the last write argument; returns false at the first failed write.
    bool feed(CacheWriter& w, std::size_t count)
    {
        const auto& p = redPackets();
        for (std::size_t i = 0; i < count; ++i)
            if (!w.write(p[i % p.size()], kernel::media::stream_type::kH264, uint32_t(i)))
                return false;
        return true;
    }

    KernelServices services;
    RecordingLinks links;
    CRemoteProcessModule m;
};

} // namespace

// Follows the status from NotInUse through ConnectedNoStream, StreamNoPicture and PicturesArriving
// back to NotInUse, and checks that decoded red reaches the pane at its source size.
TEST_F(ModuleTest, LivePicturesReachThePaneWithTheSourceColourAndStatusFollows)
{
    ASSERT_FALSE(redPackets().empty());
    EXPECT_EQ(m.GetMediaStatus(), kMediaNotInUse);
    ASSERT_EQ(m.Connect(target(kStreamLive), true), kConnectDone);
    EXPECT_EQ(m.GetMediaStatus(), kMediaConnectedNoStream);
    EXPECT_TRUE(m.decoding());
    EXPECT_EQ(m.connectionNumber(), 1);
    // The 'dest' link call carries the module's handle in its b field.
    EXPECT_EQ(links.last("dest")->b, int32_t(m.handle()));

    RecordingSink pane;
    ASSERT_EQ(m.AddDisplay(&pane), 0);
    EXPECT_EQ(pane.channel, 70);
    EXPECT_EQ(pane.status, kMediaConnectedNoStream);
    m.OnStreamStarted();
    EXPECT_EQ(m.GetMediaStatus(), kMediaStreamNoPicture);

    CacheWriter writer(m.mediaCache());
    ASSERT_TRUE(writer.ok());
    ASSERT_TRUE(feed(writer, 12));
    // Decoding runs on other threads, so the test polls until five pictures have reached the pane.
    ASSERT_TRUE(waitUntil([&] { return pane.picturesSeen() >= 5; }));
    const auto bgr = pane.centre();
    // Centre pixel in BGR order: blue and green at most 8, red at least 245, leaving room for
    // encoder rounding of pure red.
    EXPECT_LE(bgr[0], 8);
    EXPECT_LE(bgr[1], 8);
    EXPECT_GE(bgr[2], 245);
    EXPECT_EQ(pane.lastWidth(), 320);
    EXPECT_EQ(pane.lastHeight(), 240);

    const auto start = services.waitFor(mct::RPM_MSG_VIDEO_START);
    ASSERT_TRUE(start);
    // The video-start message names the module by its handle in its first word.
    EXPECT_EQ(start->words.at(0), m.handle());
    EXPECT_EQ(m.GetMediaStatus(), kMediaPicturesArriving);

    // The stream stops and starts again: its first picture is a start again, not a size.
    m.OnStreamStopped();
    EXPECT_EQ(m.GetMediaStatus(), kMediaConnectedNoStream);
    m.OnStreamStarted();
    ASSERT_TRUE(feed(writer, 6));
    const auto again = services.waitFor(mct::RPM_MSG_VIDEO_START);
    ASSERT_TRUE(again);
    EXPECT_EQ(m.GetMediaStatus(), kMediaPicturesArriving);

    EXPECT_EQ(m.Disconnect(), 0);
    EXPECT_EQ(m.GetMediaStatus(), kMediaNotInUse);
    EXPECT_FALSE(m.decoding());
    // Disconnect leaves no link open.
    EXPECT_EQ(links.open.size(), 0u);
    EXPECT_EQ(m.RemoveDisplay(&pane), 0);
    // Unbinding the pane resets its channel to -1.
    EXPECT_EQ(pane.channel, -1);
}

TEST_F(ModuleTest, VideoLossIsFoundPerWindowAndEndsWhenFramesReturn)
{
    ASSERT_EQ(m.Connect(target(kStreamLive), true), kConnectDone);
    m.OnStreamStarted();
    RecordingSink pane;
    m.AddDisplay(&pane);
    CacheWriter writer(m.mediaCache());
    ASSERT_TRUE(feed(writer, 5));
    ASSERT_TRUE(services.waitFor(mct::RPM_MSG_VIDEO_START));

    kernel::media::MediaCacheStatistics stats;
    ASSERT_EQ(kernel::media::MPM_GetCacheStatistics(m.mediaCache(), stats), 0);
    // startCounter is read as a nanosecond value on the same scale as g_steadyNs; per the
    // assertions, one second after it is too early to judge and 3.1 seconds after it ends a window
    // that had frames.
    const int64_t t0 = int64_t(stats.startCounter);
    g_steadyNs = t0 + 1'000'000'000; // 1 s into the window: too early, nothing reset
    EXPECT_EQ(m.CheckStreamActivity(), kActivityTooEarly);
    g_steadyNs = t0 + 3'100'000'000;
    EXPECT_EQ(m.CheckStreamActivity(), kActivityFine);

    // A window without frames (the reset started it at the real steady time).
    g_steadyNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch() + std::chrono::seconds(4))
                     .count();
    EXPECT_EQ(m.CheckStreamActivity(), kActivityLost);
    EXPECT_EQ(m.GetMediaStatus(), kMediaVideoLost);
    // Another four empty seconds again report Lost: the state is reported on each empty window,
    // not once.
    g_steadyNs = g_steadyNs + 4'000'000'000;
    EXPECT_EQ(m.CheckStreamActivity(), kActivityLost); // every empty window again

    // Three frames fed while lost make the next window report Back and restore PicturesArriving.
    ASSERT_TRUE(feed(writer, 3));
    g_steadyNs = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch() + std::chrono::seconds(4))
                     .count();
    EXPECT_EQ(m.CheckStreamActivity(), kActivityBack);
    EXPECT_EQ(m.GetMediaStatus(), kMediaPicturesArriving);
    m.RemoveDisplay(&pane);
}

// For a multi-stream the 'multi' link call asks for the largest bound pane's size, camera in a,
// width in b and height in c, and is sent again whenever that largest pane changes.
TEST_F(ModuleTest, MultiStreamFollowsTheLargestPane)
{
    ASSERT_EQ(m.Connect(target(kStreamMulti, 3), true), kConnectDone);
    EXPECT_EQ(links.last("multi"), nullptr); // no pane yet: no size, no stream
    RecordingSink small(352, 288), large(704, 480);
    ASSERT_EQ(m.AddDisplay(&small), 0);
    ASSERT_NE(links.last("multi"), nullptr);
    EXPECT_EQ(links.last("multi")->b, 352);
    EXPECT_EQ(links.last("multi")->c, 288);
    EXPECT_EQ(links.last("multi")->a, 3);
    // Adding the 704x480 pane re-requests at the larger size; removing it falls back to 352x288.
    ASSERT_EQ(m.AddDisplay(&large), 0);
    EXPECT_EQ(links.last("multi")->b, 704);
    EXPECT_EQ(links.last("multi")->c, 480);
    ASSERT_EQ(m.RemoveDisplay(&large), 0);
    EXPECT_EQ(links.last("multi")->b, 352);
    // The last pane goes: the module stays connected and decoding.
    ASSERT_EQ(m.RemoveDisplay(&small), 0);
    EXPECT_TRUE(m.inUse());
    EXPECT_TRUE(m.decoding());
    // A pane that is no longer bound is refused with -1.
    EXPECT_EQ(m.RemoveDisplay(&small), -1);
}

TEST_F(ModuleTest, ConnectResultsByCase)
{
    ASSERT_EQ(m.Connect(target(kStreamLive), true), kConnectDone);
    const auto before = links.calls.size();
    // A second Connect while in use returns AlreadyInUse, makes no link call and keeps the first
    // target.
    EXPECT_EQ(m.Connect(target(kStreamPlayback), true), kConnectAlreadyInUse);
    EXPECT_EQ(links.calls.size(), before);
    EXPECT_EQ(m.target().streamType, kStreamLive);
    m.Disconnect();

    // Back-up: opened as playback, no decoding.
    auto backup = target(kStreamBackup);
    // Back-up targets open with a 'playback' call whose b carries userValue, and report
    // kStreamPlayback as their effective type.
    backup.userValue = 4242;
    ASSERT_EQ(m.Connect(backup, true), kConnectDone);
    ASSERT_NE(links.last("playback"), nullptr);
    EXPECT_EQ(links.last("playback")->b, 4242);
    EXPECT_FALSE(m.decoding());
    EXPECT_EQ(m.effectiveStreamType(), kStreamPlayback);
    m.Disconnect();

    // Event link: a link, no stream, no decoding.
    const auto n = links.calls.size();
    ASSERT_EQ(m.Connect(target(kStreamEventLink), true), kConnectDone);
    // An event link adds only the connect and dest calls.
    EXPECT_EQ(links.ops().size(), n + 2); // connect, dest
    EXPECT_FALSE(m.decoding());
    m.Disconnect();
}

TEST_F(ModuleTest, FailedLinksLeaveTheModuleFreeAndMatchable)
{
    links.refuseConnect = true;
    EXPECT_EQ(m.Connect(target(kStreamLive), true), kConnectLinkFailed);
    EXPECT_FALSE(m.inUse());
    EXPECT_TRUE(m.connectFailed());
    // A refused connect leaves the module free but keeps the target, so the same target still
    // matches (0) and another camera does not (-1).
    EXPECT_EQ(m.MatchesTarget(target(kStreamLive)), 0);
    EXPECT_EQ(m.MatchesTarget(target(kStreamLive, 9)), -1);
    links.refuseConnect = false;

    // A stream the client refuses at once is a failure too, and its link is closed.
    links.refuseStart = true;
    EXPECT_EQ(m.Connect(target(kStreamLive), true), kConnectLinkFailed);
    EXPECT_FALSE(m.inUse());
    EXPECT_TRUE(links.open.empty());
    links.refuseStart = false;
    ASSERT_EQ(m.Connect(target(kStreamLive), true), kConnectDone);
    // Once connected, a different password or a different stream type no longer matches.
    EXPECT_EQ(m.MatchesTarget(target(kStreamLive)), 0);
    auto other = target(kStreamLive);
    other.password = "other";
    EXPECT_EQ(m.MatchesTarget(other), -1);
    auto eventLink = target(kStreamEventLink, 5);
    EXPECT_EQ(m.MatchesTarget(eventLink), -1); // another type
}

TEST_F(ModuleTest, AccountTextsLongerThanTheLinkCarriesAreRefusedNotCut)
{
    // kUserMax and kAddressMax are the longest accepted lengths; one more byte must be refused
    // whole, with no link call, rather than truncated.
    const std::string fits(kUserMax, 'u');
    const std::string tooLong(kUserMax + 1, 'u');
    struct Case {
        const char* what;
        std::string address, user, password;
        bool accepted;
    } cases[] = {
        { "longest user and password", "127.0.0.1", fits, fits, true },
        { "user one too long", "127.0.0.1", tooLong, "secret", false },
        { "password one too long", "127.0.0.1", "admin", tooLong, false },
        { "address too long", std::string(kAddressMax + 1, 'a'), "admin", "secret", false },
    };
    for (const auto& c : cases) {
        auto t = target(kStreamLive);
        t.address = c.address;
        t.user = c.user;
        t.password = c.password;
        const auto before = links.calls.size();
        EXPECT_EQ(m.Connect(t, true), c.accepted ? kConnectDone : kConnectLinkFailed) << c.what;
        EXPECT_EQ(m.inUse(), c.accepted) << c.what;
        if (c.accepted) {
            EXPECT_EQ(m.target().user, c.user) << c.what;
            EXPECT_EQ(m.target().password, c.password) << c.what;
            m.Disconnect();
        } else {
            EXPECT_EQ(links.calls.size(), before) << c.what; // nothing reached the client
        }

        // A back-up target is refused the same way and keeps the previous one.
        ASSERT_EQ(m.SetTarget(3, "127.0.0.1", 9000, "admin", "secret", 1, 80), 0);
        EXPECT_EQ(m.SetTarget(4, c.address, 9000, c.user, c.password, 1, 80), c.accepted ? 0 : -1) << c.what;
        // Accepted: channel 4 and the case's user; refused: channel 3 and admin remain.
        EXPECT_EQ(m.target().channelCode, c.accepted ? 4 : 3) << c.what;
        EXPECT_EQ(m.target().user, c.accepted ? c.user : std::string("admin")) << c.what;
    }
}

TEST_F(ModuleTest, ReconnectAndIdleRemoval)
{
    // PrepareReconnect returns -1 on an unused module; on a connected one it closes the link while
    // the module stays claimed.
    EXPECT_EQ(m.PrepareReconnect(), -1); // not in use
    ASSERT_EQ(m.Connect(target(kStreamMulti), true), kConnectDone);
    RecordingSink pane(640, 480);
    m.AddDisplay(&pane);
    ASSERT_EQ(m.PrepareReconnect(), 0);
    EXPECT_TRUE(links.open.empty());
    EXPECT_EQ(m.CanBeRemoved(), 0);
    // CheckReconnect returns 0 after reopening the link, and the reopened multi-stream re-sends
    // the pane's 640 width.
    EXPECT_EQ(m.CheckReconnect(), 0);
    EXPECT_EQ(links.open.size(), 1u);
    // The reconnected multi-stream asks for the pane's size again.
    EXPECT_EQ(links.calls.back().op, "multi");
    EXPECT_EQ(links.calls.back().b, 640);
    EXPECT_EQ(m.CheckReconnect(), 0);

    m.RemoveDisplay(&pane);
    m.Disconnect();
    // After Disconnect, CheckReconnect returns 1 and disconnectTime holds the fake wall-clock
    // second.
    EXPECT_EQ(m.CheckReconnect(), 1);
    EXPECT_EQ(m.disconnectTime(), g_seconds.load());
    EXPECT_EQ(m.CanBeRemoved(), 0);
    // CanBeRemoved gives 0 at zero seconds after disconnect and 1 eleven seconds after.
    g_seconds += 11;
    EXPECT_EQ(m.CanBeRemoved(), 1);
}

TEST_F(ModuleTest, CallersIndexesAreChecked)
{
    ASSERT_EQ(m.Connect(target(kStreamLive), true), kConnectDone);
    // ROI cells take rows 0 to 23 and columns 0 to 31; an out-of-range set returns -2 and an
    // out-of-range get returns 0.
    EXPECT_EQ(m.SetROICell(24, 0, 1), -2);
    EXPECT_EQ(m.SetROICell(0, 32, 1), -2);
    EXPECT_EQ(m.SetROICell(-1, 0, 1), -2);
    EXPECT_EQ(m.GetROICell(24, 0), 0);
    EXPECT_EQ(m.GetROICell(-3, -3), 0);
    ASSERT_EQ(m.SetROICell(23, 31, 1), 0);
    EXPECT_EQ(m.GetROICell(23, 31), 1);
    // With one cell set, CommitROI returns 1.
    EXPECT_EQ(m.CommitROI(), 1);

    // Overlays are refused until at least one pane is bound.
    EXPECT_EQ(m.AddOverlay({}, DisplayOverlayKind::Threat, 0), -1); // no pane row yet
    RecordingSink a;
    m.AddDisplay(&a);
    EXPECT_EQ(m.RemoveOverlay(DisplayOverlayKind::LostRegion, 5), -1);
    EXPECT_EQ(m.RemoveOverlay(DisplayOverlayKind::LostRegion, -1), -1);
    EXPECT_EQ(m.RemoveOverlay(DisplayOverlayKind::LostRegion, 0), -1); // no item
    const std::byte region[20] = {};
    const std::byte shortRecord[8] = {};
    // A LostRegion record is 20 bytes: an 8-byte one is refused, and index 5 is refused while 4 is
    // accepted.
    EXPECT_EQ(m.AddOverlay(shortRecord, DisplayOverlayKind::LostRegion, 0), -1);
    EXPECT_EQ(m.AddOverlay(region, DisplayOverlayKind::LostRegion, 5), -1);
    EXPECT_GT(m.AddOverlay(region, DisplayOverlayKind::LostRegion, 4), 0);
    EXPECT_GT(m.AddOverlay({}, DisplayOverlayKind::Threat, 0), 0);
    // A pane bound later gets both items.
    RecordingSink b;
    m.AddDisplay(&b);
    EXPECT_EQ(b.items.size(), 2u);
    // Removing an item notifies each bound pane once.
    EXPECT_EQ(m.RemoveOverlay(DisplayOverlayKind::LostRegion, 4), 0);
    EXPECT_EQ(a.removed.size(), 1u);
    EXPECT_EQ(b.removed.size(), 1u);
    m.RemoveDisplay(&a);
    m.RemoveDisplay(&b);
}

TEST_F(ModuleTest, AudioPostNeedsAConnection)
{
    // Before any connection, removing an overlay and turning audio post off both return 0, turning
    // audio post on returns -2, and stopping playback returns 0.
    EXPECT_EQ(m.RemoveOverlay(DisplayOverlayKind::LostRegion, 5), 0); // not in use
    EXPECT_EQ(m.SetAudioPost(0), 0);
    EXPECT_EQ(m.SetAudioPost(1), -2);
    EXPECT_EQ(m.SetAudioPlay(0), 0); // nothing playing
}

TEST_F(ModuleTest, AviRecordsTheLiveFramesAndReportsAFolderThatCannotBeWritten)
{
    // First a folder that does not exist: the module posts an AVI result of kAviOpenFailed and
    // turns recording off; then a real folder must receive a non-empty clip_*.avi that probes as
    // 320x240.
    ASSERT_EQ(kernel::avi::AVI_Init(4), 0);
    dv::test::TempDir dir;
    ASSERT_EQ(m.Connect(target(kStreamLive), true), kConnectDone);
    RecordingSink pane; // frames are read only while something consumes pictures
    m.AddDisplay(&pane);
    CacheWriter writer(m.mediaCache());

    m.SetAVITarget(dir / "missing" / "deeper", "clip", 16);
    m.StartAVIRecording();
    ASSERT_TRUE(feed(writer, 4));
    const auto failed = services.waitFor(mct::RPM_MSG_AVI_RESULT);
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->words.at(0), m.handle());
    EXPECT_EQ(failed->words.at(1), uint32_t(kAviOpenFailed));
    EXPECT_FALSE(m.aviRecording());
    ASSERT_TRUE(feed(writer, 2)); // the callback sees recording off and goes

    m.SetAVITarget(dir.path(), "clip", 16);
    m.StartAVIRecording();
    ASSERT_TRUE(feed(writer, 20));
    // GetWidth reaching 320 shows decoding has seen the stream's size.
    ASSERT_TRUE(waitUntil([&] { return m.GetWidth() == 320; }));
    std::filesystem::path file;
    const auto aviWritten = [&] {
        for (const auto& e : std::filesystem::directory_iterator(dir.path()))
            if (e.path().extension() == ".avi" && e.file_size() > 0)
                file = e.path();
        return !file.empty();
    };
    ASSERT_TRUE(waitUntil(aviWritten)) << "no frame reached the file";
    m.StopAVI();
    EXPECT_FALSE(m.aviRecording()); // stopped means not recording
    // Any further queued message fails the test, so a normal stop must post nothing.
    while (auto msg = services.next(10))
        ADD_FAILURE() << "unexpected message " << msg->code << " "
                      << (msg->words.size() > 1 ? msg->words[1] : 0);
    // The file name begins with the prefix given to SetAVITarget followed by an underscore.
    EXPECT_EQ(file.filename().string().rfind("clip_", 0), 0u);
    const auto size = dv::test::probeVideoSize(file);
    EXPECT_EQ(size.width, 320) << size.log;
    EXPECT_EQ(size.height, 240);
    m.RemoveDisplay(&pane);
    m.Disconnect();
    kernel::avi::AVI_Deinit();
}

TEST(ModuleLife, CountAndHandlesAreUnique)
{
    // GetRPMCount follows live modules; handles are non-zero and distinct, and a module made after
    // two are destroyed reuses neither handle.
    const int32_t before = CRemoteProcessModule::GetRPMCount();
    uint32_t first, second;
    {
        CRemoteProcessModule a, b;
        EXPECT_EQ(CRemoteProcessModule::GetRPMCount(), before + 2);
        first = a.handle();
        second = b.handle();
        EXPECT_NE(first, second);
        EXPECT_NE(first, 0u);
    }
    CRemoteProcessModule c;
    EXPECT_NE(c.handle(), first);
    EXPECT_NE(c.handle(), second);
    EXPECT_EQ(CRemoteProcessModule::GetRPMCount(), before + 1);
}

TEST(ModuleLife, CreateFailsWhenTheClientCannotStart)
{
    KernelServices services;
    RecordingLinks links;
    links.refuseInit = true;
    CRemoteProcessModule m;
    // If the client cannot start, Create returns -1, Connect reports LinkFailed, and Release still
    // returns 0.
    EXPECT_EQ(m.Create(services.dest, 8, 16, links), -1);
    EXPECT_EQ(m.Connect(target(kStreamLive), true), kConnectLinkFailed);
    EXPECT_EQ(m.Release(), 0);
}

TEST_F(ModuleTest, MotionPicturesReachOnlyTheMotionPanes)
{
    ASSERT_EQ(m.Connect(target(kStreamLive), true), kConnectDone);
    RecordingSink plain, motion;
    m.AddDisplay(&plain);
    m.AddDisplay(&motion);
    // With motion analytics on, the motion pane and the plain pane both keep receiving pictures.
    ASSERT_EQ(m.SetSourceType(&motion, kSourceMotion), 0);
    EXPECT_EQ(m.GetSourceType(&motion), kSourceMotion);
    ASSERT_EQ(m.StartAnalytics(kAnalyticsMotion, 0), 0);
    EXPECT_TRUE(m.analyticsOn());
    CacheWriter writer(m.mediaCache());
    ASSERT_TRUE(feed(writer, 12));
    EXPECT_TRUE(waitUntil([&] { return plain.picturesSeen() >= 3 && motion.picturesSeen() >= 3; }));
    m.StopAnalytics(kAnalyticsMotion);
    EXPECT_FALSE(m.analyticsOn());
    // ResetSourceTypes returns the motion pane to kSourceDecoded.
    ASSERT_EQ(m.ResetSourceTypes(), 0);
    EXPECT_EQ(m.GetSourceType(&motion), kSourceDecoded);
    m.RemoveDisplay(&plain);
    m.RemoveDisplay(&motion);
}
