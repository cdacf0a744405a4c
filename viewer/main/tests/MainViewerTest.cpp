// The main window offscreen: its menus and tabs, the event grids fed through the control
// host, the reset list and a picture of the whole window for people to look at.
#include "viewer/main/Form_MainViewer.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/time/Clock.h"
#include "common/views/Edition.h"
#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"
#include "viewer/device/Form_COM.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/main/CaptionLabel.h"

#include <QDateTime>
#include <QDir>
#include <QStackedWidget>
#include <QTimer>

#include <gtest/gtest.h>

namespace viewer::main {
namespace {

// Implements both ports the window reads, the alarm list and the session. ResetEvent records its
// arguments as one string and removes the alarm at index. When the list becomes empty it puts back
// the same single entry the list starts with. It then refreshes the viewer's reset list so the
// grid follows at once.
struct Hooks : events::ResetEvents, service::Session {
    const std::vector<events::NonResetEventRec>& NonResetEventList() override { return alarms; }
    void ResetEvent(
        int32_t index, const std::string& type, int32_t channel, int32_t time, int32_t trigger) override
    {
        resets.push_back(std::to_string(index) + " " + type + " " + std::to_string(channel) + " "
            + std::to_string(time) + " " + std::to_string(trigger));
        alarms.erase(alarms.begin() + index);
        if (alarms.empty())
            alarms.push_back({ true, 0, 0, {}, 0 });
        if (viewer)
            viewer->RefreshResetList();
    }
    std::string LoginGroupName() override { return "Operators"; }
    // With this single entry, whose first field is true, the reset grid shows no alarm: column 8
    // stays empty.
    std::vector<events::NonResetEventRec> alarms { { true, 0, 0, {}, 0 } };
    std::vector<std::string> resets;
    Form_MainViewer* viewer = nullptr;
};

class MainViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        // Language 1 gives the English captions the menu test compares against.
        Module_PublicFunction::SetCurrentLanguage(1);
        Module_DB_Access::ResetGlobals();
        device::ResetDeviceGlobals();
        host = std::make_unique<device::Form_COM>();
        MainViewerContext ctx;
        ctx.controlHost = host.get();
        ctx.ports.resetEvents = &hooks;
        ctx.ports.session = &hooks;
        ctx.monitor = QRect(0, 0, 1024, 768);
        // The skin is read from the build's Images/Skin folder only when DV_BINARY_DIR is set.
        if (const char* bin = std::getenv("DV_BINARY_DIR"))
            ctx.skinFolder = QString::fromLocal8Bit(bin) + "/bin/Images/Skin";
        viewer = new Form_MainViewer(nullptr, ctx);
        // The viewer pointer is set only after construction, so ResetEvent can refresh the list.
        hooks.viewer = viewer;
    }
    void TearDown() override
    {
        // The same teardown order as MainViewerRig: unload, deliver deferred deletes, then destroy
        // the host.
        viewer->Unload();
        QCoreApplication::processEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        host.reset();
    }

    Hooks hooks;
    std::unique_ptr<device::Form_COM> host;
    Form_MainViewer* viewer = nullptr;
};

TEST_F(MainViewerTest, MenusAndSideTabsCarryTheirTexts)
{
    const std::vector<std::pair<int, QString>> menu { { 0, "Live Monitor" }, { 1, "Event Monitor" },
        { 2, "Playback" }, { 3, "E-MAP Monitor" }, { 5, "Exit" }, { 6, "Service Mode" },
        { 7, "NVR Overview" }, { 8, "Language" }, { 9, "Version" }, { 11, "KDV" } };
    for (const auto& [i, text] : menu)
        EXPECT_EQ(viewer->lbManu(i)->text(), text) << i;
    // Only the start of the text is checked, since this entry may carry more text after "Lock
    // Screen".
    EXPECT_TRUE(viewer->lbManu(10)->text().startsWith("Lock Screen"));
    if (!Module_DB_Access::kVideoWallEdition) {
        // Without video walls the console entry is hidden and the list closes up.
        EXPECT_TRUE(viewer->lbManu(4)->isHidden());
        EXPECT_LT(viewer->lbManu(11)->y(), viewer->lbManu(5)->y());
        // The list closes up to 3870 twips, which is 3870 / 15 - 2 = 256 pixels.
        EXPECT_EQ(viewer->lbManu(11)->y(), 3870 / 15 - 2);
    } else {
        // The edition keeps the console entry in its place.
        EXPECT_FALSE(viewer->lbManu(4)->isHidden());
        EXPECT_LT(viewer->lbManu(4)->y(), viewer->lbManu(5)->y());
    }

    const std::vector<std::pair<int, QString>> tabs { { 0, "MENU" }, { 1, "TREE" }, { 2, "PATTERN" },
        { 3, "Event" }, { 4, "SEQ" }, { 9, "SYSTEM" }, { 5, "PTZ" }, { 6, "PRESET" }, { 8, "System Info" } };
    for (const auto& [i, text] : tabs)
        EXPECT_EQ(viewer->lbTabSelect(i)->text(), text) << i;

    EXPECT_EQ(viewer->lbInfo_Res(1)->text(), "Operators");
    // The system log (grid 2) already holds one entry from construction, numbered 1 with the text
    // "Open Live Monitor".
    auto& log = viewer->Grid_EventInfo(2);
    ASSERT_EQ(log.Rows(), 2);
    EXPECT_EQ(log.TextMatrix(1, 0), "1");
    EXPECT_EQ(log.TextMatrix(1, 2), "Open Live Monitor");
    EXPECT_EQ(log.TextMatrix(0, 2), "Info");

    // Tabs switch pages; SYSTEM shows page 5, the title tab does nothing.
    viewer->lbTabSelect_Click(9);
    EXPECT_EQ(viewer->TabControl()->currentIndex(), 5);
    // The title tab is ignored, so page 5 stays current.
    viewer->lbTabSelect_Click(8);
    EXPECT_EQ(viewer->TabControl()->currentIndex(), 5);
    viewer->lbTabSelect_Click(4);
    EXPECT_TRUE(viewer->bSEQEnter());
    viewer->lbTabSelect_Click(1);
    EXPECT_FALSE(viewer->bSEQEnter());
    EXPECT_EQ(viewer->TabControl()->currentIndex(), 1);

    // Hover colours and their reset over the skin.
    viewer->lbManu_MouseMove(2);
    EXPECT_EQ(viewer->lbManu(2)->textColour(), QColor(255, 128, 0));
    viewer->lbManu_MouseDown(2);
    EXPECT_EQ(viewer->lbManu(2)->textColour(), QColor(255, 0, 0));
    viewer->lbTabSelect_MouseMove(9);
    viewer->lbTabSelect_MouseMove(0);
    EXPECT_EQ(viewer->lbTabSelect(9)->textColour(), QColor(51, 51, 51));
    EXPECT_EQ(viewer->lbTabSelect(0)->textColour(), QColor(255, 128, 0));
    viewer->ImageSkin_MouseMove();
    EXPECT_EQ(viewer->lbManu(2)->textColour(), QColor(51, 51, 51));
    EXPECT_EQ(viewer->lbTabSelect(0)->textColour(), QColor(51, 51, 51));
}

TEST_F(MainViewerTest, EventsFromTheControlHostFillTheGridNewestFirst)
{
    auto& grid = viewer->Grid_EventInfo(0);
    const int dataRows = grid.Rows() - 1;
    ASSERT_GT(dataRows, 5);
    // Channel 1 * 64 + 3 = 67 is shown in panes 2 and 7, the channel of the newest event sent
    // below.
    viewer->liveGrid().setCurrentChannel(2, 1 * 64 + 3);
    viewer->liveGrid().setCurrentChannel(7, 1 * 64 + 3);
    const int32_t t0 = 1700000000;
    for (int i = 0; i < 450; ++i)
        host->procUpdateCurrentEventList(i % 2, i % 4, 2001, t0 + i, i);
    host->procUpdateCurrentEventList(1, 3, 4101, t0 + 1000, 77); // the newest
    EXPECT_TRUE(viewer->bmyEventListUpdate);

    const auto& list = device::MyCurrentEventList();
    // 451 events were sent and the list keeps the newest 401, newest first. The last one kept is
    // t0 + 449 - 399 = t0 + 50.
    EXPECT_EQ(list.size(), 401u);
    EXPECT_EQ(list[0].lTime, t0 + 1000);
    EXPECT_EQ(list[400].lTime, t0 + 449 - 399); // capped: the oldest fell off

    // The 1000 ms timer consumes the update flag and rebuilds the grid from the list.
    viewer->Timer_1000_Timer();
    EXPECT_FALSE(viewer->bmyEventListUpdate);
    // Recorder 1 and channel 3 appear as "2" and "4", one higher than the numbers sent. Column 6
    // holds the time and column 7 the last argument.
    EXPECT_EQ(grid.TextMatrix(1, 1), "2");
    EXPECT_EQ(grid.TextMatrix(1, 2), "4");
    EXPECT_EQ(grid.TextMatrix(1, 6), QString::number(t0 + 1000));
    EXPECT_EQ(grid.TextMatrix(1, 7), "77");
    // Times fall strictly down the grid, so the newest event is at row 1.
    for (int r = 2; r < grid.Rows(); ++r)
        EXPECT_GT(grid.TextMatrix(r - 1, 6).toInt(), grid.TextMatrix(r, 6).toInt()) << r;
    EXPECT_EQ(grid.TextMatrix(2, 6), QString::number(t0 + 449));
    // The panes showing the newest event's channel flash.
    EXPECT_EQ(viewer->liveGrid().stateLight(2), QColor(255, 0, 0));
    EXPECT_EQ(viewer->liveGrid().stateLight(7), QColor(255, 0, 0));
    EXPECT_TRUE(viewer->liveGrid().Timer_Tri(7).isActive());
    // Pane 3 does not show channel 67, so it does not flash.
    EXPECT_NE(viewer->liveGrid().stateLight(3), QColor(255, 0, 0));
    // No change, no rebuild.
    grid.setTextMatrix(1, 7, "x");
    viewer->Timer_1000_Timer();
    EXPECT_EQ(grid.TextMatrix(1, 7), "x");
}

TEST_F(MainViewerTest, ResetTypeEventMovesToTheResetListAndBack)
{
    auto& grid = viewer->Grid_EventInfo(1);
    viewer->RefreshResetList();
    EXPECT_EQ(grid.TextMatrix(1, 8), "");
    // Channel 70 is recorder 1, channel 6, shown as "2" and "7". Column 8 holds the alarm's index,
    // 0.
    hooks.alarms = { { false, 70, 1700000100, "THREAT", 9 } };
    viewer->RefreshResetList();
    EXPECT_EQ(grid.TextMatrix(1, 1), "2");
    EXPECT_EQ(grid.TextMatrix(1, 2), "7");
    EXPECT_EQ(grid.TextMatrix(1, 4), "THREAT");
    EXPECT_EQ(grid.TextMatrix(1, 8), "0");
    grid.setRow(0);
    grid.setCol(0);
    // The title cell turns red while an alarm is listed and grey (130, 130, 130) once none is
    // left.
    EXPECT_EQ(grid.CellBackColor(), platform::flexgrid::oleRgb(255, 0, 0));

    // A double click on the title row does nothing.
    viewer->Grid_EventInfo_MouseDown(1, 100);
    viewer->Grid_EventInfo_DblClick(1);
    EXPECT_TRUE(hooks.resets.empty());
    // On the alarm's row it resets exactly that alarm, and the list is empty again.
    grid.setRow(1);
    viewer->Grid_EventInfo_MouseDown(1, 400);
    viewer->Grid_EventInfo_DblClick(1);
    ASSERT_EQ(hooks.resets.size(), 1u);
    EXPECT_EQ(hooks.resets[0], "0 THREAT 70 1700000100 9");
    EXPECT_EQ(grid.TextMatrix(1, 8), "");
    grid.setRow(0);
    grid.setCol(0);
    EXPECT_EQ(grid.CellBackColor(), platform::flexgrid::oleRgb(130, 130, 130));
}

// Built with no control host or ports. The system log's first time and the status caption after 90
// minutes both come from the FakeClock, in yyyy/MM/dd HH:mm:ss format.
TEST(MainViewerClock, StatusTimeAndSystemLogReadTheInjectedClock)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    common::time::FakeClock clock;
    const QString start = QDateTime::fromSecsSinceEpoch(clock.wallSeconds()).toString("yyyy/MM/dd HH:mm:ss");
    MainViewerContext ctx;
    ctx.monitor = QRect(0, 0, 1024, 768);
    ctx.clock = &clock;
    auto* viewer = new Form_MainViewer(nullptr, ctx);
    EXPECT_EQ(viewer->Grid_EventInfo(2).TextMatrix(1, 1), start);
    clock.advance(std::chrono::minutes(90));
    viewer->Timer_VideoStatus_Timer();
    EXPECT_EQ(viewer->lbInfo_Res(0)->text(),
        QDateTime::fromSecsSinceEpoch(clock.wallSeconds()).toString("yyyy/MM/dd HH:mm:ss"));
    viewer->Unload();
    QCoreApplication::processEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MainViewerTest, RendersTheWindowForPeopleToSee)
{
    // Events start five minutes before now and are spread over three recorders and five channels,
    // so the picture shows recent, varied rows.
    const int32_t t0 = static_cast<int32_t>(QDateTime::currentSecsSinceEpoch()) - 300;
    for (int i = 0; i < 12; ++i)
        host->procUpdateCurrentEventList(i % 3, i % 5, 2001, t0 + i * 20, i);
    hooks.alarms = { { false, 70, t0 + 50, "THREAT", 9 }, { false, 3, t0 + 90, "OBJECT_LOSS", 2 } };
    viewer->RefreshResetList();
    viewer->Timer_1000_Timer();
    viewer->Timer_VideoStatus_Timer();
    viewer->SystemLogRec("Open Event Monitor");
    viewer->liveGrid().setCurrentChannel(0, 0);
    viewer->show();
    QCoreApplication::processEvents();
    // The pictures go to DV_BINARY_DIR when it is set, otherwise to the current folder. The grab
    // matches the 1024 x 768 monitor rectangle.
    const QString dir
        = QString::fromLocal8Bit(std::getenv("DV_BINARY_DIR") ? std::getenv("DV_BINARY_DIR") : ".");
    const QImage menu = viewer->grab().toImage();
    EXPECT_EQ(menu.size(), QSize(1024, 768));
    EXPECT_TRUE(menu.save(dir + "/main_window.png"));
    // Tab 3, the Event page, is chosen before the second picture is saved.
    viewer->lbTabSelect_Click(3);
    QCoreApplication::processEvents();
    EXPECT_TRUE(viewer->grab().toImage().save(dir + "/main_window_events.png"));
}

} // namespace
} // namespace viewer::main
