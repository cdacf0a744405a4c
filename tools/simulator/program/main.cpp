// recorder-sim: plays one or more recorders on loopback addresses. Each recorder runs in
// a process of its own, because the transfer channel is one module per process; with
// several recorders this process starts one child per recorder and waits for them.
#include "tools/simulator/devicehttp/ArchiveHandlers.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/program/EventPush.h"
#include "tools/simulator/program/EventPusher.h"
#include "tools/simulator/program/SimOptions.h"
#include "tools/simulator/recorder/Recorder.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Declared so that posix_spawn can hand each child the same environment as this process.
extern char** environ;

namespace {

using namespace simulator;

// The handler may run on any of the recorder's threads and the flag is read on the main
// one: a lock-free atomic is both signal-safe and free of data races.
std::atomic<bool> g_stop { false };
// The build stops here on a platform where the flag would need a lock, since a lock taken inside a
// signal handler could deadlock.
static_assert(std::atomic<bool>::is_always_lock_free);

// The handler only raises the flag. The poll timer in runOne, or the wait loop in runMany, acts on
// it outside signal context.
void onSignal(int)
{
    g_stop.store(true);
}

void catchSignals()
{
    // Zero-initialised, so sa_flags is 0 and SA_RESTART is not set. A call the signal interrupts
    // can return EINTR, which the wait loop in runMany goes past.
    struct sigaction sa { };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    // Only SIGINT and SIGTERM are caught. In runMany the parent passes the stop on to its children
    // as SIGTERM.
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
}

// The recorder as the set-up program detects it: "KDT" family, one camera per channel,
// command 26 naming the transfer port the viewer connects to.
void installSetupPages(devicehttp::SimulatedDevice& device, const program::SimOptions& o,
    const std::string& address, quint16 transfer)
{
    devicehttp::SetupRecorderConfig config;
    config.deviceType = QStringLiteral("KDT");
    config.channels = o.channels;
    config.videoPort = transfer;
    // For example, 4 channels gives the model name "SIM-NVR4".
    config.modelName = QStringLiteral("SIM-NVR%1").arg(o.channels);
    auto store = devicehttp::installSetupRecorderHandlers(device.state(), config);
    // Channels are numbered from 1. With 4 channels the store gets "Camera 1" to "Camera 4", and
    // each one carries this recorder's own address.
    for (int n = 1; n <= o.channels; ++n) {
        devicehttp::SimChannel c;
        c.used = true;
        c.name = QStringLiteral("Camera %1").arg(n);
        c.ip = QString::fromStdString(address);
        store->setChannel(n, c);
    }
    if (!o.camerasFile.empty()) {
        QString error;
        auto cameras = devicehttp::ReadCameraFile(QString::fromStdString(o.camerasFile), &error);
        // An empty list is reported with the reader's error text, but it is still handed to the
        // store.
        if (cameras.empty())
            std::fprintf(stderr, "recorder-sim: --cameras: %s\n", qPrintable(error));
        store->setCameras(std::move(cameras));
    }
}

int runOne(const program::SimOptions& o, int argc, char** argv)
{
    // Instance 0 (a single-recorder run) plays recorder 1. Instance n plays index n - 1, so
    // "--instance 3" takes the address two past `address`.
    const int index = o.instance > 0 ? o.instance - 1 : 0;
    const auto address = program::recorderAddress(o.address, index);
    // Exit code 2 matches the code main returns for option errors.
    if (!address) {
        std::fprintf(stderr, "recorder-sim: no loopback address for recorder %d\n", index + 1);
        return 2;
    }
    QCoreApplication app(argc, argv);
    // One archive for both halves: the HTTP side answers searches and steers play groups,
    // the transfer side streams what the groups play.
    auto recordings = std::make_shared<archive::Archive>(o.archiveEmpty
            ? archive::Archive {}
            : archive::Archive::makeDefault(o.channels, QDateTime::currentSecsSinceEpoch()));
    recordings->setFaults(o.archiveFaults);
    recorder::Options ro = program::recorderOptions(o, *address);
    // The same shared archive is later passed to installArchiveHandlers, so HTTP searches and
    // transfer playback see one set of recordings.
    ro.archive = recordings;
    if (o.liveLog)
        ro.onLiveSession = [recorderNumber = index + 1](const recorder::LiveSessionEvent& e) {
            std::printf("live recorder %d camera %d %s %lld\n", recorderNumber, e.camera,
                e.start ? "start" : "stop", static_cast<long long>(e.monotonicMs));
            std::fflush(stdout);
        };
    // The recorder starts before the device side, so rec.port() is already known (even when port 0
    // let the system choose) for the set-up pages and the printed line.
    recorder::Recorder rec(ro);
    std::string error;
    if (!rec.start(&error)) {
        std::fprintf(stderr, "recorder-sim: recorder %d: %s\n", index + 1, error.c_str());
        return 1;
    }
    devicehttp::DeviceConfig dc;
    dc.address = QHostAddress(QString::fromStdString(*address));
    dc.httpPort = o.httpPort;
    dc.sessionPort = o.sessionPort;
    dc.ssdp = o.ssdp;
    dc.ssdpAddress = dc.address;
    dc.ssdpPort = o.ssdpPort;
    dc.user = QString::fromStdString(o.user);
    dc.password = QString::fromStdString(o.password);
    // For example, index 1 with the default name gives "Recorder-2".
    dc.name = QString::fromStdString(o.name + "-" + std::to_string(index + 1));
    dc.channels = o.channels;
    devicehttp::SimulatedDevice device(dc);
    device.state().sessionVideo().setFaults(o.sessionFaults);
    devicehttp::installArchiveHandlers(device.state(), recordings);
    if (o.setupPages)
        installSetupPages(device, o, *address, rec.port());
    if (!device.start()) {
        std::fprintf(stderr, "recorder-sim: recorder %d: the device side cannot listen on %s\n", index + 1,
            address->c_str());
        return 1;
    }
    program::installEventPush(device, rec);
    // Tests look for this line to learn the ports. The flush matters because stdout is buffered
    // when it is a pipe or a file.
    std::printf("recorder %d address %s transfer-port %u http-port %u session-port %u\n", index + 1,
        address->c_str(), unsigned(rec.port()), unsigned(device.httpPort()), unsigned(device.sessionPort()));
    std::fflush(stdout);

    // A schedule that cannot be read ends the run with code 2 before the event loop starts.
    if (!o.eventSchedule.empty() && !program::scheduleEvents(o.eventSchedule, index + 1, app, device, rec))
        return 2;

    // Qt cannot be called from the handler, so the flag is polled every 50 ms. Quitting exec lets
    // the orderly stop below run.
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, &app, [&] {
        if (g_stop)
            app.quit();
    });
    poll.start(50);
    // Declared outside the if so that it lives for the whole of exec.
    QTimer drop;
    if (o.dropEverySeconds > 0) {
        QObject::connect(&drop, &QTimer::timeout, &app, [&] {
            rec.dropConnections();
            device.dropSessions();
        });
        // Seconds to milliseconds; for example, 5 gives 5000.
        drop.start(o.dropEverySeconds * 1000);
    }
    app.exec();
    // Teardown runs in the reverse of start-up order: the device side first, then the recorder.
    device.stop();
    rec.stop();
    return 0;
}

// One child per recorder, each re-running this program with --instance.
int runMany(const program::SimOptions& o, int argc, char** argv)
{
    std::vector<pid_t> children;
    for (int i = 1; i <= o.recorders; ++i) {
        // Each child gets this process's own arguments plus "--instance i". It therefore parses
        // the same options, and because instance is nonzero, main sends it to runOne.
        std::vector<std::string> args(argv, argv + argc);
        args.push_back("--instance");
        args.push_back(std::to_string(i));
        std::vector<char*> cargv;
        for (auto& a : args)
            cargv.push_back(a.data());
        cargv.push_back(nullptr);
        pid_t pid = -1;
        // /proc/self/exe runs this same binary again, whatever path it was started by.
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, cargv.data(), environ) != 0) {
            std::fprintf(stderr, "recorder-sim: cannot start recorder %d\n", i);
            // A spawn failure stops any further spawning and raises the stop flag, so the loop
            // below sends SIGTERM to the children already started.
            g_stop.store(true);
            break;
        }
        children.push_back(pid);
    }
    int result = 0;
    std::size_t running = children.size();
    bool forwarded = false;
    // The loop polls with WNOHANG instead of blocking, so a stop flag raised by a signal can be
    // passed on within about 50 ms.
    while (running > 0) {
        // SIGTERM is sent only once, however many more times the flag is seen.
        if (g_stop && !forwarded) {
            for (pid_t p : children)
                kill(p, SIGTERM);
            forwarded = true;
        }
        int status = 0;
        // -1 reaps whichever child has ended, in any order.
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            --running;
            // A child killed by a signal counts as code 1. The result is the largest code seen;
            // for example, children that exit with 0 and 2 give 2.
            const int code = WIFEXITED(status) ? WEXITSTATUS(status) : 1;
            result = std::max(result, code);
            if (code != 0)
                g_stop.store(true); // one recorder failed: end the others too
            continue;
        }
        // Any error other than EINTR (such as no children left) ends the wait.
        if (done < 0 && errno != EINTR)
            break;
        usleep(50 * 1000);
    }
    return g_stop && result == 0 ? 0 : result;
}

} // namespace

int main(int argc, char** argv)
{
    // argv[0] is left out of the option list.
    const auto parsed = program::parseOptions(std::vector<std::string>(argv + 1, argv + argc));
    if (!parsed.options) {
        std::fprintf(stderr, "recorder-sim: %s\n", parsed.error.c_str());
        return 2;
    }
    const auto& o = *parsed.options;
    if (o.help) {
        std::fputs(program::helpText(), stdout);
        return 0;
    }
    catchSignals();
    // Only the top-level process of a multi-recorder run spawns children. The children carry
    // --instance and so take the runOne branch.
    if (o.recorders > 1 && o.instance == 0)
        return runMany(o, argc, argv);
    return runOne(o, argc, argv);
}
