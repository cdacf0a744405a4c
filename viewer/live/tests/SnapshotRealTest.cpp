// Snapshots end to end: a pane of the grid shows a simulated camera through the real kernel
// control; the snapshot icon asks for three pictures, the kernel writes BMPs a second apart
// and reports them, the viewer fills with the last one, pages, and saves JPEGs that Pillow
// reads with the camera's colour and the green on-screen text. A failing encoder keeps the
// BMPs, and a second series of the same second is the one shown.
#include "common/jpeg/JpegFile.h"
#include "viewer/live/DrumvaneLiveKernel.h"
#include "viewer/live/Form_Snapshot.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/PaneToolDevices.h"
#include "viewer/live/PaneToolsService.h"
#include "viewer/live/SnapshotSession.h"

#include "common/login/MessageBoxSink.h"
#include "common/time/Clock.h"
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/Drumvane.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/PictureFile.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/media/MediaSource.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/live/tests/SimulatorSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QLibrary>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>

using namespace viewer::live;
namespace fs = std::filesystem;

namespace {

// The start bound of 120000 ms covers only the simulator printing its recorder line; every later
// WaitUntil on the grid or the viewer gets 60000 ms.
constexpr int kStartWait_ms = 120000;
constexpr int kWait_ms = 60000;

// The control's events the test needs: each snapshot result, with when it came.
class Events : public drumvane_nb::_DDrumvaneEvents {
public:
    // onSnapshot hands each result to whatever viewer exists at that moment, while times stamps
    // every result, even one arriving with no handler, so the count and spacing checks see all of
    // them.
    std::function<void(int32_t, int32_t, std::string)> onSnapshot;
    std::vector<std::chrono::steady_clock::time_point> times;
    // The arrival is stamped before the handler runs, and the path is passed on as an owned
    // std::string rather than the incoming view.
    void OnGetSnapshot(int32_t id, int32_t index, std::string_view path) override
    {
        times.push_back(std::chrono::steady_clock::now());
        if (onSnapshot)
            onSnapshot(id, index, std::string(path));
    }
};

class Answers : public common::login::MessageBoxSink {
public:
    int32_t answer = common::login::kAnswerYes;
    std::vector<QString> texts;
    int32_t Show(QWidget*, const QString& text, const QString&, int32_t) override
    {
        texts.push_back(text);
        return answer;
    }
};

// Fails every encode with an error text; used for the second series so that its save keeps the
// BMP.
class FailingEncoder : public JpegEncoder {
public:
    bool Encode(const QImage&, const fs::path&, std::string& error) override
    {
        error = "forced failure";
        return false;
    }
};

// Pumps the Qt event loop in slices of up to 20 ms, because timer ticks and kernel results reach
// this thread only through it; the final done() decides, so a condition met during the last slice
// still counts.
bool WaitUntil(const std::function<bool()>& done, int bound_ms)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < bound_ms && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

// Runs the whole path against a live simulator process and the control library loaded at run time,
// so it needs both built under binaryDir() and can take minutes before the first bound runs out.
TEST(SnapshotReal, ThreePicturesSavedAsJpegWithGreenText)
{
    // Clears the shared Module_DB_Access lists before and again after the test, so entries from
    // other tests cannot occupy index 0.
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    dv::test::TempDir dir;
    {
        // The password file must exist before the simulator starts because --password-file names
        // it, and the recorder record below carries the same account and password so the login
        // matches.
        std::ofstream pw(dir / "pw");
        pw << "sim-secret\n";
    }
    dv::test::ChildProcess sim;
    // One recorder with two 352x240 channels at 10 fps; its output goes to sim.log, the file
    // WaitForRecorders polls.
    ASSERT_TRUE(sim.start(
        { dv::test::binaryDir() + "/bin/recorder-sim", "--recorders", "1", "--channels", "2", "--size",
            "352x240", "--fps", "10", "--user", "viewer", "--password-file", (dir / "pw").string(),
            "--media-cache", dv::test::binaryDir() + "/media-cache/simulator" },
        dir / "sim.log"));
    std::vector<test::SimRecorder> recorders;
    // The recorder's address and ports are known only once its line appears in the log.
    ASSERT_TRUE(test::WaitForRecorders(dir / "sim.log", sim, 1, recorders, kStartWait_ms));

    // The control is obtained the COM way: the library's exported DllGetClassObject hands out a
    // class factory for kDrumvaneClassId, and kSOk marks success.
    QLibrary library(QString::fromStdString(dv::test::binaryDir() + "/bin/libdrumvane_nb.so"));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using GetClassObject = int32_t (*)(const char*, drumvane_nb::ClassFactory**);
    auto get = reinterpret_cast<GetClassObject>(library.resolve("DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    drumvane_nb::ClassFactory* factory = nullptr;
    ASSERT_EQ(get(drumvane_nb::kDrumvaneClassId, &factory), drumvane_nb::kSOk);
    auto control = factory->CreateControl();
    ASSERT_NE(control, nullptr);
    Events events;
    control->SetEventSink(&events);
    // The event sink is attached before the kernel makes any request, so no snapshot result is
    // missed.
    DrumvaneLiveKernel kernel(*control);

    // Channel 0 named Door and recorder index 0 named Lobby are what later produce the window
    // title "NVR :1[ Lobby ] / CH:1[ Door ]".
    test::AddChannel(0, "Door");
    auto& kdt = Module_DB_Access::KDTList()[0];
    kdt.sKDT_Name = "Lobby";
    kdt.sKDT_IP = recorders[0].address;
    kdt.sSub_CH_IP[0] = recorders[0].address;
    // Two channels, matching the simulator's --channels 2.
    kdt.iKDT_Maxchannel = 2;
    kdt.iKDT_HttpPort = recorders[0].http;
    kdt.iKDT_VideoPort = recorders[0].transfer;
    kdt.sKDT_UserName = "viewer";
    kdt.sKDT_Password = "sim-secret";

    {
        // The grid and everything wired to it live in this block, so they are destroyed before the
        // control is detached and reset below.
        LiveGrid grid;
        grid.resize(800, 600);
        grid.setKernel(&kernel);
        grid.setPrivilege([](int, int, int) { return true; });
        grid.show();
        grid.Forminitial();
        common::time::FakeClock clock; // both series below are named in the same second
        SnapshotSession session(clock, dir.path());
        PaneToolDevices devices;
        PaneToolsService tools(grid, devices, session);
        LiveGridPorts ports;
        ports.paneTools = &tools;
        grid.setPorts(ports);
        // snapCount is captured by reference in both lambdas, so setting it to 1 later changes
        // both the next request and the next viewer's page count.
        int snapCount = 3;
        tools.setSnapCount([&] { return snapCount; });
        Answers answers;
        SnapshotOsdChoice osd;
        FailingEncoder failing;
        // encoder is read each time a viewer is built, so pointing it at the failing encoder
        // affects only viewers created after that.
        JpegEncoder* encoder = nullptr;
        std::unique_ptr<Form_Snapshot> form;
        tools.setSnapshotViewer([&] {
            SnapshotViewerContext c;
            c.session = &session;
            c.snapCount = snapCount;
            c.clock = &clock;
            c.osd = &osd;
            c.messages = &answers;
            c.encoder = encoder;
            form = std::make_unique<Form_Snapshot>(c);
            form->show();
        });
        // Results are forwarded only while a viewer exists; they are still stamped in times either
        // way.
        events.onSnapshot = [&](int32_t id, int32_t index, const std::string& path) {
            if (form)
                form->OnGetSnapshot(id, index, path);
        };
        // The control's OnTimer runs only from this tick, at the period kControlTimerMs.
        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { control->OnTimer(); });
        tick.start(drumvane_nb::kControlTimerMs);

        int32_t none = 0;
        grid.Video_Connect(4, none, 1, "0");
        grid.ComponentLocation(1, 0);
        // Pure blue (0,0,255) is one of the three light colours SnapshotColourAccepted allows; a
        // snapshot request from any other state is refused.
        ASSERT_TRUE(WaitUntil([&] { return grid.stateLight(0) == QColor(0, 0, 255); }, kWait_ms));

        // Three pictures a second apart fill the viewer with the first one.
        grid.pane(0).show();
        // The click builds the viewer at once, which is why form exists and is still loading right
        // after it.
        tools.IconClick(0, IconSnapshot);
        ASSERT_TRUE(form);
        EXPECT_TRUE(form->loading());
        ASSERT_TRUE(WaitUntil([&] { return !form->loading(); }, kWait_ms));
        // Exactly three results, each 500 to 5000 ms after the one before.
        ASSERT_EQ(events.times.size(), 3u);
        for (size_t i = 1; i < events.times.size(); ++i) {
            const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(
                events.times[i] - events.times[i - 1]);
            EXPECT_GE(gap.count(), 500) << i;
            EXPECT_LE(gap.count(), 5000) << i;
        }
        const std::string series = session.requestedName();
        EXPECT_EQ(form->series(), series);
        EXPECT_EQ(form->windowTitle().toStdString(), "Snapshot-NVR :1[ Lobby ] / CH:1[ Door ]");
        // Paging starts on page one of three; an argument of 1 to Cmd_Ctrl_Click steps forward, so
        // two clicks reach 3/3, where the next button is hidden.
        EXPECT_EQ(form->pageText(), "1/3");
        EXPECT_FALSE(form->previousShown());
        form->Cmd_Ctrl_Click(1);
        form->Cmd_Ctrl_Click(1);
        EXPECT_EQ(form->pageText(), "3/3");
        EXPECT_FALSE(form->nextShown());
        // The kernel writes into the session folder's Snapshot subfolder as series_i.bmp, counting
        // i from 1.
        const fs::path folder = dir / "Snapshot";
        for (int i = 1; i <= 3; ++i) {
            const auto bmp = dv::test::openPicture(folder / (series + "_" + std::to_string(i) + ".bmp"));
            ASSERT_TRUE(bmp.ok()) << bmp.error;
            EXPECT_EQ(bmp.format, "BMP");
        }

        // Save: JPEGs with the camera's colour and the green text at the top left; no BMPs.
        form->SaveToJpeg();
        const auto red = simulator::media::channelColour(1);
        for (int i = 1; i <= 3; ++i) {
            const std::string stem = series + "_" + std::to_string(i);
            EXPECT_FALSE(fs::exists(folder / (stem + ".bmp")));
            const auto jpg = dv::test::openPicture(folder / (stem + ".jpg"));
            ASSERT_TRUE(jpg.ok()) << jpg.error;
            EXPECT_EQ(jpg.format, "JPEG");
            EXPECT_EQ(jpg.width, 352);
            // The pixel at (300,200), away from the text corner, must lie within 48 per channel of
            // the simulator's colour for channel 1.
            EXPECT_TRUE(dv::test::near(jpg.pixel(300, 200), { red.r, red.g, red.b }, 48)) << stem;
            // Counts pixels in the 120x60 top-left corner whose green is above 180 and red below
            // 120; more than 20 shows that text was drawn.
            int green = 0;
            for (int y = 0; y < 60; ++y)
                for (int x = 0; x < 120; ++x) {
                    const auto p = jpg.pixel(x, y);
                    green += (p[1] > 180 && p[0] < 120) ? 1 : 0;
                }
            EXPECT_GT(green, 20) << stem;
        }
        // Nothing left to ask about on closing.
        form->close();
        // Saving left nothing unsaved, so closing asked nothing and the session no longer waits
        // for a result.
        EXPECT_TRUE(answers.texts.empty());
        EXPECT_FALSE(session.pending().pending);
        form.reset();

        // Two series in the same second: the kernel renames the second, and it is shown.
        clock.advance(std::chrono::seconds(1));
        snapCount = 1;
        encoder = &failing;
        events.times.clear();
        tools.IconClick(0, IconSnapshot);
        ASSERT_TRUE(WaitUntil([&] { return form && !form->loading(); }, kWait_ms));
        const std::string first = form->series();
        EXPECT_EQ(first, session.requestedName());
        form->close(); // Yes: saved, but the encoder fails and the BMP stays
        // The close asked once, and Yes meant save; the failing encoder then kept the BMP and
        // wrote no JPEG.
        EXPECT_EQ(answers.texts.size(), 1u);
        EXPECT_TRUE(fs::exists(folder / (first + "_1.bmp")));
        EXPECT_FALSE(fs::exists(folder / (first + "_1.jpg")));
        form.reset();
        tools.IconClick(0, IconSnapshot);
        ASSERT_TRUE(WaitUntil([&] { return form && !form->loading(); }, kWait_ms));
        // The kernel renamed the repeated series with "-2", and the viewer follows the kernel's
        // path rather than the session's requested name.
        EXPECT_EQ(form->series(), first + "-2");
        // Answering No discards the series, so its BMP is deleted on close.
        answers.answer = common::login::kAnswerNo;
        form->close();
        EXPECT_EQ(answers.texts.size(), 2u);
        EXPECT_FALSE(fs::exists(folder / (first + "-2_1.bmp")));
        form.reset();
        // The tick stops before the grid goes, so OnTimer is never called during teardown.
        tick.stop();
        grid.DisconnectAll();
    }
    // The sink is detached before the control is released, since events is a local about to go out
    // of scope.
    control->SetEventSink(nullptr);
    control.reset();
    Module_DB_Access::ResetGlobals();
}
