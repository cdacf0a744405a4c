// One 150 ms tick of the e-map window with 64 cameras on a 1920 x 1080 monitor: every
// camera alerted (a ring each), eight frames open, child maps three levels deep ringing.
// The decision alone, and the decision with the window's paint of the whole map.
#include "viewer/emap/Form_EMap.h"

#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"

#include <QImage>
#include <QPainter>

#include <benchmark/benchmark.h>

namespace {

using namespace viewer::emap;

EMapNodes Site()
{
    // Twenty-five maps: M1 to M8 sit under MainMap, and each later Mi sits under M(i - 8). So M20
    // is under M12, which is under M4, which is under MainMap: three levels deep.
    std::vector<GroupRow> maps;
    GroupRow top;
    top.sName = "MainMap";
    maps.push_back(top);
    for (int i = 1; i <= 24; ++i) {
        GroupRow m;
        m.iMap_Type = 1;
        m.iMap_ID = static_cast<int16_t>(i);
        m.sName = "M" + std::to_string(i);
        m.sParent = i <= 8 ? "MainMap" : "M" + std::to_string(i - 8);
        maps.push_back(m);
    }
    std::vector<IconRow> icons;
    // Sixty-four icons on the main map, for recorders 1 to 4 with channels 1 to 16, placed on an 8
    // x 8 grid.
    for (int c = 0; c < 64; ++c) {
        IconRow r;
        r.iKDT = static_cast<int16_t>(c / 16 + 1);
        r.iChannel = static_cast<int16_t>(c % 16 + 1);
        r.sParent = "MainMap";
        r.dMapX = 0.05 + 0.9 * (c % 8) / 8.0;
        r.dMapY = 0.05 + 0.9 * (c / 8) / 8.0;
        icons.push_back(r);
    }
    // Sixteen more icons for recorder 5, spread two to a map over M17 to M24, with no position
    // set.
    for (int c = 0; c < 16; ++c) {
        IconRow r;
        r.iKDT = 5;
        r.iChannel = static_cast<int16_t>(c + 1);
        r.sParent = "M" + std::to_string(17 + c % 8);
        icons.push_back(r);
    }
    return BuildNodes(maps, icons);
}

void Prepare(EMapState& s)
{
    // The area is 28800 less 680 by 16200 less 1360, giving 28120 by 14840.
    s.areaWidth = 28800 - 2 * 340;
    s.areaHeight = 16200 - 1020 - 340;
    s.nodes = Site();
    // A first tick at 0 comes before the alerts, and a tick at 150 follows them, all before timing
    // starts.
    Tick(s, 0);
    for (size_t i = 0; i < s.nodes.cameras.size(); ++i)
        AlertChannel(s, s.nodes.cameras[i].iChannelCode, 1, 1, 0);
    // CameraClick on cameras 0, 8, ..., 56: eight calls.
    for (int b = 0; b < 64; b += 8)
        CameraClick(s, b, 0);
    // Every camera's alert flag is also set directly after the alerts.
    for (auto& c : s.nodes.cameras)
        c.bAlert = true;
    Tick(s, 150);
}

void BM_TickDecision(benchmark::State& state)
{
    EMapState s;
    Prepare(s);
    // Time moves 150 per iteration, so the first timed tick is at 450.
    int64_t now = 300;
    for (auto _ : state) {
        auto t = Tick(s, now += 150);
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_TickDecision);

void BM_TickAndPaint(benchmark::State& state)
{
    dv::test::qtApp();
    common::time::SystemClock clock;
    EMapContext c;
    c.clock = &clock;
    c.appFolder = dv::test::binaryDir() + "/bin";
    c.database = c.appFolder / "none.mdb";
    c.monitor = QRect(0, 0, 1920, 1080);
    Form_EMap w(c);
    Prepare(w.state());
    // One untimed tick, with the group marked changed, runs before the loop.
    w.state().groupChanged = true;
    w.Timer150_Timer();
    QImage target(w.size(), QImage::Format_RGB32);
    for (auto _ : state) {
        w.Timer150_Timer();
        // A fresh painter each iteration, ended when it goes out of scope, renders the whole
        // window into the same image.
        QPainter p(&target);
        w.render(&p);
    }
}
BENCHMARK(BM_TickAndPaint)->Unit(benchmark::kMillisecond);

} // namespace
