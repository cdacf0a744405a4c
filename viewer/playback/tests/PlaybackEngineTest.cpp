// The query engine's mended behaviour against the simulator: watchdogs, re-arming, wide
// handles, pictures without a protocol session, refused requests, kernel picture matching,
// and the window's own protocol session.
#include "viewer/playback/tests/PlaybackRig.h"

namespace viewer::playback {
namespace {

using namespace test;

// Listener that turns each callback into a short string. Levels, error types and picture ids are
// logged, and a picture only as file or none. "done" marks the query's end.
struct Recorded final : QueryListener {
    void onSegmentDataPlayback(int level, const SlotTexts&, int64_t, int64_t) override
    {
        log.push_back("seg " + std::to_string(level));
    }
    void onErrorPlayback(int32_t type, int32_t, const std::string&) override
    {
        log.push_back("err " + std::to_string(type));
    }
    void onGetEventSnapshot(int16_t id, int16_t, int64_t, int32_t, const std::string& path) override
    {
        log.push_back("pic " + std::to_string(id) + (path.empty() ? " none" : " file"));
    }
    void onOnlineFinished() override { log.push_back("done"); }
    bool finished() const { return std::find(log.begin(), log.end(), "done") != log.end(); }
    std::vector<std::string> log;
};

class PlaybackEngineTest : public ::testing::Test, protected PlaybackRig {
protected:
    // Builds the rig for a device type and a query engine whose serviceUp check reports whether a
    // protocol session is up.
    void start(const std::string& deviceType, std::function<bool(int32_t)> serviceUp = {})
    {
        setUpRig(deviceType);
        EngineDeps deps = engineDeps();
        deps.serviceUp = std::move(serviceUp);
        engine = std::make_unique<QueryEngine>(deps, listener);
    }
    // One hour of 2026-05-28 local time on channels 0 and 1. The other two slots are -1, and play
    // time is the hour's start.
    QueryArgs hourQuery(int mode, int hour, int16_t events = 6) const
    {
        QueryArgs q;
        q.nvr = 0;
        q.mode = mode;
        q.begin = LocalToUtc(2026, 5, 28, hour);
        q.end = q.begin + 3600;
        q.setTime = q.begin;
        q.chans = { 0, 1, -1, -1 };
        q.eventCount = events;
        return q;
    }
    bool run()
    {
        // Kernel pictures are delivered on each poll, because the engine finishes only after its
        // picture requests are answered.
        return waitUntil([&] {
            deliverKernelPictures(*engine);
            return listener.finished();
        });
    }
    Recorded listener;
    std::unique_ptr<QueryEngine> engine;
};

TEST_F(PlaybackEngineTest, ArmingAgainCancelsTheStepInFlight)
{
    start("KDT");
    simulator::archive::ArchiveFaults stall;
    stall.stallSegments = true;
    archive->setFaults(stall);
    // Segment replies are stalled, so the day query hangs after sending command 12.
    ASSERT_EQ(engine->SetPlayback(hourQuery(kDay, 19)), kArmed);
    ASSERT_TRUE(waitUntil([&] { return saw("cmd=12"); }));
    archive->setFaults({});
    // Re-arming with faults cleared must drop the stalled query. None of its level-2 results
    // appear, and "done" comes once and last, after the picture.
    ASSERT_EQ(engine->SetPlayback(hourQuery(kEvents, 19)), kArmed);
    ASSERT_TRUE(run());
    // No level of the first query, one end, and no false "finished" before the pictures.
    EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "done"), 1);
    EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "seg 2"), 0);
    EXPECT_EQ(listener.log.back(), "done");
    EXPECT_EQ(std::count(listener.log.begin(), listener.log.end(), "pic 5 file"), 1);
}

TEST_F(PlaybackEngineTest, RequestHandlesBeyondSixteenBitsStillMatchTheirReplies)
{
    start("KDT");
    // Creating and releasing 66,000 commands pushes new handles past 65,536, beyond 16 bits.
    for (int i = 0; i < 66000; ++i)
        quillon.ReleaseRequest(0, quillon.CreateCommand(0));
    ASSERT_GT(quillon.CreateCommand(0), 65536);
    ASSERT_EQ(engine->SetPlayback(hourQuery(kHour, 19, 2)), kArmed);
    ASSERT_TRUE(run());
    // With two events the hour query gives level 3, both pictures and one end, so replies still
    // match their wide handles.
    EXPECT_EQ(listener.log, (std::vector<std::string> { "seg 3", "pic 0 file", "pic 1 file", "done" }));
}

TEST_F(PlaybackEngineTest, APictureThatNeverComesIsGivenUpAfterItsWatchdog)
{
    start("KDT856", [](int32_t) { return true; });
    // The picture path needs the window's protocol session to the device, logged in, with its id
    // passed as serviceId.
    const int id = zephyrix.Connect(QStringLiteral("127.0.0.1"), device.httpPort(), QStringLiteral("admin"),
        QStringLiteral("admin"), QStringLiteral("Tarvex"), 1);
    ASSERT_GE(id, 0);
    ASSERT_TRUE(waitUntil([&] { return device.loggedInSessions() > 0; }));
    simulator::archive::ArchiveFaults stall;
    stall.stallPictures = true;
    archive->setFaults(stall);
    QueryArgs q = hourQuery(kEvents, 19, 1);
    q.serviceId = id;
    ASSERT_EQ(engine->SetPlayback(q), kArmed);
    ASSERT_TRUE(waitUntil([&] { return saw("SnapshotRequest"); }));
    // Pictures are stalled, and the clock moves by the picture watchdog. The picture is given up
    // as none and the query ends.
    clock.advance(std::chrono::milliseconds(kPictureWatchdogMs));
    ASSERT_TRUE(run());
    EXPECT_EQ(listener.log, (std::vector<std::string> { "pic 0 none", "done" }));
}

TEST_F(PlaybackEngineTest, WithoutItsProtocolSessionAnXmlRecorderIsSearchedWithoutPictures)
{
    start("KDT856", [](int32_t) { return false; });
    QueryArgs q = hourQuery(kHour, 19, 2);
    q.serviceId = 3;
    // With the service reported down, SetPlayback returns kServiceDown but still searches. Each
    // picture comes back as none and no snapshot is ever requested.
    ASSERT_EQ(engine->SetPlayback(q), kServiceDown);
    ASSERT_TRUE(run());
    EXPECT_EQ(listener.log, (std::vector<std::string> { "seg 3", "pic 0 none", "pic 1 none", "done" }));
    EXPECT_FALSE(saw("SnapshotRequest"));
}

TEST_F(PlaybackEngineTest, ARefusedRequestEndsTheQueryWithAnErrorThenFinished)
{
    start("KDT856");
    // Nothing listens on the HTTP port, so the request is refused. The query reports kErrorRefused
    // and then ends.
    recorders[0].iKDT_HttpPort = dv::test::freeLoopbackPort(); // nobody listens
    ASSERT_EQ(engine->SetPlayback(hourQuery(kHour, 19)), kArmed);
    ASSERT_TRUE(run());
    EXPECT_EQ(listener.log, (std::vector<std::string> { "err " + std::to_string(kErrorRefused), "done" }));
}

TEST_F(PlaybackEngineTest, KernelPicturesOfTheSameFileCompleteEachEntryByRequestId)
{
    start("KDT");
    const int64_t t = LocalToUtc(2026, 5, 28, 19) + 600;
    // Two events at the same time share one picture file.
    archive->setEvents({ { 1, t, 8193, 1 }, { 1, t, 1, 2 } }); // two events, one picture file
    ASSERT_EQ(engine->SetPlayback(hourQuery(kEvents, 19)), kArmed);
    ASSERT_TRUE(waitUntil([&] {
        // The kernel names the file in its own spelling.
        for (auto& r : kernel.pending) {
            // Paths are rewritten as the kernel spells them: "a/b/c.jpg" becomes "a\b\.\c.jpg",
            // with "\." before the last part. Each entry must still complete by its request id.
            std::replace(r.path.begin(), r.path.end(), '/', '\\');
            r.path.insert(r.path.rfind('\\'), "\\.");
        }
        deliverKernelPictures(*engine);
        return listener.finished();
    }));
    EXPECT_EQ(listener.log, (std::vector<std::string> { "pic 0 file", "pic 1 file", "done" }));
}

TEST_F(PlaybackEngineTest, TheWindowsOwnSessionIsClosedOnChangeAndAFailedOneCountsAsOffline)
{
    setUpRig("KDT856");
    // Choosing a recorder opens one protocol session, and choosing -1 closes it.
    makeSession();
    session->chooseRecorder(0);
    EXPECT_EQ(zephyrix.sessionCount(), 1);
    EXPECT_GE(session->state().lServiceID, 0);
    session->chooseRecorder(-1);
    EXPECT_EQ(zephyrix.sessionCount(), 0);

    recorders[1] = recorders[0];
    // A copy of the recorder with an address that cannot be reached. Its session fails, both index
    // and service id go back to -1, and the offline text shows.
    recorders[1].sKDT_IP = "no address";
    session->chooseRecorder(1);
    EXPECT_EQ(session->state().iNVRIndex, -1);
    EXPECT_EQ(session->state().lServiceID, -1);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), kTextOffline);
    // Destroying the session leaves no protocol session open.
    session.reset();
    EXPECT_EQ(zephyrix.sessionCount(), 0);
}

TEST_F(PlaybackEngineTest, AChannelWithoutPlaybackRightIsRefusedWithText139)
{
    setUpRig("KDT");
    session = std::make_unique<PlaybackSession>(
        SessionDeps { engineDeps(), &messages, [](int16_t, int16_t ch) { return ch != 1; }, {}, 6 });
    session->chooseRecorder(0);
    session->toggleChannel(1);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), kTextUnauthorised);
    // A refused channel fills no slot, so search stays disabled until an allowed channel takes
    // slot 0.
    EXPECT_EQ(session->state().iCH[0], -1);
    EXPECT_FALSE(session->searchEnabled());
    session->toggleChannel(0);
    EXPECT_EQ(session->state().iCH[0], 0);
    EXPECT_TRUE(session->searchEnabled());
}

} // namespace
} // namespace viewer::playback
