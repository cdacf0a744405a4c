// The window against the real kernel control (loaded from the build) and an in-process
// recorder of the simulator: maps seeded in the database open with their caption and
// icons, navigation, a camera click opens its frame with the camera's colour and the
// connect lines, a second click ends the recorder's session; closing releases everything.
#include "viewer/emap/Form_EMap.h"
#include "viewer/emap/VideoFrame.h"

#include "common/db/Globals.h"
#include "common/db/tests/DbFixture.h"
#include "common/lang/LangText.h"
#include "drumvane_nb/Drumvane.h"
#include "platform/tessaline/Tessaline.h"
#include "tests/support/BuiltKernel.h"
#include "tests/support/PictureColour.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/recorder/Recorder.h"
#include "viewer/live/DrumvaneLiveKernel.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTest>

namespace viewer::emap {
namespace {

constexpr int kWait_ms = 120000; // bound only; the first run encodes the clips

bool WaitUntil(const std::function<bool()>& done, int bound_ms = kWait_ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < bound_ms && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

using dv::test::MeanColour;

bool Near(QColor a, simulator::media::Rgb b)
{
    return dv::test::NearColour(a, b.r, b.g, b.b);
}

class FormEMap : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        dbtest::DbFixture::SetUp();
        auto c = open(db());
        c.execute("INSERT INTO EMapGroup VALUES (0, 0, 'MainMap', '', 0, 0, 0, 0, 0, 0, 4, '')");
        c.execute("INSERT INTO EMapGroup VALUES (1, 1, 'Hall', 'MainMap', 0.5, 0.5, 0, 0, 0, 0, 4, '')");
        c.execute(
            "INSERT INTO EMapGroup VALUES (1, 2, 'Yard', 'MainMap', 0, 0, 0, 0, 0, 0, 4, 'missing.jpg')");
        c.execute("INSERT INTO EMapIcon VALUES (1, 1, 'MainMap', 0.2, 0.2, NULL, NULL, 4)");
        c.execute("INSERT INTO EMapIcon VALUES (1, 2, 'Hall', 0, 0, NULL, NULL, 4)");
    }

    EMapContext context(viewer::live::LiveKernel* kernel, int16_t group)
    {
        EMapContext c;
        c.clock = &clock;
        c.kernel = [kernel] { return kernel; };
        c.events = &listeners;
        c.appFolder = folder().parent_path();
        c.database = db();
        c.databaseKey = dbtest::kKey;
        c.loginGroup = group;
        c.systemLog = [this](const QString& t) { logged.push_back(t); };
        c.monitor = QRect(0, 0, 1280, 800);
        c.closed = [this] { ++closedCount; };
        return c;
    }

    common::time::FakeClock clock;
    viewer::device::ControlEventListeners listeners;
    std::vector<QString> logged;
    int closedCount = 0;
};

// No kernel needed: the shell, caption and navigation.
TEST_F(FormEMap, OpensOnTheTopMapAndNavigates)
{
    Form_EMap w(context(nullptr, 0));
    EXPECT_EQ(w.objectName(), "form_EMap");
    EXPECT_EQ(logged, (std::vector<QString> { "Open E-Map Monitor" }));
    EXPECT_EQ(listeners.size(), 1u);
    w.show();
    w.Timer150_Timer();
    using Module_PublicFunction::GetLangText;
    EXPECT_EQ(w.caption(), GetLangText(706) + ":" + GetLangText(437));
    ASSERT_EQ(w.state().groupRecords.size(), 2u);
    // Hall at its stored place, Yard placed by the cursor.
    EXPECT_EQ(w.state().nodes.groups[1].dMapX, 0.5);
    EXPECT_GT(w.state().nodes.groups[2].dMapX, 0);
    QTest::mouseDClick(&w, Qt::LeftButton, {}, w.groupIconRect(0).center());
    w.Timer150_Timer();
    EXPECT_EQ(w.state().currentGroup, 1);
    EXPECT_EQ(w.caption(), GetLangText(706) + ": Hall ");
    EXPECT_FALSE(w.smallMapRect().isNull());
    QTest::mouseClick(&w, Qt::LeftButton, {}, w.homeRect().center());
    w.Timer150_Timer();
    EXPECT_EQ(w.state().currentGroup, 0);
    // Yard's picture is missing: it falls back, and the window draws without it.
    w.state().currentGroup = 2;
    w.state().groupChanged = true;
    w.Timer150_Timer();
    EXPECT_FALSE(w.grab().isNull());
    w.close();
    EXPECT_EQ(closedCount, 1);
    EXPECT_EQ(listeners.size(), 0u);
}

// Hostile rows: a self-parented map, a camera on no map alerted while a leaf is shown, a
// Null coordinate, a missing picture. The window keeps running and logs each once.
TEST_F(FormEMap, HostileDataNeitherCrashesNorFloodsTheLog)
{
    auto c = open(db());
    c.execute("INSERT INTO EMapGroup VALUES (1, 3, 'Self', 'Self', 0, 0, 0, 0, 0, 0, 4, '')");
    c.execute("INSERT INTO EMapGroup VALUES (1, 4, 'NullX', 'MainMap', NULL, 0, 0, 0, 0, 0, 4, '')");
    c.execute("INSERT INTO EMapIcon VALUES (1, 5, 'Nowhere', 0, 0, NULL, NULL, 4)");
    Module_DB_Access::GroupList()[0].Live_all = 1;
    Form_EMap w(context(nullptr, 0));
    w.show();
    w.state().currentGroup = 2; // Yard: a leaf with a missing picture
    w.state().groupChanged = true;
    w.Timer150_Timer();
    const auto logSize = [&] {
        uintmax_t n = 0;
        const auto logs = folder().parent_path() / "log";
        if (std::filesystem::exists(logs))
            for (const auto& f : std::filesystem::recursive_directory_iterator(logs))
                if (f.is_regular_file())
                    n += f.file_size();
        return n;
    };
    const auto before = logSize();
    w.intake().AnalyticsAlarm(4, 1, 1'700'000'000); // recorder 1, channel 5: on no map
    for (int i = 0; i < 100; ++i) {
        clock.advance(std::chrono::milliseconds(150));
        w.Timer150_Timer();
    }
    EXPECT_EQ(logSize(), before);
    EXPECT_TRUE(w.state().nodes.cameras.back().bAlert);
    EXPECT_FALSE(w.grab().isNull());
    // The self-parented map is on no map; the Null row was skipped.
    EXPECT_EQ(w.state().nodes.groups.size(), 4u);
    EXPECT_EQ(w.state().nodes.groups[3].iParentIndex, -1);
}

TEST_F(FormEMap, NotifyEventThroughTheHostOpensTheFrameAndTheFakeClockClosesIt)
{
    Module_DB_Access::GroupList()[0].Live_all = 1;
    Form_EMap w(context(nullptr, 0));
    w.show();
    w.Timer150_Timer();
    viewer::device::CurrentEventRec ev;
    ev.iServer = 0;
    ev.iChannel = 0;
    ev.iEventType = 1;
    ev.lTime = 1'700'000'000;
    listeners.each([&](viewer::device::ControlEventListener& l) { l.NotifyEvent(ev); });
    w.Timer150_Timer();
    ASSERT_NE(w.frame(0), nullptr);
    EXPECT_TRUE(w.frame(0)->isVisible());
    EXPECT_FALSE(w.frame(0)->eventPicture().pixmap().isNull());
    // Refused by the missing kernel: the text shows at once.
    EXPECT_EQ(w.frame(0)->video().sOsdString(), Module_PublicFunction::GetLangText(516));
    clock.advance(std::chrono::milliseconds(10'000));
    w.Timer150_Timer();
    EXPECT_TRUE(w.frame(0)->isVisible());
    clock.advance(std::chrono::milliseconds(150));
    w.Timer150_Timer();
    w.Timer150_Timer();
    EXPECT_FALSE(w.frame(0)->isVisible());
    // A channel outside 1-64 reaches no camera.
    ev.iChannel = 64;
    listeners.each([&](viewer::device::ControlEventListener& l) { l.NotifyEvent(ev); });
    EXPECT_EQ(w.state().nodes.cameras[0].lEventTime, 1'700'000'000);
}

TEST_F(FormEMap, CameraClickStreamsItsLiveColourAndCloseEndsTheSession)
{
    simulator::recorder::Options o;
    o.user = "viewer";
    o.password = "sim-secret";
    o.channels.assign(
        2, simulator::recorder::ChannelOptions { simulator::media::VideoCodec::H264, 176, 120, 10 });
    o.mediaCache = dv::test::binaryDir() + "/media-cache/simulator";
    simulator::recorder::Recorder rec(o);
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;

    auto control = dv::test::CreateBuiltKernelControl(error);
    ASSERT_NE(control, nullptr) << error;
    viewer::live::DrumvaneLiveKernel kernel(*control);
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] { control->OnTimer(); });
    pump.start(drumvane_nb::kControlTimerMs);

    auto& kdt = Module_DB_Access::KDTList()[0];
    kdt.sKDT_IP = rec.address();
    kdt.iKDT_VideoPort = rec.port();
    kdt.sKDT_UserName = "viewer";
    kdt.sKDT_Password = "sim-secret";
    kdt.sKDT_DeviceType = "KDT";
    kdt.iSub_ChannelID[0] = 1;
    kdt.sSub_CH_Name[0] = "Gate";
    Module_DB_Access::GroupList()[1].Live_all = 1;

    {
        Form_EMap w(context(&kernel, 1));
        w.show();
        w.Timer150_Timer();
        QTest::mouseClick(&w, Qt::LeftButton, {}, w.cameraIconRect(0).center());
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, &w, &Form_EMap::Timer150_Timer);
        tick.start(150);
        ASSERT_TRUE(WaitUntil([&] { return w.frame(0) && w.frame(0)->isVisible(); }));
        auto& video = w.frame(0)->video();
        EXPECT_TRUE(WaitUntil([&] {
            return Near(MeanColour(video.grab().toImage()), simulator::media::channelColour(1));
        })) << MeanColour(video.grab().toImage()).name().toStdString();
        EXPECT_EQ(rec.stats().sessions > 0, true);
        // The L-lines reach the frame's top-left corner, right of the icon.
        const auto& node = w.state().nodes.cameras[0];
        EXPECT_EQ(node.dLinkX, w.state().cameraRecords[0].frame.left);
        EXPECT_EQ(node.dLinkY, w.state().cameraRecords[0].frame.top);
        QTest::mouseClick(&w, Qt::LeftButton, {}, w.cameraIconRect(0).center());
        EXPECT_TRUE(WaitUntil([&] { return rec.stats().sessions == 0; })) << rec.stats().sessions;
        EXPECT_FALSE(w.frame(0)->isVisible());
        // Open again, then close the window: every connection goes.
        QTest::mouseClick(&w, Qt::LeftButton, {}, w.cameraIconRect(0).center());
        ASSERT_TRUE(WaitUntil([&] { return rec.stats().sessions > 0; }));
        w.close();
        EXPECT_TRUE(WaitUntil([&] { return rec.stats().sessions == 0; })) << rec.stats().sessions;
    }
    {
        // A group without the live right: refused, nothing opens at the recorder.
        const auto opened = rec.stats().sessionsOpened;
        Form_EMap w(context(&kernel, 2));
        w.show();
        w.Timer150_Timer();
        QTest::mouseClick(&w, Qt::LeftButton, {}, w.cameraIconRect(0).center());
        w.Timer150_Timer();
        ASSERT_NE(w.frame(0), nullptr);
        EXPECT_EQ(w.frame(0)->video().sOsdString(), Module_PublicFunction::GetLangText(139));
        EXPECT_EQ(w.frame(0)->video().sOsdString(), "Unauthorised");
        EXPECT_EQ(rec.stats().sessionsOpened, opened);
    }
    control->Shutdown();
}

} // namespace
} // namespace viewer::emap
