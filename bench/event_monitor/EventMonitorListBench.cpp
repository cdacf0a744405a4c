// One rebuild of the event monitor's current-event list with the control host's list
// full (401 events on 16 recorders), offscreen; the budget is 100 ms a rebuild.
#include "viewer/events/Form_EventMonitor.h"

#include "common/db/KDTInfo.h"
#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdlib>

namespace {

using namespace viewer::events;

void BM_RebuildFullList(benchmark::State& state)
{
    // The offscreen platform is set before the Qt application is made.
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    dv::test::qtApp();
    common::time::FakeClock clock;
    // These are static so the capture-less lambdas below can reach them.
    static std::array<Module_DB_Access::KDTInfo, 16> kdts {};
    static viewer::device::CurrentEventList events {};
    for (size_t k = 0; k < kdts.size(); ++k) {
        kdts[k].sKDT_IP = "10.0.0." + std::to_string(k + 1);
        // Recorders 0, 3, 6, 9, 12 and 15 are unreachable: six of sixteen.
        kdts[k].bKDT_Reachable = k % 3 != 0;
        for (size_t c = 0; c < 16; ++c)
            kdts[k].sSub_CH_Name[c] = "Camera " + std::to_string(c + 1);
    }
    // Every entry of the list is filled. Server and channel are both i % 16, types alternate
    // between 2001 and 8193, and times fall by one per event.
    for (size_t i = 0; i < events.size(); ++i) {
        events[i].iServer = static_cast<int16_t>(i % 16);
        events[i].iChannel = static_cast<int16_t>(i % 16);
        events[i].iEventType = i % 2 ? 8193 : 2001;
        events[i].lTime = static_cast<int32_t>(1'780'000'000 - i);
    }
    EventMonitorContext c;
    c.clock = &clock;
    c.recorders = [] { return std::span<const Module_DB_Access::KDTInfo>(kdts); };
    c.currentEvents = []() -> const viewer::device::CurrentEventList& { return events; };
    c.monitor = QRect(0, 0, 1920, 1080);
    // The context is moved into the window, whose lambdas still read the statics.
    Form_EventMonitor window(std::move(c));
    for (auto _ : state) {
        window.PrintCurrentEventList();
        benchmark::DoNotOptimize(window.grid(0).Rows());
    }
    // Rows less one, taken after the last rebuild.
    state.counters["rows"] = window.grid(0).Rows() - 1;
}
BENCHMARK(BM_RebuildFullList)->Unit(benchmark::kMillisecond);

} // namespace
