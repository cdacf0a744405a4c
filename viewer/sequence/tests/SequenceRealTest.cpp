// SEQ ALL against the real kernel control and the recorder simulator: ten cameras in pages of
// four with a dwell of 5 show cameras 1-4, 5-8, 9-10 and 1-4 again, each page in its cameras'
// own colours. The simulator's live log shows that every step's streams start only after the
// streams of the page before were stopped. The 999 ms tick is driven by hand.
#include "viewer/sequence/SequencePanel.h"

#include "common/views/ViewGlobals.h"
#include "drumvane_nb/Drumvane.h"
#include "tests/support/BuiltKernel.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PictureColour.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/media/MediaSource.h"
#include "viewer/live/DrumvaneLiveKernel.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/live/tests/SimulatorSupport.h"
#include "viewer/sequence/tests/SeqPage.h"

#include <QCoreApplication>
#include <QLineEdit>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace {

using simulator::devicehttp::waitUntil;

// kCameras sets the simulator's channel count, the recorder's channel count and the palette size
// for the colour match.
constexpr int kCameras = 10;
constexpr int kStartWait_ms = 120000; // the first run encodes the clips
constexpr int kVideoWait_ms = 60000;
constexpr int kStepTicks = 200; // ticks a step may wait for the kernel's removals

// One start or stop from the simulator's live log, with the simulator's own time in ms.
struct LiveEvent {
    int camera = 0;
    bool start = false;
    long long ms = 0;
};

// The simulator's "live recorder N camera C start|stop T" lines, in order.
std::vector<LiveEvent> ReadLiveLog(const std::filesystem::path& log)
{
    // The whole file is read from the start on every call. Any line that does not parse as the
    // seven words with the fixed words in place is skipped, so other output in the same log is
    // ignored.
    std::vector<LiveEvent> out;
    std::ifstream in(log);
    for (std::string line; std::getline(in, line);) {
        std::istringstream words(line);
        std::string w1, w2, w4, what;
        int recorder = 0;
        LiveEvent e;
        if (words >> w1 >> w2 >> recorder >> w4 >> e.camera >> what >> e.ms && w1 == "live"
            && w2 == "recorder" && w4 == "camera" && (what == "start" || what == "stop")) {
            e.start = what == "start";
            out.push_back(e);
        }
    }
    return out;
}

// Cameras streaming after the events of the log.
std::set<int> Streaming(const std::vector<LiveEvent>& log)
{
    // Each camera gets starts minus stops, and only cameras with a positive balance count as
    // streaming.
    std::map<int, int> open;
    for (const auto& e : log)
        open[e.camera] += e.start ? 1 : -1;
    std::set<int> out;
    for (const auto& [camera, n] : open)
        if (n > 0)
            out.insert(camera);
    return out;
}

} // namespace

TEST(SequenceReal, SeqAllPagesOfFourStepAfterThePreviousStreamsStopped)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    Module_DB_Access::ResetViewGlobals();
    dv::test::TempDir dir;
    {
        // The scope closes the stream so the password file is flushed before the simulator is
        // started.
        std::ofstream pw(dir / "pw");
        pw << "sim-secret\n";
    }
    const auto simLog = dir / "sim.log";
    dv::test::ChildProcess sim;
    // The unique colours let each pane's picture be mapped back to its camera. The live log feeds
    // ReadLiveLog, and the simulator's output goes to simLog.
    ASSERT_TRUE(
        sim.start({ dv::test::binaryDir() + "/bin/recorder-sim", "--channels", std::to_string(kCameras),
                      "--size", "176x120", "--fps", "10", "--user", "viewer", "--password-file",
                      (dir / "pw").string(), "--unique-colours", "--live-log", "--media-cache",
                      dv::test::binaryDir() + "/media-cache/simulator" },
            simLog));
    std::vector<viewer::live::test::SimRecorder> recorders;
    // Waits for one recorder to come up and collects its address and ports from the simulator's
    // log.
    ASSERT_TRUE(viewer::live::test::WaitForRecorders(simLog, sim, 1, recorders, kStartWait_ms));

    std::string error;
    auto control = dv::test::CreateBuiltKernelControl(error);
    ASSERT_NE(control, nullptr) << error;
    viewer::live::DrumvaneLiveKernel kernel(*control);
    for (int c = 0; c < kCameras; ++c)
        viewer::live::test::AddChannel(c, "cam" + std::to_string(c + 1));
    // The first recorder's record points every sub-channel at the simulator's single address and
    // uses the simulator's user and the password written above.
    auto& kdt = Module_DB_Access::KDTList()[0];
    kdt.sKDT_IP = recorders[0].address;
    for (int c = 0; c < kCameras; ++c)
        kdt.sSub_CH_IP[static_cast<size_t>(c)] = recorders[0].address;
    kdt.iKDT_Maxchannel = kCameras;
    kdt.iKDT_HttpPort = recorders[0].http;
    kdt.iKDT_VideoPort = recorders[0].transfer;
    kdt.sKDT_UserName = "viewer";
    kdt.sKDT_Password = "sim-secret";

    {
        // This inner scope destroys the grid, panel and timer before the control is reset and the
        // simulator stopped.
        viewer::live::LiveGrid grid;
        grid.resize(800, 600);
        grid.setKernel(&kernel);
        grid.setPrivilege([](int, int, int) { return true; });
        auto page = viewer::sequence::test::SeqPage();
        viewer::sequence::SequencePanel panel(*page, grid);
        viewer::live::LiveGridPorts ports;
        ports.sequences = &panel;
        grid.setPorts(ports);
        grid.show();

        QTimer tick;
        // The kernel control's own timer work runs from a QTimer at kControlTimerMs.
        QObject::connect(&tick, &QTimer::timeout, [&] { control->OnTimer(); });
        tick.start(drumvane_nb::kControlTimerMs);

        grid.Forminitial();
        int32_t start = 0;
        grid.ChangeSplitMode(0, true, start, 16);
        panel.Enter();

        const auto shows = [&](const std::vector<int>& cameras) {
            for (size_t p = 0; p < 4; ++p) {
                // Cameras are 1-based and channels 0-based. Panes beyond the page must hold
                // kNoChannel.
                const int32_t want = p < cameras.size() ? cameras[p] - 1 : viewer::live::kNoChannel;
                if (grid.connectState().MainPaneChannel(static_cast<int>(p)) != want)
                    return false;
            }
            return true;
        };
        // Every camera of the page streams alone and its pane shows the camera's own colour.
        const auto settled = [&](const std::vector<int>& cameras) {
            // The log's camera numbers are compared as the 1-based camera numbers. Streaming must
            // equal exactly the page's cameras, so a leftover stream from the old page fails the
            // check.
            if (Streaming(ReadLiveLog(simLog)) != std::set<int>(cameras.begin(), cameras.end()))
                return false;
            for (size_t p = 0; p < cameras.size(); ++p) {
                const int pane = static_cast<int>(p);
                if (!grid.connectState().MainPaneConnected(pane)
                    || grid.Video(pane).currentPicture().isNull())
                    return false;
                const QColor c = dv::test::MeanColour(grid.Video(pane).grab().toImage());
                const simulator::media::Rgb mean { static_cast<uint8_t>(c.red()),
                    static_cast<uint8_t>(c.green()), static_cast<uint8_t>(c.blue()) };
                // The mean colour of the grabbed pane is matched to the nearest of the kCameras
                // unique colours, whose 0-based index must be the pane's camera.
                if (simulator::media::nearestUniqueColour(mean, kCameras) != cameras[p] - 1)
                    return false;
            }
            return true;
        };

        // The four-video size is chosen before the sequence starts, so the first page is cameras
        // 1-4.
        page->findChild<QRadioButton*>("optSEQViewCH_1")->setChecked(true);
        panel.optSEQViewCH_Click(1);
        const std::vector<int> first { 1, 2, 3, 4 };
        ASSERT_TRUE(shows(first));
        ASSERT_TRUE(waitUntil([&] { return settled(first); }, kVideoWait_ms))
            << "streaming " << Streaming(ReadLiveLog(simLog)).size();

        page->findChild<QLineEdit*>("txtSEQ")->setText("5");
        panel.cmdSEQ_Click();
        ASSERT_TRUE(panel.running());
        panel.timer().stop(); // the test is the clock: each call below is one 999 ms tick

        const std::vector<std::vector<int>> pages { { 5, 6, 7, 8 }, { 9, 10 }, { 1, 2, 3, 4 } };
        std::vector<int> previous = first;
        for (const auto& next : pages) {
            SCOPED_TRACE("page from camera " + std::to_string(next.front()));
            // The log's length before this step marks where its events begin.
            const size_t mark = ReadLiveLog(simLog).size();
            // The five countdown ticks of the dwell must leave the old page on screen.
            for (int i = 0; i < 5; ++i) {
                panel.timeSEQ_Timer();
                ASSERT_TRUE(shows(previous)) << "stepped on tick " << i + 1 << " of a dwell of 5";
            }
            int waited = 0;
            // Each further tick that does not step waits 50 ms. This is bounded by kStepTicks, so
            // a step that never comes fails instead of hanging.
            while (!shows(next) && waited < kStepTicks) {
                panel.timeSEQ_Timer();
                if (!shows(next)) {
                    ++waited;
                    waitUntil([] { return false; }, 50); // the kernel removes in its own time
                }
            }
            ASSERT_TRUE(shows(next)) << "no step after " << waited << " ticks of waiting";
            ASSERT_TRUE(waitUntil([&] { return settled(next); }, kVideoWait_ms))
                << "streaming " << Streaming(ReadLiveLog(simLog)).size();

            // Since the mark: the old page's cameras stopped, the new page's started, and no
            // start came before the last stop.
            const auto log = ReadLiveLog(simLog);
            std::set<int> stopped, started;
            size_t lastStop = 0, firstStart = log.size();
            // Only the events since the mark are scanned. firstStart stays at log.size() if no
            // start was seen, which the next assertion rejects.
            for (size_t i = mark; i < log.size(); ++i) {
                if (log[i].start) {
                    started.insert(log[i].camera);
                    firstStart = std::min(firstStart, i);
                } else {
                    stopped.insert(log[i].camera);
                    lastStop = i;
                }
            }
            EXPECT_EQ(stopped, std::set<int>(previous.begin(), previous.end()));
            EXPECT_EQ(started, std::set<int>(next.begin(), next.end()));
            ASSERT_LT(firstStart, log.size());
            EXPECT_LT(lastStop, firstStart);
            // The simulator's timestamps must agree with the log order.
            EXPECT_LE(log[lastStop].ms, log[firstStart].ms);
            previous = next;
        }
        panel.timer().start(); // running again, so the button stops it
        panel.cmdSEQ_Click();
        EXPECT_FALSE(panel.running());

        // Shutdown order: stop the control's tick, disconnect every pane, detach the kernel, then
        // give the control 20 more timer passes after the disconnects.
        tick.stop();
        grid.DisconnectAll();
        grid.setKernel(nullptr);
        for (int i = 0; i < 20; ++i)
            control->OnTimer();
    }
    // The control is reset after the grid scope has closed, and the simulator is stopped last.
    control.reset();
    sim.stop();
    Module_DB_Access::ResetGlobals();
}
