/*
 * Tests the full-screen monitor grid in two layers. The first is a set of pure rules that count
 * windows, number the cells, map a pointer coordinate to a row or column index, and decide what a
 * click does. The second is the MonitorGrid widget, wired to a LiveGrid that runs on a recording
 * fake kernel. The widget test configures recorders through the database globals and resets them
 * at its end, so that other tests start clean.
 */
#include "viewer/live/MonitorGrid.h"
#include "viewer/live/LiveGrid.h"

#include "common/views/ViewGlobals.h"
#include "tests/support/QtApp.h"
#include "viewer/live/tests/LiveTestSupport.h"

#include <gtest/gtest.h>

using namespace viewer::live;

namespace {

TEST(MonitorGridRules, NumberingFollowsMonitorsAndEdition)
{
    // Without the edition the window count is capped at 2; with the edition it equals the monitor
    // count.
    EXPECT_EQ(FullScreenWindowCount(1, false), 1);
    EXPECT_EQ(FullScreenWindowCount(2, false), 2);
    EXPECT_EQ(FullScreenWindowCount(4, false), 2);
    EXPECT_EQ(FullScreenWindowCount(4, true), 4);
    // Three monitors, edition off: only cells 1 and 2.
    EXPECT_EQ(MonitorCellNumber(0, 0, 2, 3), 1);
    EXPECT_EQ(MonitorCellNumber(0, 2, 2, 3), 2);
    EXPECT_EQ(MonitorCellNumber(0, 4, 2, 3), 0);
    EXPECT_EQ(MonitorCellNumber(0, 1, 2, 3), 0); // a gap
    // Ten monitors with the edition: the second row holds 6 .. 10.
    EXPECT_EQ(MonitorCellNumber(2, 0, 10, 10), 6);
    EXPECT_EQ(MonitorCellNumber(2, 8, 10, 10), 10);
}

TEST(MonitorGridRules, PointerToRowAndColumn)
{
    // Even indexes are cells 600 units wide and odd indexes are gaps 75 units wide, so 600 .. 674
    // is gap 1; ten indexes end at 5 * 675 = 3375, and four end at 1350.
    EXPECT_EQ(MonitorGridIndex(0, 10), 0);
    EXPECT_EQ(MonitorGridIndex(599, 10), 0);
    EXPECT_EQ(MonitorGridIndex(600, 10), 1);
    EXPECT_EQ(MonitorGridIndex(675, 10), 2);
    EXPECT_EQ(MonitorGridIndex(3374, 10), 9);
    EXPECT_EQ(MonitorGridIndex(3375, 10), -1);
    EXPECT_EQ(MonitorGridIndex(1349, 4), 3);
    EXPECT_EQ(MonitorGridIndex(1350, 4), -1);
}

TEST(MonitorGridRules, Clicks)
{
    // Maps window n to monitor n + 1 for the click decisions.
    const auto second = [](int n) { return n + 1; }; // window n on monitor n + 1
    EXPECT_EQ(ClickMonitorCell(0, false, false, 1, second).action, MonitorClick::NoRecorder);
    EXPECT_EQ(ClickMonitorCell(0, true, false, 1, second).action, MonitorClick::Nothing);
    auto r = ClickMonitorCell(1, true, false, 1, second);
    EXPECT_EQ(r.action, MonitorClick::Open);
    EXPECT_TRUE(r.stopMainPanes);
    r = ClickMonitorCell(2, true, false, 1, second);
    EXPECT_EQ(r.window, 1);
    EXPECT_FALSE(r.stopMainPanes);
    EXPECT_EQ(ClickMonitorCell(1, true, true, 1, second).action, MonitorClick::RefusedInSequence);
    EXPECT_EQ(ClickMonitorCell(2, true, true, 1, second).action, MonitorClick::Open);
}

// Records, in order, the notice ids the grid shows.
class Informations : public Notices {
public:
    void ShowInformation(int32_t id) override { shown.push_back(id); }
    std::vector<int32_t> shown;
};

TEST(MonitorGridWidget, OneMonitorStopsTheMainPanesAndOpensWindowOne)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    Module_DB_Access::ScreenLayoutInfo() = {};
    Module_DB_Access::ScreenLayoutInfo().Form_MainViewer = 1;
    viewer::live::test::FakeKernel kernel;
    Informations info;
    LiveGrid grid;
    grid.setKernel(&kernel);
    grid.setPorts({ .notices = &info });
    MonitorGrid monitors;
    monitors.setGrid(&grid);
    std::vector<int> opened;
    monitors.setOpenFullScreen([&](int n) { opened.push_back(n); });
    monitors.setMonitorCount(1);
    monitors.DrawFullscreenGrid();
    // One monitor gives one window, so the cell at column 2 holds no number.
    EXPECT_EQ(monitors.cellNumber(0, 0), 1);
    EXPECT_EQ(monitors.cellNumber(0, 2), 0);

    monitors.GridFullscreen_Click(0, 1);
    EXPECT_EQ(info.shown, (std::vector<int32_t> { 92 })); // no recorder yet
    viewer::live::test::AddChannel(0);
    // With a recorder configured, cell (0, 1) is a gap and opens nothing.
    monitors.GridFullscreen_Click(0, 1);
    EXPECT_TRUE(opened.empty());
    monitors.GridFullscreen_Click(0, 0);
    EXPECT_EQ(opened, (std::vector<int> { 0 }));
    EXPECT_EQ(kernel.calls.size(), 64u); // every main pane released
    grid.enterSequence();
    monitors.GridFullscreen_Click(0, 0);
    EXPECT_EQ(info.shown.back(), 137);

    monitors.GridFullscreen_MouseMove(100, 100);
    EXPECT_TRUE(monitors.hovered(0, 0));
    // x = 650 falls in the 600 .. 674 gap, so the hover clears.
    monitors.GridFullscreen_MouseMove(650, 100); // a gap
    EXPECT_FALSE(monitors.hovered(0, 0));
    monitors.resetHover();
    EXPECT_EQ(monitors.iHoverRow, -1);
    grid.setKernel(nullptr);
    Module_DB_Access::ResetGlobals();
}

} // namespace
