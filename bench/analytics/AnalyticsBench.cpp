// Cost per picture of each analysis kernel on a decode thread, at 704 x 480 and
// 1920 x 1080: the motion grid (engine and client detector), tamper, object loss with
// three regions, and the tripwire step (motion, tracker and line tests).
#include "kernel/analytics/detection/CMotionDetection.h"
#include "kernel/analytics/handlers/MaliciousAttackHandlerSet.h"
#include "kernel/analytics/handlers/MotionHandlerSet.h"
#include "kernel/analytics/handlers/ObjectLossHandlerSet.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

using namespace kernel::analytics;

namespace {

// A textured scene with a bright box at a different place in each of 16 pictures.
std::vector<std::vector<uint8_t>> scenes(int w, int h)
{
    // Sixteen pictures, three bytes per pixel with all three bytes equal, so every picture is grey
    // whatever the channel order.
    std::vector<std::vector<uint8_t>> out;
    for (int f = 0; f < 16; ++f) {
        std::vector<uint8_t> pic(std::size_t(w) * h * 3);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                // Squares of 16 x 16 pixels alternate between 90 and 50: for x = 20, y = 5 the sum
                // 1 + 0 is odd, giving 90.
                const uint8_t v = ((x / 16 + y / 16) % 2) ? 90 : 50;
                // The pixel offset is taken in std::size_t, then multiplied by three for the
                // pixel's three bytes.
                uint8_t* p = &pic[(std::size_t(y) * w + x) * 3];
                p[0] = p[1] = p[2] = v;
            }
        // The box's left edge moves w / 24 per picture from w / 8. At 704 wide it runs 88, 117,
        // ... 523, and with width w / 10 = 70 the last box ends at 592. The x < w test stops any
        // box at the right edge.
        const int bx = (w / 8) + f * (w / 24);
        // The box covers rows h / 3 up to h / 3 + h / 6, so rows 160 to 239 at 480 high.
        for (int y = h / 3; y < h / 3 + h / 6; ++y)
            for (int x = bx; x < bx + w / 10 && x < w; ++x) {
                uint8_t* p = &pic[(std::size_t(y) * w + x) * 3];
                p[0] = p[1] = p[2] = 230;
            }
        out.push_back(std::move(pic));
    }
    return out;
}

handlers::ITLTimeStamp stampOf(int64_t i, int w, int h)
{
    // The first field rises by one every four iterations and the second steps through 0, 250, 500,
    // 750: i = 6 gives { 1001, 500, w, h }.
    return { uint32_t(1000 + i / 4), uint32_t(i % 4) * 250, w, h };
}

void BM_EngineMotion(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto pics = scenes(w, h);
    auto table = std::make_shared<handlers::MotionContextTable>(1);
    handlers::MotionHandlerSet set(table);
    motion::CellGrid all;
    // Every cell of the grid is set to 1, and the region record below keeps the grid's address
    // along with the picture size.
    all.fill(1);
    set.setRegion(1, handlers::MotionRegionRecord { &all, uint16_t(w), uint16_t(h) });
    settings::ITLSettingsRow row;
    row.Sensitivity = 50;
    row.AlarmLevel = 10;
    row.History = 5;
    set.setParams(1, row);
    int64_t i = 0;
    // Iteration i analyses picture i % 16, so consecutive calls see the box in a new place and
    // wrap after sixteen.
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.analyse(1, w, h, pics[std::size_t(i % 16)].data(), stampOf(i, w, h)));
        ++i;
    }
}

void BM_ClientMotion(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto pics = scenes(w, h);
    detection::CMotionDetection d;
    d.Init(1, 0);
    d.SetMessagePost(nullptr);
    d.SetParam(0, motion::kShowChangedAreas | motion::kShowCellOutline, 10, 1000, 5, 5, 1289);
    // One call on the first picture runs before the timed loop; the loop then starts again at
    // index 0.
    d.DetectMotion(pics[0].data(), 0, w, h);
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(d.DetectMotion(pics[std::size_t(i % 16)].data(), i, w, h));
        ++i;
    }
}

void BM_Tamper(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto pics = scenes(w, h);
    handlers::MaliciousAttackHandlerSet set(1);
    set.open(1, w, h);
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.analyse(1, w, h, pics[std::size_t(i % 16)].data(), stampOf(i, w, h)));
        ++i;
    }
}

void BM_ObjectLoss(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto pics = scenes(w, h);
    handlers::ObjectLossHandlerSet set(1);
    set.open(1, w, h);
    // Three regions split the width into thirds, each over the full height: at 704 wide, ids 1, 2
    // and 3 cover x 0 to 233, 234 to 468 and 469 to 703.
    for (uint8_t id = 1; id <= 3; ++id)
        set.setRegion(1,
            handlers::ObjectLossRegionRecord {
                id, 50, uint16_t(w), uint16_t(h), (id - 1) * w / 3, 0, id * w / 3 - 1, h - 1 });
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.analyse(1, w, h, pics[std::size_t(i % 16)].data(), stampOf(i, w, h)));
        ++i;
    }
}

void BM_Tripwire(benchmark::State& state)
{
    const int w = int(state.range(0)), h = int(state.range(1));
    const auto pics = scenes(w, h);
    auto table = std::make_shared<handlers::MotionContextTable>(1);
    // The tripwire set is built on its own context table, like the engine motion set.
    handlers::TripwireHandlerSet set(table);
    set.open(1, w, h);
    settings::ITLSettingsRow row;
    row.Sensitivity = 80;
    set.setParams(1, row);
    for (uint8_t id = 1; id <= 3; ++id)
        set.setRegion(1, handlers::TripwireRegionRecord { id, 80, 3, 0.25 * id, 0.0, 0.25 * id, 1.0 });
    int64_t i = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(set.analyse(1, w, h, pics[std::size_t(i % 16)].data(), stampOf(i, w, h)));
        ++i;
    }
}

} // namespace

// Each kernel runs at both sizes, with times reported in milliseconds.
BENCHMARK(BM_EngineMotion)->Args({ 704, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ClientMotion)->Args({ 704, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tamper)->Args({ 704, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ObjectLoss)->Args({ 704, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Tripwire)->Args({ 704, 480 })->Args({ 1920, 1080 })->Unit(benchmark::kMillisecond);
