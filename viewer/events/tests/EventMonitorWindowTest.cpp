// The event monitor window driven by hand: current events and the live view, a played
// event against a simulated recorder, offline rows and missing rights, layout and views.
#include "viewer/events/EventLogSearcher.h"
#include "viewer/events/EventMonitorRows.h"
#include "viewer/events/EventPlayGroups.h"
#include "viewer/events/Form_EventMonitor.h"
#include "viewer/events/tests/EventMonitorFixtures.h"

#include "common/db/KDTInfo.h"
#include "common/lang/LangText.h"
#include "common/time/LocalZone.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/quillon/Quillon.h"
#include "platform/tessaline/Tessaline.h"
#include "tools/simulator/archive/Archive.h"
#include "tools/simulator/devicehttp/ArchiveHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/live/LiveKernel.h"

#include "tests/support/QtApp.h"

#include <QDateEdit>
#include <QDateTime>
#include <QTimeEdit>
#include <QToolButton>

#include <gtest/gtest.h>

#include <array>
#include <set>

namespace viewer::events {
namespace {

using Module_DB_Access::KDTInfo;
using Module_PublicFunction::GetLangText;
using simulator::archive::Archive;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;
namespace L = EventMonitorLayout;

constexpr int64_t kNow = 1'780'000'000; // 2026-05-28 20:26:40 UTC
constexpr int32_t kPlayIndex = 2111;

// Stands in for the live kernel. It records every connect request and counts disconnects instead
// of opening video. It also mirrors the requested channel index into the Tessaline's current
// channel, and sets it to -1 on disconnect, so the window reads back the channel state it just
// asked for.
struct FakeKernel final : live::LiveKernel {
    int32_t Connect(const live::ConnectRequest& r, platform::tessaline::Tessaline& video) override
    {
        connects.push_back(r);
        video.set_lCurrentChannel(r.lChannelIndex);
        return 1;
    }
    void Disconnect(platform::tessaline::Tessaline& video) override
    {
        ++disconnects;
        video.set_lCurrentChannel(-1);
    }
    std::vector<live::ConnectRequest> connects;
    int disconnects = 0;
};

// Builds one current-event record through the shared fixture. The type defaults to 2001, so most
// tests vary only the server, channel and time.
device::CurrentEventRec ev(int16_t server, int16_t channel, int32_t time, int16_t type = 2001)
{
    return test::Event(server, channel, time, type);
}

class EventMonitorWindowTest : public ::testing::Test {
protected:
    // The offscreen platform lets widgets be built without a display. TZ is set to UTC before the
    // zone is refreshed, so local-time strings and the date and time pickers agree with plain
    // arithmetic on kNow. Every slot of the event list is then reset to an empty record.
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        setenv("TZ", "UTC", 1);
        common::time::RefreshZone();
        dv::test::qtApp();
        clock.setWall(common::time::Clock::WallTime {} + std::chrono::seconds(kNow));
        for (auto& e : events)
            e = device::CurrentEventRec {};
    }

    // Fills slot server of kdts, so server must lie in 0..15. The name counts from one, so slot 0
    // shows as Rec1. Sub-channel 1 is named Door, which is the text the list shows in column 9 for
    // events on channel 1.
    void addRecorder(int server, const char* type, quint16 port, bool reachable = true)
    {
        KDTInfo& k = kdts[static_cast<size_t>(server)];
        k = test::SimRecorderSlot(port, type, reachable);
        k.sKDT_Name = "Rec" + std::to_string(server + 1);
        k.sSub_CH_Name[1] = "Door";
    }

    // Newest first, as the control host keeps the list.
    void push(const device::CurrentEventRec& e)
    {
        // Shifts every entry one place toward the end and drops the last one, freeing index 0.
        // After pushing A and then B, the list reads B, A, then empty records.
        std::copy_backward(events.begin(), events.end() - 1, events.end());
        events[0] = e;
    }

    // The window gets its surroundings only through this context. Each callback reads fixture
    // members at call time, not at open time. A test can therefore change rights, playTime, events
    // or kdts after opening, and the window sees the change on its next tick.
    std::unique_ptr<Form_EventMonitor> open(QRect monitor = QRect(0, 0, 1280, 1024))
    {
        EventMonitorContext c;
        c.clock = &clock;
        c.kernel = [this] { return &kernel; };
        c.playTime = [this](platform::tessaline::Tessaline&) { return playTime; };
        c.control = &quillon;
        c.recorders = [this] { return std::span<const KDTInfo>(kdts); };
        c.currentEvents = [this]() -> const device::CurrentEventList& { return events; };
        c.registerNotify = [this](device::EventListWindow* w) { registered.insert(w); };
        c.unregisterNotify = [this](device::EventListWindow* w) { registered.erase(w); };
        // Only the right number is checked; the first two arguments are ignored.
        c.allowed = [this](int, int, int right) { return rights.count(right) > 0; };
        // Only the text id is kept; the second argument is dropped.
        c.message = [this](int text, int) { messages.push_back(text); };
        c.monitor = monitor;
        c.playIndex = kPlayIndex;
        return std::make_unique<Form_EventMonitor>(std::move(c));
    }

    common::time::FakeClock clock;
    FakeKernel kernel;
    // Reported as the video's play position whenever the window asks through the playTime
    // callback, which Time_Play_Timer does.
    int32_t playTime = 0;
    platform::quillon::Quillon quillon;
    // The recorders span covers all 16 slots, including the empty ones.
    std::array<KDTInfo, 16> kdts {};
    device::CurrentEventList events {};
    std::set<device::EventListWindow*> registered;
    // Rights 0, 1 and 2 are granted by default. Keeping only 2 stops the live view, and dropping 2
    // blocks the playback click.
    std::set<int> rights { 0, 1, 2 };
    std::vector<int> messages;
};

TEST_F(EventMonitorWindowTest, NewestEventFirstAndLiveWithoutReconnecting)
{
    addRecorder(0, "OrlaqPro", 80);
    auto w = open();
    EXPECT_TRUE(registered.count(w.get()));
    // Before any event, only the title row is present.
    EXPECT_EQ(w->grid(0).Rows(), 1);

    push(ev(0, 1, kNow - 2));
    // The flag is raised before the one-second tick so that the tick rebuilds the grid from the
    // current-event list.
    w->bmyEventListUpdate = true;
    w->Timer1000_Timer();
    ASSERT_EQ(w->grid(0).Rows(), 2);
    // In column 1, server and channel each count from one in three digits: server 0, channel 1
    // gives 001002, followed by the event time.
    EXPECT_EQ(w->grid(0).TextMatrix(1, 1), "001002-" + QString::number(kNow - 2));
    EXPECT_EQ(w->grid(0).TextMatrix(1, 9), "Door");
    // The 100 ms tick opens the live view for the newest event. It uses channel index kPlayIndex +
    // 1, camera 2 for the event on channel 1, and type 5.
    w->Timer100_Timer();
    ASSERT_EQ(kernel.connects.size(), 1u);
    EXPECT_EQ(kernel.connects[0].lChannelIndex, kPlayIndex + 1);
    EXPECT_EQ(kernel.connects[0].lCameraID, 2);
    EXPECT_EQ(kernel.connects[0].lChType, 5);
    // Connecting the live channel puts text 187 in detail row 8 and leaves the play state Idle, so
    // a live view does not count as playback.
    w->Video_OnConnectionStatus(kPlayIndex + 1, 1);
    EXPECT_EQ(w->detail().TextMatrix(8, 1), GetLangText(187));
    EXPECT_EQ(w->pane().playState, EventPane::Idle);

    // Five seconds later: the list is redrawn, newest first; the live view stays.
    clock.advance(std::chrono::seconds(5));
    push(ev(0, 0, kNow + 3, 3002));
    w->bmyEventListUpdate = true;
    w->Timer1000_Timer();
    w->Timer100_Timer();
    ASSERT_EQ(w->grid(0).Rows(), 3);
    EXPECT_EQ(w->grid(0).TextMatrix(1, 1), "001001-" + QString::number(kNow + 3));
    // The older event has moved down to row 2; column 0 numbers the rows from 1.
    EXPECT_EQ(w->grid(0).TextMatrix(2, 0), "2");
    // There is still one connect, even though the newest event is now on channel 0.
    EXPECT_EQ(kernel.connects.size(), 1u);

    // A user without the live right gets the list but no live view.
    rights = { 2 };
    clock.advance(std::chrono::seconds(20));
    push(ev(0, 1, kNow + 30));
    w->bmyEventListUpdate = true;
    w->Timer1000_Timer();
    w->Timer100_Timer();
    EXPECT_EQ(w->grid(0).Rows(), 4);
    EXPECT_EQ(kernel.connects.size(), 1u);

    // Closing takes the window off the notify set it joined when it was opened.
    w->close();
    EXPECT_TRUE(registered.empty());
}

TEST_F(EventMonitorWindowTest, RowClickPlaysFromThreeSecondsBeforeAndReturnsToLive)
{
    // A loopback HTTP simulator with archive handlers answers the playback requests. start must
    // succeed before httpPort is used.
    SimulatedDevice device;
    auto archive = std::make_shared<Archive>(Archive::makeDefault(2, kNow));
    simulator::devicehttp::installArchiveHandlers(device.state(), archive);
    ASSERT_TRUE(device.start());
    addRecorder(0, "OrlaqPro", device.httpPort());
    // The event lies 600 s before the clock's now.
    const int32_t t = kNow - 600;
    push(ev(0, 1, t));
    auto w = open();
    ASSERT_EQ(w->grid(0).Rows(), 2);

    w->gridEventList_Click(0, 0); // the title row plays nothing
    // No request reached the recorder.
    EXPECT_TRUE(device.state().received().empty());
    // Clicking row 1 plays from 3 s before the event, so playStart is t - 3. Detail row 5 shows
    // that start in local time.
    w->gridEventList_Click(0, 1);
    EXPECT_EQ(w->pane().listMode, EventPane::PlayingCurrent);
    EXPECT_EQ(w->pane().playStart, t - 3);
    EXPECT_EQ(
        w->detail().TextMatrix(5, 1), QString::fromStdString(EventMonitorRows::LocalTimeWithDst(t - 3)));
    // Row 8 shows "-" until a play position is reported.
    EXPECT_EQ(w->detail().TextMatrix(8, 1), "-");
    // Column 7 turns to Read once the row has been played.
    EXPECT_EQ(w->grid(0).TextMatrix(1, 7), "Read");
    // A language switch changes labels and titles only.
    w->ChangeLanguage();
    EXPECT_EQ(
        w->detail().TextMatrix(5, 1), QString::fromStdString(EventMonitorRows::LocalTimeWithDst(t - 3)));
    // Row 0's label is redrawn in the current language.
    EXPECT_EQ(w->detail().TextMatrix(0, 0), "NVR NO. :");
    EXPECT_EQ(w->grid(0).TextMatrix(1, 7), "Read");
    // The window holds one playback group at the recorder. The event's channel 1 appears there as
    // channel 2, and the group contains only that channel.
    const int32_t group = w->playGroups().held().id;
    ASSERT_GE(group, 1);
    ASSERT_TRUE(archive->group(group));
    EXPECT_EQ(archive->group(group)->channels, (std::vector<int> { 2 }));

    w->Timer100_Timer(); // disconnect and clean
    w->Timer100_Timer(); // connect the playback
    // This is the only connect, because no live view was open. It uses kPlayIndex, type 1, and the
    // group id as user data.
    ASSERT_EQ(kernel.connects.size(), 1u);
    EXPECT_EQ(kernel.connects[0].lChannelIndex, kPlayIndex);
    EXPECT_EQ(kernel.connects[0].lChType, 1);
    EXPECT_EQ(kernel.connects[0].lUserData, group);
    w->Video_OnConnectionStatus(kPlayIndex, 1);
    EXPECT_EQ(w->pane().playState, EventPane::Playing);
    // The recorder begins playing on its own thread, so the check polls until the group reports
    // playing. It then starts at playStart.
    ASSERT_TRUE(waitUntil([&] { return archive->group(group) && archive->group(group)->playing; }));
    EXPECT_EQ(archive->group(group)->position, t - 3);

    // Time_Play_Timer shows what the playTime callback reports in detail row 8.
    playTime = t - 3;
    w->Time_Play_Timer();
    EXPECT_EQ(
        w->detail().TextMatrix(8, 1), QString::fromStdString(EventMonitorRows::LocalTimeWithDst(t - 3)));
    // Playback is still on 13 s into the wall-clock time and has ended 990 ms later. The window
    // therefore ends a played event somewhere after 13 s and by 13.99 s.
    clock.advance(std::chrono::seconds(13));
    w->Time_Play_Timer();
    EXPECT_EQ(w->pane().playState, EventPane::Playing);
    clock.advance(std::chrono::milliseconds(990));
    w->Time_Play_Timer();
    EXPECT_EQ(w->pane().listMode, EventPane::CurrentView);
    EXPECT_EQ(w->detail().TextMatrix(8, 1), GetLangText(187));
    // Back in the current view, the next 100 ms tick reopens the live view on kPlayIndex + 1.
    w->Timer100_Timer();
    ASSERT_EQ(kernel.connects.size(), 2u);
    EXPECT_EQ(kernel.connects[1].lChannelIndex, kPlayIndex + 1);

    // Closing releases the group at its recorder.
    w->close();
    EXPECT_FALSE(archive->group(group));
}

TEST_F(EventMonitorWindowTest, OfflineRowAndMissingRight)
{
    SimulatedDevice device;
    auto archive = std::make_shared<Archive>(Archive::makeDefault(2, kNow));
    simulator::devicehttp::installArchiveHandlers(device.state(), archive);
    ASSERT_TRUE(device.start());
    // Slot 0 is marked unreachable and slot 1 reachable, both on the same simulator port.
    addRecorder(0, "KDT", device.httpPort(), false);
    addRecorder(1, "KDT", device.httpPort());
    // Pushed oldest first, so server 0's event ends up in row 1 and server 1's in row 2.
    push(ev(1, 0, kNow - 100));
    push(ev(0, 0, kNow - 50));
    auto w = open();
    ASSERT_EQ(w->grid(0).Rows(), 3);
    // Column 8 shows whether each row's recorder is reachable.
    EXPECT_EQ(w->grid(0).TextMatrix(1, 8), "OFF");
    EXPECT_EQ(w->grid(0).TextMatrix(2, 8), "ON");
    // Clicking the offline row puts text 189 in row 8 and connects nothing.
    w->gridEventList_Click(0, 1);
    EXPECT_EQ(w->detail().TextMatrix(8, 1), GetLangText(189));
    EXPECT_TRUE(kernel.connects.empty());

    // Without right 2, clicking the online row ends with message 139 before any request reaches
    // the recorder.
    rights = { 0, 1 };
    w->gridEventList_Click(0, 2);
    EXPECT_EQ(messages, (std::vector<int> { 139 }));
    EXPECT_EQ(GetLangText(139).isEmpty(), false);
    EXPECT_TRUE(device.state().received().empty());
    EXPECT_EQ(w->pane().playState, EventPane::Idle);
}

TEST_F(EventMonitorWindowTest, SearchViewPagesThroughABrandOneLog)
{
    SimulatedDevice device;
    auto archive = std::make_shared<Archive>(Archive::makeDefault(2, kNow));
    // Fifty stored events, one minute apart, alternating between channels 1 and 2. The first one
    // lies 36 000 s before now.
    std::vector<simulator::archive::ArchiveEvent> stored;
    const int64_t first = kNow - 36'000;
    for (int i = 0; i < 50; ++i)
        stored.push_back({ 1 + i % 2, first + 60 * i, 8193, i });
    archive->setEvents(stored);
    simulator::devicehttp::installArchiveHandlers(device.state(), archive);
    ASSERT_TRUE(device.start());
    addRecorder(2, "KDT", device.httpPort());
    auto w = open();
    // Opens the search view. Its page size comes from the layout: more than one row but fewer than
    // 50 events, so paging is needed.
    w->picBorderBtn_Click(0);
    const int rows = w->grid(1).Rows();
    ASSERT_GT(rows, 2);
    ASSERT_LT(rows - 1, 50);
    // The search starts one minute before the first stored event. The pickers read UTC because TZ
    // is UTC.
    const QDateTime start = QDateTime::fromSecsSinceEpoch(first - 60, Qt::UTC);
    w->datePicker().setDate(start.date());
    w->timePicker().setTime(start.time());
    w->lbSearch_Click();
    // Next stays disabled while a search is running.
    EXPECT_FALSE(w->nextLabel().isEnabled());
    // Results arrive on another thread. This polls the 100 ms tick until row 1 shows the event at
    // the given time; recorder slot 2 appears as 003 and channel 1 as 001.
    auto drawnFrom = [&](int64_t time) {
        return waitUntil([&] {
            w->Timer100_Timer();
            return w->grid(1).TextMatrix(1, 1) == "003001-" + QString::number(time);
        });
    };
    ASSERT_TRUE(drawnFrom(first));
    // The page is full: its last row is numbered rows - 1.
    EXPECT_EQ(w->grid(1).TextMatrix(rows - 1, 0), QString::number(rows - 1));
    EXPECT_TRUE(w->nextLabel().isEnabled());
    // Next continues from the newest event of the page.
    const int64_t newest = first + 60 * (rows - 2);
    w->lbSearchNext_Click();
    EXPECT_FALSE(w->nextLabel().isEnabled());
    ASSERT_TRUE(waitUntil([&] {
        w->Timer100_Timer();
        // Only the time is matched, since the newest event's channel depends on its position.
        return w->grid(1).TextMatrix(1, 1).endsWith(QString::number(newest));
    }));
    // The next page starts with that same event and numbers its rows from 1 again.
    EXPECT_EQ(w->grid(1).TextMatrix(1, 0), "1");
}

TEST_F(EventMonitorWindowTest, LayoutMonitorAndViews)
{
    // The search list holds whole rows, at least 3 pixels above the next-page button.
    L::Inputs in;
    in.width = 1920;
    in.height = 1080;
    for (auto& p : in.pieces)
        p = { 20, 40 };
    const auto g = L::LayOut(in);
    // The list height is a whole number of rows, and its bottom sits at least 3 px above the
    // button. One more row would cross that line, so the list takes every row that fits.
    EXPECT_EQ(g.list1.height % L::kListRowPx, 0);
    EXPECT_LE(g.list1.bottom(), g.nextButton.top - 3);
    EXPECT_GT(g.list1.bottom() + L::kListRowPx, g.nextButton.top - 3);
    EXPECT_EQ(g.list1Rows, g.list1.height / L::kListRowPx);
    // The video width is 393 px for this 1920×1080 input.
    EXPECT_EQ(g.video.width, 393);

    // Two monitors: the layout's monitor 2, and the first for a number past the last.
    const std::array<L::Rect, 2> monitors { L::Rect { 0, 0, 1920, 1080 }, L::Rect { 1920, 0, 1280, 1024 } };
    // Monitor numbers count from one.
    EXPECT_EQ(L::MonitorFor(2, monitors, {}), monitors[1]);
    EXPECT_EQ(L::MonitorFor(3, monitors, {}), monitors[0]);
    // A window opened on a monitor takes its rectangle as geometry, with the search panel in state
    // 0.
    auto w = open(QRect(1920, 0, 1280, 1024));
    EXPECT_EQ(w->geometry(), QRect(1920, 0, 1280, 1024));
    EXPECT_EQ(w->searchPanelState(), 0);

    // The search view at 00:30 starts the search at 23:30 of the day before.
    clock.setWall(common::time::Clock::WallTime {} + std::chrono::seconds(1'780'014'600)); // 2026-05-29 00:30
    w->picBorderBtn_Click(0);
    EXPECT_EQ(w->pane().listMode, EventPane::LogView);
    // Opening the search view sets panel state 2, shows grid 1 and hides grid 0.
    EXPECT_EQ(w->searchPanelState(), 2);
    EXPECT_FALSE(w->grid(1).isHidden());
    EXPECT_TRUE(w->grid(0).isHidden());
    EXPECT_EQ(w->datePicker().date(), QDate(2026, 5, 28));
    EXPECT_EQ(w->timePicker().time(), QTime(23, 30, 0));
    EXPECT_FALSE(w->nextLabel().isEnabled());
    // A second click closes the search view and shows the current list again.
    w->picBorderBtn_Click(0);
    EXPECT_EQ(w->searchPanelState(), 0);
    EXPECT_FALSE(w->grid(0).isHidden());
}

} // namespace
} // namespace viewer::events
