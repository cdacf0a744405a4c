// The viewer's live grid against the real kernel control and the recorder simulator
// program: 16 and 64 panes of D1 (704 x 480) at 25 frames per second, on a real X
// display (run under Xvfb). Per pane it counts the paint events (an event filter, from
// outside the display control), the pictures the kernel handed to the display and those
// a newer picture replaced before painting; and the process CPU over the same window.
// Then the same streams are connected to displays that only let go of each picture (no
// conversion, no painting): the CPU of receiving and decoding alone, and the ratio.
#include "viewer/live/DrumvaneLiveKernel.h"
#include "viewer/live/LiveGrid.h"

#include "common/db/Globals.h"
#include "drumvane_nb/ControlFactory.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/CountingDisplay.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QEventLoop>
#include <QLibrary>
#include <QThread>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using namespace viewer::live;
namespace fs = std::filesystem;

// With 16 channels per recorder, 16 panes need one recorder and 64 panes need four.
constexpr int kChannelsPerRecorder = 16; // well inside a recorder's session limit
constexpr int kGridWidth = 1920;
constexpr int kGridHeight = 1080;
constexpr int kStartWait_ms = 180000; // the first run encodes the clip
constexpr int kVideoWait_ms = 60000; // every pane showing a picture
constexpr int kWarmUp_ms = 3000;
constexpr int kMeasure_ms = 10000;

// Where the build keeps the control and the simulator: the CTest variable, else the
// folder above this program's own (<build>/bench).
std::string buildDir()
{
    // When DV_BINARY_DIR is set, the test support's binaryDir is used instead of the folder found
    // from /proc/self/exe.
    if (std::getenv("DV_BINARY_DIR") != nullptr)
        return dv::test::binaryDir();
    std::error_code ec;
    const auto self = fs::read_symlink("/proc/self/exe", ec);
    // If the link cannot be read, the current directory is used.
    return ec ? std::string(".") : self.parent_path().parent_path().string();
}

// Counts the paint events of the widgets it watches.
class PaintCounter : public QObject {
public:
    uint64_t paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        // Only counts, and lets every event through to the pane unchanged.
        return QObject::eventFilter(watched, event);
    }
};

// Runs the event loop for `ms` as the application would (no busy polling).
void runEvents(int ms)
{
    QEventLoop loop;
    // PreciseTimer keeps each waiting window close to the requested length, so the measured
    // seconds match kMeasure_ms.
    QTimer::singleShot(ms, Qt::PreciseTimer, &loop, &QEventLoop::quit);
    loop.exec();
}

// CPU seconds of the calling thread (the user-interface thread here).
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// With RUSAGE_SELF this sums user and system time over every thread of the process, not just the
// UI thread.
double cpuSeconds(int who)
{
    rusage u {};
    getrusage(who, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec)
        + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// User and system CPU seconds of a process (from /proc/<pid>/stat); 0 when it is gone.
double processCpuSeconds(pid_t pid)
{
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The command name in parentheses can contain spaces, so parsing starts after the last ')'.
    // Two characters further on is field 3, the state.
    const auto close = text.rfind(')');
    if (close == std::string::npos)
        return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    unsigned long long utime = 0, stime = 0;
    // Fields are numbered from 3 onwards. Fields 14 and 15 are utime and stime in clock ticks;
    // with 100 ticks per second, 250 + 50 ticks gives 3.0 seconds.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14)
            utime = std::stoull(f);
        if (i == 15)
            stime = std::stoull(f);
    }
    return double(utime + stime) / double(sysconf(_SC_CLK_TCK));
}

// The simulator and its recorder processes (one child per recorder when several).
std::vector<pid_t> simulatorProcesses(pid_t sim)
{
    std::vector<pid_t> out { sim };
    // The main thread's children file lists the recorder processes the simulator started, read as
    // whitespace-separated pids.
    std::ifstream in("/proc/" + std::to_string(sim) + "/task/" + std::to_string(sim) + "/children");
    pid_t child = 0;
    while (in >> child)
        out.push_back(child);
    return out;
}

double simulatorCpuSeconds(const std::vector<pid_t>& pids)
{
    double s = 0;
    for (pid_t p : pids)
        s += processCpuSeconds(p);
    return s;
}

struct Recorder {
    std::string address;
    int transfer = 0;
    int http = 0;
};

// Reads the simulator's start lines until every recorder has printed one.
std::vector<Recorder> waitForRecorders(const fs::path& log, dv::test::ChildProcess& child, int count)
{
    const std::regex line(
        R"(recorder (\d+) address (127\.\d+\.\d+\.\d+) transfer-port (\d+) http-port (\d+))");
    QElapsedTimer t;
    t.start();
    // Waiting ends early if the simulator exits. An empty result covers both that case and the
    // time limit.
    while (t.elapsed() < kStartWait_ms && child.running()) {
        // The whole log is read again on each pass and the recorders are gathered from scratch, so
        // a partly written log is simply retried after 100 ms.
        std::ifstream in(log);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::vector<Recorder> found(static_cast<size_t>(count));
        int seen = 0;
        for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it) {
            const int n = std::stoi((*it)[1]);
            // Numbers outside 1..count are ignored. Recorder n goes into slot n-1.
            if (n < 1 || n > count)
                continue;
            found[static_cast<size_t>(n - 1)] = { (*it)[2], std::stoi((*it)[3]), std::stoi((*it)[4]) };
            ++seen;
        }
        if (seen == count)
            return found;
        QThread::msleep(100);
    }
    return {};
}

// Servers 0..n-1, one per recorder, each with its first kChannelsPerRecorder slots.
void configureServers(
    const std::vector<Recorder>& recorders, const std::string& user, const std::string& password)
{
    // The global server table is cleared first, so only the recorders given here are configured.
    Module_DB_Access::ResetGlobals();
    for (size_t s = 0; s < recorders.size(); ++s) {
        // Server slot s gets number s+1 and the address and ports of the s-th recorder. Its
        // channels 1..16 all point at that same address.
        auto& kdt = Module_DB_Access::KDTList()[s];
        kdt.iKDT_Num = static_cast<int16_t>(s + 1);
        kdt.sKDT_Name = "Rec" + std::to_string(s + 1);
        kdt.sKDT_IP = recorders[s].address;
        kdt.iKDT_HttpPort = recorders[s].http;
        kdt.iKDT_VideoPort = recorders[s].transfer;
        kdt.sKDT_UserName = user;
        kdt.sKDT_Password = password;
        kdt.sKDT_DeviceType = "KDT";
        kdt.iKDT_Maxchannel = kChannelsPerRecorder;
        for (size_t c = 0; c < static_cast<size_t>(kChannelsPerRecorder); ++c) {
            kdt.sSub_CH_IP[c] = recorders[s].address;
            kdt.iSub_Channel[c] = static_cast<int16_t>(c + 1);
            kdt.iSub_ChannelID[c] = static_cast<int16_t>(c + 1);
            kdt.sSub_CH_Name[c] = "cam" + std::to_string(c + 1);
        }
    }
}

// Passes the grid's connections on and keeps what they asked for, to connect the same
// streams again without panes.
class RecordingKernel final : public LiveKernel {
public:
    explicit RecordingKernel(LiveKernel& inner)
        : inner_(inner)
    {
    }
    int32_t Connect(const ConnectRequest& request, platform::tessaline::Tessaline& video) override
    {
        // Only a positive result from the inner kernel is recorded. The request is keyed by the
        // pane's video object, so a pane that connects again replaces its earlier entry.
        const int32_t r = inner_.Connect(request, video);
        if (r > 0)
            requests[&video] = request;
        return r;
    }
    void Disconnect(platform::tessaline::Tessaline& video) override { inner_.Disconnect(video); }

    std::map<const platform::tessaline::Tessaline*, ConnectRequest> requests;

private:
    LiveKernel& inner_;
};

// Displays the size of a 64-pane wall's panes that only count.
struct DecodeOnlyDisplay final : dv::test::CountingDisplay {
    // 1920/8 by 1080/8 gives 240 x 135, the size of one pane in an 8 x 8 wall.
    DecodeOnlyDisplay()
        : CountingDisplay(kGridWidth / 8, kGridHeight / 8)
    {
    }
};

struct DecodeOnly {
    double cpuPercent = 0;
    double uiCpuPercent = 0;
    double fps = 0;
    int streaming = 0;
};

// Sums the picture counters of all displays. If asked, it also counts how many displays have
// received at least one picture.
uint64_t picturesOf(const std::vector<std::unique_ptr<DecodeOnlyDisplay>>& displays, int* streaming = nullptr)
{
    uint64_t n = 0;
    for (const auto& d : displays) {
        const uint64_t p = d->pictures.load();
        n += p;
        if (streaming && p > 0)
            ++*streaming;
    }
    return n;
}

// The grid's streams again, each on a display that does nothing with its pictures.
DecodeOnly measureDecodeOnly(drumvane_nb::IDrumvaneControl& control, const RecordingKernel& recorded)
{
    std::vector<std::unique_ptr<DecodeOnlyDisplay>> displays;
    // Reconnects each stream the grid opened, with the same parameters, but to a fresh counting
    // display instead of a pane.
    for (const auto& [pane, r] : recorded.requests) {
        displays.push_back(std::make_unique<DecodeOnlyDisplay>());
        control.Connect(r.lChannelIndex, displays.back().get(), r.URL, r.lHTTPPort, r.lVtcPort, r.User,
            r.Password, r.lCameraID, r.lChType, r.lUserData);
    }
    DecodeOnly out;
    QElapsedTimer waited;
    waited.start();
    // Waits up to kVideoWait_ms for every display to have a picture, then warms up before
    // measuring, as the grid run does.
    while (waited.elapsed() < kVideoWait_ms) {
        int streaming = 0;
        picturesOf(displays, &streaming);
        if (streaming == int(displays.size()))
            break;
        runEvents(100);
    }
    runEvents(kWarmUp_ms);
    picturesOf(displays, &out.streaming);
    const uint64_t p0 = picturesOf(displays);
    const double cpu0 = cpuSeconds(RUSAGE_SELF);
    const double ui0 = threadCpuSeconds();
    QElapsedTimer t;
    t.start();
    runEvents(kMeasure_ms);
    const double seconds = double(t.nsecsElapsed()) / 1e9;
    // Whole-process CPU over the measuring window as a percentage of one core; 4 CPU seconds in 10
    // seconds gives 40.
    out.cpuPercent = 100.0 * (cpuSeconds(RUSAGE_SELF) - cpu0) / seconds;
    out.uiCpuPercent = 100.0 * (threadCpuSeconds() - ui0) / seconds;
    out.fps = double(picturesOf(displays) - p0) / seconds;
    for (auto& d : displays)
        control.Disconnect(d.get());
    // Right after the disconnects, the control's periodic handler is called 50 more times, before
    // the displays are destroyed on return.
    for (int i = 0; i < 50; ++i)
        control.OnTimer();
    return out;
}

struct PaneCounts {
    uint64_t paints = 0;
    uint64_t received = 0;
    uint64_t dropped = 0;
    int showing = 0;
};

// Takes a snapshot. Paints are the counter's running total, so callers subtract two snapshots.
PaneCounts countPanes(LiveGrid& grid, int panes, const PaintCounter& counter)
{
    PaneCounts n;
    n.paints = counter.paints;
    for (int p = 0; p < panes; ++p) {
        auto& v = grid.Video(p);
        n.received += v.picturesReceived();
        n.dropped += v.picturesDropped();
        if (v.hasPicture())
            ++n.showing;
    }
    return n;
}

void LiveGridPanes(benchmark::State& state)
{
    const int panes = static_cast<int>(state.range(0));
    // Either an X display or an explicit Qt platform plugin must be set; otherwise the run is
    // skipped.
    if (std::getenv("DISPLAY") == nullptr && std::getenv("QT_QPA_PLATFORM") == nullptr) {
        state.SkipWithError("no X display: run under xvfb-run");
        return;
    }
    const std::string build = buildDir();
    dv::test::qtApp();
    dv::test::TempDir dir;
    const std::string user = "viewer";
    const std::string password = "bench-secret";
    {
        // The password goes to the simulator through a file in the temporary folder, not on its
        // command line.
        std::ofstream pw(dir / "pw");
        pw << password << "\n";
    }
    // Ceiling division: 64 panes give (64 + 15) / 16 = 4 recorders.
    const int recorders = (panes + kChannelsPerRecorder - 1) / kChannelsPerRecorder;
    dv::test::ChildProcess sim;
    std::vector<std::string> simCommand { build + "/bin/recorder-sim", "--recorders",
        std::to_string(recorders), "--channels", std::to_string(kChannelsPerRecorder), "--codec", "h264",
        "--size", "704x480", "--fps", "25", "--user", user, "--password-file", (dir / "pw").string(),
        "--media-cache", build + "/media-cache/simulator" };
    // The simulator on other cores than the process measured (taskset CPU list).
    if (const char* cpus = std::getenv("DV_SIM_CPUS"); cpus != nullptr && *cpus != '\0')
        simCommand.insert(simCommand.begin(), { "taskset", "-c", cpus });
    // The simulator's output goes to sim.log, which waitForRecorders then scans for each
    // recorder's addresses and ports.
    if (!sim.start(simCommand, dir / "sim.log")) {
        state.SkipWithError("recorder-sim did not start");
        return;
    }
    const auto found = waitForRecorders(dir / "sim.log", sim, recorders);
    if (found.empty()) {
        state.SkipWithError("recorder-sim printed no addresses");
        return;
    }
    configureServers(found, user, password);

    QLibrary library(QString::fromStdString(build + "/bin/libdrumvane_nb.so"));
    if (!library.load()) {
        state.SkipWithError(library.errorString().toStdString().c_str());
        return;
    }
    using GetClassObject = int32_t (*)(const char*, drumvane_nb::ClassFactory**);
    // The control comes from the library through its exported factory entry point, not by linking
    // against it.
    auto get = reinterpret_cast<GetClassObject>(library.resolve("DllGetClassObject"));
    drumvane_nb::ClassFactory* factory = nullptr;
    if (get == nullptr || get(drumvane_nb::kDrumvaneClassId, &factory) != drumvane_nb::kSOk) {
        state.SkipWithError("no control factory");
        return;
    }
    auto control = factory->CreateControl();
    if (!control) {
        state.SkipWithError("no control");
        return;
    }
    DrumvaneLiveKernel direct(*control);
    // The grid goes through the recording kernel, so the decode-only pass can open exactly the
    // same streams later.
    RecordingKernel kernel(direct);
    {
        LiveGrid grid;
        grid.resize(kGridWidth, kGridHeight);
        grid.setKernel(&kernel);
        // Allows every server, channel and right, so every pane is permitted to connect.
        grid.setPrivilege([](int, int, int) { return true; });
        grid.show();
        grid.Forminitial();
        int32_t start = 0;
        // Splits the grid into as many panes as the benchmark argument.
        grid.ChangeSplitMode(0, true, start, static_cast<int16_t>(panes));
        PaintCounter counter;
        for (int p = 0; p < panes; ++p)
            grid.Video(p).installEventFilter(&counter);

        QTimer tick;
        // Drives the control's periodic work from the UI thread at its own interval for as long as
        // the grid is measured.
        QObject::connect(&tick, &QTimer::timeout, [&] { control->OnTimer(); });
        tick.start(drumvane_nb::kControlTimerMs);

        QElapsedTimer waited;
        waited.start();
        // Waits up to kVideoWait_ms for all panes to show a picture. showingAtStart records how
        // many did, even if not all of them.
        while (waited.elapsed() < kVideoWait_ms && countPanes(grid, panes, counter).showing < panes)
            runEvents(100);
        const int showingAtStart = countPanes(grid, panes, counter).showing;
        runEvents(kWarmUp_ms);

        // With Iterations(1), the body runs once: it measures the grid first and then the
        // decode-only pass.
        for (auto _ : state) {
            const auto simPids = simulatorProcesses(sim.pid());
            const PaneCounts a = countPanes(grid, panes, counter);
            const double cpu0 = cpuSeconds(RUSAGE_SELF);
            const double ui0 = threadCpuSeconds();
            const double sim0 = simulatorCpuSeconds(simPids);
            QElapsedTimer t;
            t.start();
            runEvents(kMeasure_ms);
            const double seconds = double(t.nsecsElapsed()) / 1e9;
            const PaneCounts b = countPanes(grid, panes, counter);
            const double cpu = cpuSeconds(RUSAGE_SELF) - cpu0;
            const double uiCpu = threadCpuSeconds() - ui0;
            const double simCpu = simulatorCpuSeconds(simPids) - sim0;
            state.SetIterationTime(seconds);
            state.counters["panes_showing"] = b.showing;
            state.counters["panes_showing_at_start"] = showingAtStart;
            state.counters["expected_fps"] = 25.0 * panes;
            state.counters["painted_fps"] = double(b.paints - a.paints) / seconds;
            state.counters["decoded_fps"] = double(b.received - a.received) / seconds;
            state.counters["dropped_before_paint"] = double(b.dropped - a.dropped);
            state.counters["cpu_percent"] = 100.0 * cpu / seconds;
            state.counters["ui_thread_cpu_percent"] = 100.0 * uiCpu / seconds;
            state.counters["sim_cpu_percent"] = 100.0 * simCpu / seconds;
            const uint64_t received = b.received - a.received;
            // The share of received pictures that were painted; 16000 received with 400 dropped
            // gives 97.5 percent. No pictures received gives 0.
            state.counters["painted_percent"]
                = received == 0 ? 0.0 : 100.0 * double(received - (b.dropped - a.dropped)) / double(received);

            // The paint filter is removed and the grid is disconnected and detached from the
            // kernel before the decode-only pass, so only the new displays receive pictures. The
            // one-second wait lets the disconnects settle.
            for (int p = 0; p < panes; ++p)
                grid.Video(p).removeEventFilter(&counter);
            grid.DisconnectAll();
            grid.setKernel(nullptr);
            runEvents(1000);
            const DecodeOnly alone = measureDecodeOnly(*control, kernel);
            state.counters["decode_only_streams"] = alone.streaming;
            state.counters["decode_only_fps"] = alone.fps;
            state.counters["decode_only_cpu_percent"] = alone.cpuPercent;
            state.counters["decode_only_ui_thread_cpu_percent"] = alone.uiCpuPercent;
            state.counters["cpu_ratio"]
                = alone.cpuPercent > 0 ? 100.0 * cpu / seconds / alone.cpuPercent : 0.0;
        }

        // The timer is stopped and the kernel detached before the grid is destroyed at the end of
        // this scope. The grid goes before control.reset releases the control.
        tick.stop();
        grid.setKernel(nullptr);
        for (int i = 0; i < 50; ++i)
            control->OnTimer();
    }
    control.reset();
    sim.stop();
    // The global server table is cleared again, so nothing configured here carries into later
    // benchmarks.
    Module_DB_Access::ResetGlobals();
}

BENCHMARK(LiveGridPanes)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
