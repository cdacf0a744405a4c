// Many live streams from the simulated recorder at D1 (704 x 480), 25 frames per second,
// through the remote-control client, the media caches and the decode threads into
// displays that only count: decoded pictures per second, and frames the caches dropped
// unread because decoding fell behind.
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/stream/CRemoteProcessModule.h"
#include "kernel/stream/tests/SimStreamRig.h"
#include "tests/support/CountingDisplay.h"
#include "tests/support/ProcessRunner.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace kernel::stream;
namespace mct = kernel::mct;
namespace sim = simulator::recorder;
using Clock = std::chrono::steady_clock;

// Streams cycle over the simulated cameras: stream i uses camera 1 + i % 4, so 64 streams put 16
// on each camera.
constexpr int kCameras = 4;
constexpr auto kWarmUp = std::chrono::seconds(3);
constexpr auto kMeasure = std::chrono::seconds(5);

// Displays of D1 panes that only count.
struct NullSink final : dv::test::CountingDisplay {
    NullSink()
        : CountingDisplay(704, 480)
    {
    }
};

// Adds up the video frames each cache reclaimed unread. A cache whose query does not return 0 adds
// nothing.
uint64_t dropped(const std::vector<std::unique_ptr<CRemoteProcessModule>>& modules)
{
    uint64_t n = 0;
    for (const auto& m : modules) {
        kernel::media::MediaCacheDrops d;
        if (kernel::media::MPM_GetCacheDrops(m->mediaCache(), d) == 0)
            n += d.videoFramesReclaimed;
    }
    return n;
}

uint64_t pictures(const std::vector<std::unique_ptr<NullSink>>& sinks)
{
    uint64_t n = 0;
    for (const auto& s : sinks)
        n += s->pictures.load();
    return n;
}

void drain(uint16_t module)
{
    // Takes and discards every pending message for the module until none are left.
    while (mct::MCT_PeekMessage(module, nullptr, nullptr, nullptr) != 0) { }
}

void LiveStreams(benchmark::State& state)
{
    const int streams = int(state.range(0));
    sim::Options o;
    o.user = "viewer";
    o.password = "bench-Pass";
    sim::ChannelOptions c;
    c.width = 704;
    c.height = 480;
    c.fps = 25;
    o.channels.assign(kCameras, c);
    o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
    // Allows eight sessions beyond one per stream, on both the server and the client side.
    o.sessions = uint16_t(streams + 8);
    o.clientSessions = uint16_t(streams + 8);
    kernel::stream::testing::SimStreamRig rig(
        o, { .controlKey = 9, .decoders = uint16_t(streams * 4 + 16), .decodeThreads = uint16_t(streams) });
    if (!rig.ok()) {
        state.SkipWithError(rig.error().c_str());
        return;
    }
    sim::Recorder& rec = rig.recorder();
    const uint16_t dest = rig.dest();

    std::vector<std::unique_ptr<CRemoteProcessModule>> modules;
    std::vector<std::unique_ptr<NullSink>> sinks;
    for (int i = 0; i < streams; ++i) {
        auto m = std::make_unique<CRemoteProcessModule>();
        auto s = std::make_unique<NullSink>();
        if (m->Create(uint16_t(dest), kStreamAudioFrames, kStreamVideoBuffers) != 0) {
            state.SkipWithError("module create failed");
            // Stops creating streams. The failed module is not kept, and the ones already created
            // are still torn down below.
            break;
        }
        StreamTarget t;
        t.address = rec.address();
        t.videoPort = rec.port();
        t.user = o.user;
        t.password = o.password;
        t.cameraId = 1 + i % kCameras;
        t.streamType = kStreamLive;
        t.channelCode = i;
        m->Connect(t, true);
        m->AddDisplay(s.get());
        modules.push_back(std::move(m));
        sinks.push_back(std::move(s));
    }

    for (auto _ : state) {
        const auto warm = Clock::now() + kWarmUp;
        while (Clock::now() < warm) {
            // The destination module's queue is drained every 50 ms during both warm-up and
            // measuring.
            drain(uint16_t(dest));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const uint64_t p0 = pictures(sinks);
        // Both counters are running totals, so the counters report the change over the measured
        // window only.
        const uint64_t d0 = dropped(modules);
        const auto t0 = Clock::now();
        while (Clock::now() < t0 + kMeasure) {
            drain(uint16_t(dest));
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        const double seconds = std::chrono::duration<double>(Clock::now() - t0).count();
        state.SetIterationTime(seconds);
        state.counters["decoded_fps"] = double(pictures(sinks) - p0) / seconds;
        state.counters["expected_fps"] = 25.0 * streams;
        state.counters["dropped_frames"] = double(dropped(modules) - d0);
    }

    for (std::size_t i = 0; i < modules.size(); ++i) {
        // Each display is removed before its module disconnects and is released. The sinks outlive
        // the modules, which are cleared first.
        modules[i]->RemoveDisplay(sinks[i].get());
        modules[i]->Disconnect();
        modules[i]->Release();
    }
    modules.clear();
}

BENCHMARK(LiveStreams)->Arg(16)->Arg(64)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
