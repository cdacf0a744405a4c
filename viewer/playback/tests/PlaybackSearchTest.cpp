// Search, calendar, bars and event strip against the simulated recorder's archive.
#include "viewer/playback/PlaybackSession.h"

#include "tools/simulator/devicehttp/ArchiveHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/media/MediaSource.h"

#include "platform/quillon/Quillon.h"
#include "platform/zephyrix/Zephyrix.h"

#include "common/time/LocalZone.h"

#include "tests/support/TempDir.h"

#include <QGuiApplication>
#include <QImage>

#include <gtest/gtest.h>

namespace viewer::playback {
namespace {

using simulator::archive::Archive;
using simulator::devicehttp::waitUntil;

constexpr int64_t kNow = 1'780'000'000; // 2026-05-28 20:26:40 UTC

struct Messages final : PlaybackMessages {
    void showText(int n) override { shown.push_back(n); }
    std::vector<int> shown;
};

// Brand-1 pictures come from the kernel, which this test does not load: a stand-in writes
// the file the kernel would write and reports it the way the control host routes it.
struct FakeKernel final : EventPictureKernel {
    int32_t GetEventPictureToFile(int32_t id, const std::string&, int32_t, const std::string&,
        const std::string&, int32_t channel, int64_t time, const std::string& folder, const std::string& name,
        int32_t) override
    {
        const std::string path = folder + "/" + name + ".bmp";
        const bool ok = archive->recorded(channel, time);
        if (ok) {
            const auto c = simulator::media::channelColour(channel);
            QImage image(8, 8, QImage::Format_RGB888);
            image.fill(QColor(c.r, c.g, c.b));
            image.save(QString::fromStdString(path), "BMP");
        }
        pending.push_back({ id, path, ok ? 1 : 2 });
        return 0;
    }
    struct Result {
        int32_t id;
        std::string path;
        int32_t result;
    };
    std::shared_ptr<Archive> archive;
    std::vector<Result> pending;
};

QGuiApplication& guiApp()
{
    static int argc = 1;
    static char name[] = "dv-test";
    static char* argv[] = { name, nullptr };
    static QGuiApplication app(argc, argv);
    return app;
}

class PlaybackSearchTest : public ::testing::TestWithParam<std::string> {
protected:
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("TZ", "UTC", 1);
        common::time::RefreshZone();
        guiApp();
        archive = std::make_shared<Archive>(Archive::makeDefault(2, kNow));
        simulator::devicehttp::installArchiveHandlers(device.state(), archive);
        ASSERT_TRUE(device.start());
        kernel.archive = archive;
        clock.setWall(common::time::Clock::WallTime {} + std::chrono::seconds(kNow));
        auto& r = recorders[0];
        r.sKDT_IP = "127.0.0.1";
        r.iKDT_HttpPort = device.httpPort();
        r.sKDT_UserName = "admin";
        r.sKDT_Password = "admin";
        r.sKDT_DeviceType = GetParam();
        r.iKDT_Maxchannel = 2;
        r.sSub_CH_IP[0] = r.sSub_CH_IP[1] = "127.0.0.1";
        r.bKDT_Reachable = true;
        quillon.setTimeout(2);
    }

    void makeSession()
    {
        SessionDeps deps { EngineDeps { quillon, zephyrix, &kernel, clock, recorders,
                               (pictures / "EventSnapshot").string(), {} },
            &messages, {}, {}, 6 };
        session = std::make_unique<PlaybackSession>(deps);
    }

    // Runs the engine until the query is over, handing kernel results back as they come.
    bool runQuery()
    {
        return waitUntil([&] {
            for (const auto& r : kernel.pending)
                session->engine().onKernelPictureResult(r.id, r.path, r.result, 0);
            kernel.pending.clear();
            return session->state().bSearchReady;
        });
    }

    void chooseTwoChannels()
    {
        session->chooseRecorder(0);
        if (GetParam() != "KDT") {
            ASSERT_TRUE(
                waitUntil([&] { return zephyrix.sessionCount() > 0 && device.loggedInSessions() > 0; }));
        }
        session->toggleChannel(0);
        session->toggleChannel(1);
        ASSERT_TRUE(session->searchEnabled());
    }

    bool anyRecorded(int64_t begin, int64_t end)
    {
        return archive->segmentText(1, begin, end, 1) == "1" || archive->segmentText(2, begin, end, 1) == "1";
    }

    std::vector<std::string> requestsSeen()
    {
        std::vector<std::string> out;
        for (const auto& r : device.state().received())
            out.push_back(
                (r.xmlCommand.isEmpty() ? r.target + " " + r.body : r.xmlCommand.left(16)).toStdString());
        return out;
    }

    dv::test::TempDir pictures;
    std::shared_ptr<Archive> archive;
    simulator::devicehttp::SimulatedDevice device;
    FakeKernel kernel;
    common::time::FakeClock clock;
    Module_DB_Access::KDTArray recorders {};
    platform::quillon::Quillon quillon;
    platform::zephyrix::Zephyrix zephyrix;
    Messages messages;
    std::unique_ptr<PlaybackSession> session;
};

TEST_P(PlaybackSearchTest, SearchMarksTheArchiveAndTheStripShowsTheHoursPictures)
{
    makeSession();
    chooseTwoChannels();
    session->search();
    ASSERT_TRUE(runQuery());
    EXPECT_TRUE(session->searchEnabled());
    const PlaybackState& s = session->state();

    for (int d = 1; d <= 31; ++d) {
        const int64_t start = LocalToUtc(2026, 5, d);
        EXPECT_EQ(DayRecorded(s.MonthSeg, 2026, 5, d), anyRecorded(start, start + 86400)) << "day " << d;
    }
    const auto hours = RecordedHours(s.DaySeg, 2026, 5, 28);
    for (int h = 0; h < 24; ++h) {
        const int64_t start = LocalToUtc(2026, 5, 28, h);
        EXPECT_EQ(hours[static_cast<size_t>(h)], anyRecorded(start, start + 3600)) << "hour " << h;
    }
    const int64_t hourBegin = LocalToUtc(2026, 5, 28, 20);
    EXPECT_EQ(s.HourSeg.lBeginTime, hourBegin);
    for (size_t slot = 0; slot < 2; ++slot)
        EXPECT_EQ(s.HourSeg.sSegData[slot],
            archive->segmentText(static_cast<int>(slot) + 1, hourBegin, hourBegin + 3600, 360));

    // Hour 19: the strip fills with that hour's events, in rising time, each in its channel's colour.
    session->clickHour(19);
    ASSERT_TRUE(runQuery());
    const auto events = archive->events({ 1, 2 }, LocalToUtc(2026, 5, 28, 19), false, 6);
    ASSERT_EQ(s.EventList.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(s.EventList[k].lEventTime, events[k].time);
        EXPECT_EQ(s.EventList[k].iCH, events[k].channel - 1);
        const QImage picture(QString::fromStdString(s.EventList[k].sPicFile));
        ASSERT_FALSE(picture.isNull()) << k;
        const auto c = simulator::media::channelColour(events[k].channel);
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        EXPECT_NEAR(centre.red(), c.r, 40);
        EXPECT_NEAR(centre.green(), c.g, 40);
        EXPECT_NEAR(centre.blue(), c.b, 40);
    }
    EXPECT_TRUE(session->searchEnabled());

    const auto seen = requestsSeen();
    auto saw = [&](const std::string& what) {
        return std::any_of(seen.begin(), seen.end(),
            [&](const std::string& s) { return s.find(what) != std::string::npos; });
    };
    if (GetParam() == "KDT") {
        EXPECT_TRUE(saw("/command.cgi cmd=11"));
        EXPECT_TRUE(saw("/system/searchpb.cgi?camera=1"));
        EXPECT_TRUE(saw("/command.cgi cmd=12"));
        EXPECT_TRUE(saw("/system/searcheventpb.cgi?camera=1,2"));
    } else {
        for (const char* id : { "\"20481\"", "\"20486\"", "\"28680\"", "\"28675\"", "\"16389\"" })
            EXPECT_TRUE(saw(id)) << id;
    }
}

TEST_P(PlaybackSearchTest, AStalledSegmentReplyLeavesSearchUsableAfterTheWatchdog)
{
    makeSession();
    chooseTwoChannels();
    simulator::archive::ArchiveFaults f;
    f.stallSegments = true;
    archive->setFaults(f);
    session->search();
    EXPECT_FALSE(session->searchEnabled());
    // The segment request goes out and is never answered.
    ASSERT_TRUE(waitUntil([&] {
        const auto seen = requestsSeen();
        return std::any_of(seen.begin(), seen.end(), [](const std::string& s) {
            return s.find("cmd=12") != std::string::npos || s.find("28675") != std::string::npos;
        });
    }));
    clock.advance(std::chrono::milliseconds(quillon.Timeout() * 1000 + kWatchdogMarginMs));
    ASSERT_TRUE(runQuery());
    EXPECT_TRUE(session->searchEnabled());
}

TEST_P(PlaybackSearchTest, NoPlaybackResourceShowsText194AndAnOfflineRecorderText357)
{
    simulator::archive::ArchiveFaults f;
    f.refuseGroups = true;
    archive->setFaults(f);
    makeSession();
    chooseTwoChannels();
    session->search();
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), kTextNoGroup);
    EXPECT_TRUE(session->searchEnabled());

    recorders[1] = recorders[0];
    recorders[1].bKDT_Reachable = false;
    session->chooseRecorder(1);
    EXPECT_EQ(messages.shown.back(), kTextOffline);
    EXPECT_EQ(session->state().iNVRIndex, -1);
}

INSTANTIATE_TEST_SUITE_P(Families, PlaybackSearchTest, ::testing::Values("KDT856", "KDT"),
    [](const auto& info) { return info.param == "KDT" ? std::string("BrandOne") : std::string("Xml"); });

} // namespace
} // namespace viewer::playback
