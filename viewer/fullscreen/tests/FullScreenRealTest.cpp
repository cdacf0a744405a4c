// A full-screen window against the real kernel control (loaded from the build) and an
// in-process simulated recorder: its panes show their cameras' colours, and a camera that
// stops sending shows "Video Loss" on its pane alone until its video returns.
#include "viewer/fullscreen/tests/FullScreenTestSupport.h"

#include "common/lang/LangText.h"
#include "drumvane_nb/Drumvane.h"
#include "tests/support/BuiltKernel.h"
#include "tests/support/PictureColour.h"
#include "tests/support/ProcessRunner.h"
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/recorder/Recorder.h"
#include "viewer/live/DrumvaneLiveKernel.h"

#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

namespace viewer::fullscreen::test {
namespace {

constexpr int kWait_ms = 120000; // the first run encodes the clips

// Compares the mean colour of the pane's grabbed picture with the simulator's colour for the
// camera. Cameras count from 1, so pane 0 should show camera 1.
bool Shows(platform::tessaline::Tessaline& video, int camera)
{
    const auto c = simulator::media::channelColour(camera);
    return dv::test::NearColour(dv::test::MeanColour(video.grab().toImage()), c.r, c.g, c.b);
}

class FullScreenRealTest : public FullScreenFixture { };

TEST_F(FullScreenRealTest, PanesShowTheirCamerasAndAPausedCameraLosesVideo)
{
    // The simulated recorder serves two H.264 cameras of 176 × 120 under the login that recorder 1
    // uses below. It caches its encoded clips in the build tree.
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
    viewer::live::DrumvaneLiveKernel live(*control);
    // The kernel control is driven by calls to OnTimer, so a Qt timer makes those calls at the
    // control library's period.
    QTimer pump;
    QObject::connect(&pump, &QTimer::timeout, [&] { control->OnTimer(); });
    pump.start(drumvane_nb::kControlTimerMs);

    // Recorder 1 points at the simulator, and channel IDs 1 and 2 tie its channels to the
    // simulator's two cameras.
    auto& kdt = Module_DB_Access::KDTList()[0];
    kdt.sKDT_IP = rec.address();
    kdt.iKDT_VideoPort = rec.port();
    kdt.sKDT_UserName = "viewer";
    kdt.sKDT_Password = "sim-secret";
    kdt.sKDT_DeviceType = "KDT";
    kdt.iKDT_Maxchannel = 2;
    for (size_t c = 0; c < 2; ++c) {
        kdt.sSub_CH_IP[c] = "camera";
        kdt.iSub_ChannelID[c] = static_cast<int16_t>(c + 1);
        kdt.sSub_CH_Name[c] = "cam" + std::to_string(c + 1);
    }
    // The fixture's windows reach the real kernel through this pointer. It must be cleared before
    // `live` goes out of scope.
    realKernel = &live;
    Module_DB_Access::FullScreenList()[1].iSplit = 4;
    auto& w = open(1);
    w.show();
    w.OSDOnOff(-1, true);
    ASSERT_TRUE(QTest::qWaitFor([&] { return Shows(w.Video(0), 1) && Shows(w.Video(1), 2); }, kWait_ms));
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return w.Video(1).sOsdString() == "NVR # 1 Video : 2 [ cam2 ] "; }, kWait_ms));

    simulator::recorder::Faults paused;
    paused.pausedCameras = 1U << 1; // camera 2
    rec.setFaults(paused);
    const QString loss = Module_PublicFunction::GetLangText(114);
    // Pausing camera 2 turns only pane 1 to the loss text.
    ASSERT_TRUE(QTest::qWaitFor([&] { return w.Video(1).sOsdString() == loss; }, kWait_ms));
    EXPECT_NE(w.Video(0).sOsdString(), loss);

    rec.setFaults({});
    EXPECT_TRUE(QTest::qWaitFor([&] { return w.Video(1).sOsdString() != loss; }, kWait_ms));
    EXPECT_EQ(w.Video(1).sOsdString(), QString("NVR # 1 Video : 2 [ cam2 ] ")); // the caption comes back

    w.Unload();
    // Unloading closes the window's connections, which the recorder sees as its session count
    // falling to zero.
    EXPECT_TRUE(QTest::qWaitFor([&] { return rec.stats().sessions == 0; }, kWait_ms)) << rec.stats().sessions;
    host.ReleaseWindowObjects();
    realKernel = nullptr;
}

} // namespace
} // namespace viewer::fullscreen::test
