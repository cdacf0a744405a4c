/*
 * Checks the monitor table of Module_GetMonitorInfo and the clsMonitors list against
 * FakeMonitorProvider layouts, where the primary is handle 101. One parameterized test compares
 * table, desktop bounds and probe order for each layout. The others cover points off every
 * monitor, a monitor between probes, no multi-monitor support, an enumeration meeting more
 * monitors than announced, and form centring.
 */
#include "common/app/AppGlobals.h"
#include "common/system/FakeMonitorProvider.h"
#include "common/system/Module_GetMonitorInfo.h"
#include "common/system/clsMonitors.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QWidget>
#include <fstream>
#include <gtest/gtest.h>
#include <limits>
#include <sstream>

using namespace common::system;
using Module_GetMonitorInfo::MonitorRect;

namespace {

std::vector<int32_t> handles(const clsMonitors& m)
{
    std::vector<int32_t> out;
    for (const auto& x : m.Monitors)
        out.push_back(x.Handle);
    return out;
}

struct TableCase {
    const char* name;
    FakeMonitorProvider provider;
    std::vector<MonitorRect> table;
    PixelRect desktop; // left, top, width, height
    std::vector<int32_t> probeOrder;
};

struct MonitorLayouts : ::testing::TestWithParam<int> { };

// In the four-monitor layout the top row, 103 on the left and 104 on the right, is probed before
// the lower row, 102 and then the primary 101.
std::vector<TableCase> cases()
{
    return {
        { "one", FakeMonitorProvider::single(), { { 0, 0, 1080, 1920 } }, { 0, 0, 1920, 1080 }, { 101 } },
        { "two, primary right", FakeMonitorProvider::twoPrimaryRight(),
            { { 0, 0, 1080, 1920 }, { -1920, 0, 1080, 1920 } }, { -1920, 0, 3840, 1080 }, { 102, 101 } },
        { "four around the primary", FakeMonitorProvider::fourAroundPrimary(),
            { { 0, 0, 1080, 1920 }, { -1920, 0, 1080, 1920 }, { -1920, -1080, 1080, 1920 },
                { 0, -1080, 1080, 1920 } },
            { -1920, -1080, 3840, 2160 }, { 103, 104, 102, 101 } },
    };
}

TEST_P(MonitorLayouts, TableDesktopAndProbeOrder)
{
    const TableCase c = cases()[static_cast<size_t>(GetParam())];
    SCOPED_TRACE(c.name);
    // FillMonitorTable fills module-wide state, so the count, the fill index and the list are read
    // back after it.
    Module_GetMonitorInfo::FillMonitorTable(c.provider);
    EXPECT_EQ(Module_GetMonitorInfo::MonitorCount(), static_cast<int16_t>(c.table.size()));
    EXPECT_EQ(Module_GetMonitorInfo::MonitorFillIndex(), static_cast<int16_t>(c.table.size()));
    EXPECT_EQ(Module_GetMonitorInfo::MonitorList(), c.table);

    clsMonitors list(c.provider);
    EXPECT_EQ(list.DesktopLeft(), c.desktop.left);
    EXPECT_EQ(list.DesktopTop(), c.desktop.top);
    EXPECT_EQ(list.DesktopWidth(), c.desktop.right);
    EXPECT_EQ(list.DesktopHeight(), c.desktop.bottom);
    EXPECT_EQ(handles(list), c.probeOrder);
    // Every fake monitor is 1920 x 1080 with a work area 40 pixels short at the bottom, and item
    // must return the address of the stored element.
    for (const auto& m : list.Monitors) {
        EXPECT_EQ(m.Width, 1920);
        EXPECT_EQ(m.Height, 1080);
        EXPECT_EQ(m.WorkBottom, m.Bottom - 40);
        EXPECT_EQ(list.item(QString::number(m.Handle)), &m);
    }
    list.Refresh();
    EXPECT_EQ(handles(list), c.probeOrder) << "a refresh replaces the list";
}

// Each value indexes cases().
INSTANTIATE_TEST_SUITE_P(Monitors, MonitorLayouts, ::testing::Values(0, 1, 2));

// (5000, 5000) lies off every monitor, so the flag decides between 0 and the primary. (-1, -1)
// lies on the top-left monitor and (-1, 0) on the one left of the primary, while INT32_MAX gives 0
// whatever the flag.
TEST(Monitors, PointsOutsideEveryMonitor)
{
    const auto p = FakeMonitorProvider::fourAroundPrimary();
    clsMonitors list(p);
    EXPECT_EQ(list.GetMonitorFromXYPoint(5000, 5000, MONITOR_DEFAULTTONULL), 0);
    EXPECT_EQ(list.GetMonitorFromXYPoint(5000, 5000, MONITOR_DEFAULTTOPRIMARY), 101);
    EXPECT_EQ(list.GetMonitorFromXYPoint(-1, -1, MONITOR_DEFAULTTONULL), 103);
    EXPECT_EQ(list.GetMonitorFromXYPoint(-1, 0, MONITOR_DEFAULTTONULL), 102);
    EXPECT_EQ(list.GetMonitorFromXYPoint(std::numeric_limits<int32_t>::max(), 0, 1), 0);
}

// With the grid starting at x = 0, the probe centres near the second monitor fall at x = 1600 and
// 2240. Those lie on either side of its span 1920 .. 2200, so no probe lands on it.
TEST(Monitors, SmallMonitorBetweenProbesIsMissed)
{
    FakeMonitorProvider p({ { 1, { 0, 0, 1920, 1080 }, { 0, 0, 1920, 1080 } },
        { 2, { 1920, 0, 2200, 400 }, { 1920, 0, 2200, 400 } } });
    clsMonitors list(p);
    EXPECT_EQ(handles(list), std::vector<int32_t> { 1 });
}

// A provider reporting no monitors makes Refresh build the handle-0 pseudo-monitor, and the
// desktop metrics fall back to 0 and the screen's size.
TEST(Monitors, SystemWithoutMultiMonitorSupport)
{
    const auto p = FakeMonitorProvider::noMultiMonitor(1280, 1024);
    clsMonitors list(p);
    ASSERT_EQ(list.Monitors.size(), 1u);
    const clsMonitor& m = list.Monitors.front();
    EXPECT_NE(list.item("0"), nullptr);
    EXPECT_EQ(m.Handle, 0);
    EXPECT_EQ(m.Right, 1280);
    EXPECT_EQ(m.Bottom, 1024);
    EXPECT_EQ(m.WorkRight, 1280);
    EXPECT_EQ(m.WorkBottom, 1024);
    EXPECT_EQ(list.DesktopLeft(), 0);
    EXPECT_EQ(list.DesktopWidth(), 1280);
    EXPECT_EQ(list.DesktopHeight(), 1024);
}

// Points the application folder at a temporary directory for the test's log output, and clears it
// afterwards.
struct EnumOverflow : ::testing::Test {
    EnumOverflow() { common::app::setAppFolder(dir.path()); }
    ~EnumOverflow() override { common::app::setAppFolder({}); }
    dv::test::TempDir dir;
};

// The provider announces 2 of the 4 monitors, so the table keeps the first 2. Every file under the
// folder is read and searched for both expected strings.
TEST_F(EnumOverflow, MoreMonitorsThanAnnouncedAreLoggedAndStopTheEnumeration)
{
    auto four = FakeMonitorProvider::fourAroundPrimary();
    FakeMonitorProvider p(four.monitors(), 2);
    Module_GetMonitorInfo::FillMonitorTable(p);
    ASSERT_EQ(Module_GetMonitorInfo::MonitorList().size(), 2u);
    EXPECT_EQ(Module_GetMonitorInfo::MonitorFillIndex(), 2);
    EXPECT_EQ(Module_GetMonitorInfo::MonitorList()[1], (MonitorRect { -1920, 0, 1080, 1920 }));
    std::string all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (e.is_regular_file()) {
            std::ifstream in(e.path());
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
    }
    EXPECT_NE(all.find("Module_GetMonitorInfo - MonitorEnumProc"), std::string::npos);
    EXPECT_NE(all.find("R_QDX"), std::string::npos);
}

struct CenterForm : ::testing::Test {
    // A Qt application must exist before any QWidget is made.
    CenterForm() { dv::test::qtApp(); }
};

TEST_F(CenterForm, OnThePrimaryInTheWorkAreasSize)
{
    const auto p = FakeMonitorProvider::fourAroundPrimary();
    clsMonitors list(p);
    QWidget form;
    p.placeWindow(form, { -3000, -3000, -3000 + 800, -3000 + 600 });
    list.CenterFormOnMonitor(form);
    // work area 1920 x 1040: offsets (28800 - 12000) div 2 and (15600 - 9000) div 2, in twips.
    const auto r = p.windowRect(form).value();
    // 8400 and 3300 twips are 560 and 220 pixels, and the width is kept.
    EXPECT_EQ(r.left, 8400 / 15);
    EXPECT_EQ(r.top, 3300 / 15);
    EXPECT_EQ(r.width(), 800);
}

TEST_F(CenterForm, OnTheReferenceFormsMonitorWithNegativeCoordinates)
{
    const auto p = FakeMonitorProvider::fourAroundPrimary();
    clsMonitors list(p);
    QWidget form;
    QWidget reference;
    p.placeWindow(form, { 0, 0, 800, 600 });
    // The reference sits on the top-left monitor, so the same 560, 220 offsets count from its
    // corner at -1920, -1080.
    p.placeWindow(reference, { -1800, -1000, -1500, -800 }); // on the top-left monitor
    list.CenterFormOnMonitor(form, &reference);
    const auto r = p.windowRect(form).value();
    EXPECT_EQ(r.left, -1920 + 560);
    EXPECT_EQ(r.top, -1080 + 220);
}

TEST_F(CenterForm, LargerThanTheWorkAreaStartsBeforeTheCorner)
{
    const auto p = FakeMonitorProvider::single();
    clsMonitors list(p);
    QWidget form;
    // A 2000 x 1100 form on a 1920 x 1040 work area gives (28800 - 30000) / 2 = -600 and (15600 -
    // 16500) / 2 = -450 twips. Those are -40 and -30 pixels.
    p.placeWindow(form, { 0, 0, 2000, 1100 });
    list.CenterFormOnMonitor(form);
    const auto r = p.windowRect(form).value();
    EXPECT_EQ(r.left, -40);
    EXPECT_EQ(r.top, -30);
}

TEST_F(CenterForm, WorkAreaBelowATopTaskBarIsNotOffset)
{
    // The work area is 1920 x 980, giving (28800 - 13500) / 2 = 7650 and (14700 - 7200) / 2 = 3750
    // twips, with no 100-pixel shift for where the work area starts.
    FakeMonitorProvider p({ { 7, { 0, 0, 1920, 1080 }, { 0, 100, 1920, 1080 } } });
    const auto pos = centerOnMonitorTwips(p.monitors().front(), 900 * 15, 480 * 15);
    EXPECT_EQ(pos.left, 510 * 15);
    EXPECT_EQ(pos.top, 250 * 15) << "centred in the work area's size from the monitor's own corner";
}

} // namespace
