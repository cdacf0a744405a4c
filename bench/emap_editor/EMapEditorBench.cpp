// The e-map editor with 16 recorders of 64 channels, each recorder map on the main map
// with four camera groups and every channel on it: the tree rebuild and the repaint of one
// recorder's map, as data alone and on the page with its widgets.
#include "setup/emap/EMapCanvas.h"
#include "setup/emap/EMapEditorState.h"
#include "setup/emap/EMapPage.h"
#include "setup/emap/EMapTabs.h"

#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"

#include <benchmark/benchmark.h>

namespace {

using namespace setup::emap;

struct Site {
    GroupRows groups;
    // Fixed-size records for icons and recorders, value-initialised before the constructor fills
    // them.
    IconRecords icons {};
    Recorders kdt {};

    Site()
    {
        const std::string maps = dv::test::binaryDir() + "/bin/MAP/";
        EMapGroupInfo top;
        top.sName = "MainMap";
        top.sMap_Path = maps + "Main_Map.jpg";
        groups.push_back(top);
        // Sixteen recorder maps of type 2 under MainMap, each with map id r matching the recorder
        // number.
        for (int r = 1; r <= 16; ++r) {
            EMapGroupInfo m;
            m.iMap_Type = 2;
            m.iMap_ID = static_cast<int16_t>(r);
            m.sName = "NVR " + std::to_string(r);
            m.sParent = "MainMap";
            m.sMap_Path = maps + "Sub_Map.jpg";
            groups.push_back(m);
            // Recorder r is stored at index r - 1, with 64 channels numbered 1 to 64.
            auto& k = kdt[r - 1];
            k.iKDT_Num = m.iMap_ID;
            k.sKDT_Name = m.sName;
            k.sKDT_IP = "10.0.0." + std::to_string(r);
            k.iKDT_Maxchannel = 64;
            for (int c = 0; c < 64; ++c) {
                k.iSub_Channel[c] = static_cast<int16_t>(c + 1);
                k.sSub_CH_Name[c] = "Camera " + std::to_string(c + 1);
                k.sSub_CH_IP[c] = "10.1." + std::to_string(r) + "." + std::to_string(c + 1);
                // Every channel's icon belongs to its recorder's map.
                icons[r - 1].iconSlots[c].sParent = m.sName;
                // Odd channels get an 8 x 8 grid position: c = 9 gives 0.05 + 0.9 / 8 = 0.1625 for
                // both x and y. Even channels keep the record's defaults.
                if (c % 2) { // half placed, half on the default grid
                    icons[r - 1].iconSlots[c].dMapX = 0.05 + 0.9 * (c % 8) / 8.0;
                    icons[r - 1].iconSlots[c].dMapY = 0.05 + 0.9 * (c / 8) / 8.0;
                }
            }
        }
        // Four camera groups of type 3 per recorder, 64 in all. Their ids come from the group
        // count so far, so the first is 17 and the last 80.
        for (int r = 1; r <= 16; ++r)
            for (int g = 0; g < 4; ++g) {
                EMapGroupInfo m;
                m.iMap_Type = 3;
                m.iMap_ID = static_cast<int16_t>(groups.size());
                m.sName = "Cams " + std::to_string(r) + "-" + std::to_string(g);
                // Their parent names are S1 to S16, not the recorder maps' names.
                m.sParent = "S" + std::to_string(r);
                groups.push_back(m);
            }
    }
    Working working() { return { groups, icons, kdt }; }
};

void BM_TreeRebuild(benchmark::State& state)
{
    Site site;
    for (auto _ : state) {
        // The tree is rebuilt from all groups, icons and recorders on each iteration, rooted at
        // MainMap.
        auto t = BuildTree(site.groups, site.icons, site.kdt, "MainMap");
        benchmark::DoNotOptimize(t);
    }
}
BENCHMARK(BM_TreeRebuild)->Unit(benchmark::kMillisecond);

void BM_RecorderMapScene(benchmark::State& state)
{
    Site site;
    // The tree is built once outside the loop so only PaintMap is timed, using the same two keys
    // the page benchmark presses.
    const Tree tree = BuildTree(site.groups, site.icons, site.kdt, "MainMap");
    for (auto _ : state) {
        auto s = PaintMap(site.working(), tree, "S16", "C_16_64", {});
        benchmark::DoNotOptimize(s);
    }
}
BENCHMARK(BM_RecorderMapScene)->Unit(benchmark::kMillisecond);

EMapPagePorts PortsOf(Site& site)
{
    EMapPagePorts p;
    // Both lambdas capture site by reference, so the site must outlive the page.
    p.working = [&site] { return site.working(); };
    p.saved = [&site] { return SavedCopies { site.groups, site.icons }; };
    p.appFolder = dv::test::binaryDir() + "/bin";
    return p;
}

void BM_TreeRebuildOnThePage(benchmark::State& state)
{
    dv::test::qtApp();
    Site site;
    EMapPage page(PortsOf(site), nullptr);
    // Each iteration reopens the configuration frame on the same page.
    for (auto _ : state)
        page.OpenEMapConfigFrame();
}
BENCHMARK(BM_TreeRebuildOnThePage)->Unit(benchmark::kMillisecond);

void BM_RecorderMapRepaintOnThePage(benchmark::State& state)
{
    dv::test::qtApp();
    Site site;
    EMapPage page(PortsOf(site), nullptr);
    // Pressing the node and switching tabs happen once, so only PaintSubCHIcon is timed.
    page.pressNode("C_16_64", Qt::LeftButton);
    page.switchTab(1); // the recorder's map, its last channel marked
    for (auto _ : state)
        page.PaintSubCHIcon();
    // The count of scene elements after the last repaint.
    state.counters["elements"] = static_cast<double>(page.scene().elements.size());
}
BENCHMARK(BM_RecorderMapRepaintOnThePage)->Unit(benchmark::kMillisecond);

} // namespace
