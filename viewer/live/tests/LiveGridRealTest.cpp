// The grid against the real kernel control and the recorder simulator: four channels
// laid out in split 4 are connected by the connect loop, and each pane, read back as
// painted, shows its camera's colour.
#include "viewer/live/DrumvaneLiveKernel.h"
#include "viewer/live/LiveGrid.h"

#include "drumvane_nb/ControlFactory.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/media/MediaSource.h"
#include "viewer/live/tests/LiveTestSupport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLibrary>
#include <QThread>
#include <QTimer>

#include <gtest/gtest.h>

#include <fstream>
#include <regex>

using namespace viewer::live;

namespace {

constexpr int kChannels = 4;
// Bounds of the waits below; the test never relies on timing beyond them.
constexpr int kStartWait_ms = 120000; // the first run encodes the clips
constexpr int kVideoWait_ms = 60000;

struct SimPorts {
    int transfer = 0;
    int http = 0;
};

bool WaitForPorts(const std::filesystem::path& log, dv::test::ChildProcess& child, SimPorts& ports)
{
    const std::regex line(R"(recorder 1 address 127\.0\.0\.1 transfer-port (\d+) http-port (\d+))");
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < kStartWait_ms && child.running()) {
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::smatch m;
        if (std::regex_search(text, m, line)) {
            ports.transfer = std::stoi(m[1]);
            ports.http = std::stoi(m[2]);
            return true;
        }
        QThread::msleep(50);
    }
    return false;
}

// The mean colour of the picture's pixels that are not near black (the moving bar and
// the keep-ratio bars are black).
QColor MeanColour(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 60)
                continue;
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    if (n == 0)
        return QColor(0, 0, 0);
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

bool Near(QColor a, simulator::media::Rgb b)
{
    constexpr int kTolerance = 48; // colour conversion of H.264 4:2:0
    return std::abs(a.red() - b.r) <= kTolerance && std::abs(a.green() - b.g) <= kTolerance
        && std::abs(a.blue() - b.b) <= kTolerance;
}

TEST(LiveGridReal, PanesShowTheirCamerasColours)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    dv::test::TempDir dir;
    {
        std::ofstream pw(dir / "pw");
        pw << "sim-secret\n";
    }
    dv::test::ChildProcess sim;
    ASSERT_TRUE(
        sim.start({ dv::test::binaryDir() + "/bin/recorder-sim", "--channels", std::to_string(kChannels),
                      "--fps", "15", "--user", "viewer", "--password-file", (dir / "pw").string(),
                      "--media-cache", dv::test::binaryDir() + "/media-cache/simulator" },
            dir / "sim.log"));
    SimPorts ports;
    ASSERT_TRUE(WaitForPorts(dir / "sim.log", sim, ports));

    QLibrary library(QString::fromStdString(dv::test::binaryDir() + "/bin/libdrumvane_nb.so"));
    ASSERT_TRUE(library.load()) << library.errorString().toStdString();
    using GetClassObject = int32_t (*)(const char*, drumvane_nb::ClassFactory**);
    auto get = reinterpret_cast<GetClassObject>(library.resolve("DllGetClassObject"));
    ASSERT_NE(get, nullptr);
    drumvane_nb::ClassFactory* factory = nullptr;
    ASSERT_EQ(get(drumvane_nb::kDrumvaneClassId, &factory), drumvane_nb::kSOk);
    auto control = factory->CreateControl();
    ASSERT_NE(control, nullptr);
    DrumvaneLiveKernel kernel(*control);

    for (int c = 0; c < kChannels; ++c) {
        viewer::live::test::AddChannel(c, "cam");
        auto& kdt = Module_DB_Access::KDTList()[0];
        kdt.iKDT_Maxchannel = kChannels;
        kdt.iKDT_HttpPort = ports.http;
        kdt.iKDT_VideoPort = ports.transfer;
        kdt.sKDT_UserName = "viewer";
        kdt.sKDT_Password = "sim-secret";
    }
    {
        LiveGrid grid;
        grid.resize(704, 600);
        grid.setKernel(&kernel);
        grid.setPrivilege([](int, int, int) { return true; });
        grid.show();
        grid.Forminitial();
        int32_t start = 0;
        grid.ChangeSplitMode(0, true, start, 4);

        QTimer tick;
        QObject::connect(&tick, &QTimer::timeout, [&] { control->OnTimer(); });
        tick.start(drumvane_nb::kControlTimerMs);

        std::array<bool, kChannels> seen {};
        QElapsedTimer t;
        t.start();
        while (
            t.elapsed() < kVideoWait_ms && !std::all_of(seen.begin(), seen.end(), [](bool b) { return b; })) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
            for (int p = 0; p < kChannels; ++p) {
                auto& video = grid.Video(p);
                if (seen[static_cast<size_t>(p)] || video.currentPicture().isNull())
                    continue;
                const QColor painted = MeanColour(video.grab().toImage());
                seen[static_cast<size_t>(p)] = Near(painted, simulator::media::channelColour(p + 1));
            }
        }
        for (int p = 0; p < kChannels; ++p) {
            EXPECT_TRUE(seen[static_cast<size_t>(p)])
                << "pane " << p << " painted "
                << MeanColour(grid.Video(p).grab().toImage()).name().toStdString();
            EXPECT_TRUE(grid.connectState().MainPaneConnected(p)) << p;
        }
        tick.stop();
        grid.DisconnectAll();
        grid.setKernel(nullptr);
        for (int i = 0; i < 20; ++i)
            control->OnTimer();
    }
    control.reset();
    sim.stop();
    Module_DB_Access::ResetGlobals();
}

} // namespace
