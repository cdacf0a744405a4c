// Event intake and its effects, with the ports around it recorded: triggers queued, alarms
// kept and reset in the kernel, event actions, pop-ups.
#include "viewer/events/EventService.h"

#include "common/db/Globals.h"
#include "common/time/Clock.h"
#include "tests/support/QtApp.h"
#include "viewer/events/AlertSender.h"
#include "viewer/events/AnalyticsKernel.h"
#include "viewer/fullscreen/Popups.h"

#include <gtest/gtest.h>

#include <string>
#include <tuple>
#include <vector>

namespace viewer::events {
namespace {

// Records each event action as action, channel and text.
struct Alerts : AlertSender {
    std::vector<std::tuple<int, int32_t, std::string>> actions;
    void RunEventAction(int16_t action, int32_t channel, const QString& text) override
    {
        actions.emplace_back(action, channel, text.toStdString());
    }
};

// Records each reset as channel, type and trigger, and always reports 0.
struct Kernel : AnalyticsKernel {
    std::vector<std::tuple<int32_t, int32_t, int32_t>> resets;
    int32_t IM_ResetAlarm(int32_t channel, int32_t type, int32_t trigger) override
    {
        resets.emplace_back(channel, type, trigger);
        return 0;
    }
};

// Records pop-up starts and the slots closed.
struct PopupLog : fullscreen::Popups {
    std::vector<fullscreen::PopupStart> started;
    std::vector<int> closed;
    void StartPopupVideo(const fullscreen::PopupStart& s) override { started.push_back(s); }
    void ClosePopup(int slot) override { closed.push_back(slot); }
};

class EventServiceTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        Module_DB_Access::ResetGlobals();
        device::ResetDeviceGlobals();
        auto& list = Module_DB_Access::KDTList();
        // Server 0: plain CGI, link 11, motion detection on channels 1 and 2.
        list[0].sKDT_IP = "127.0.0.1";
        list[0].sKDT_DeviceType = "KDT";
        // Link 11 is stored in lKDT_EventConnID. Remote events name channels from one, so channel
        // 1 maps to index 0, named door.
        list[0].iKDT_Num = 1;
        list[0].lKDT_EventConnID = 11;
        list[0].bSub_CH_Cam_MD_Enabled[0] = true;
        list[0].bSub_CH_Cam_MD_Enabled[1] = true;
        list[0].iSub_Channel[0] = 1;
        list[0].sSub_CH_Name[0] = "door";
        list[0].iSub_ChannelID[0] = 1;
        // Server 1: of the family that reports nothing back.
        list[1].sKDT_IP = "127.0.0.2";
        list[1].sKDT_DeviceType = "OrlaqPro";
        // Server 2: XML family on protocol session 40.
        list[2].sKDT_IP = "127.0.0.3";
        list[2].sKDT_DeviceType = "KDT856";
        list[2].bSub_CH_Cam_MD_Enabled[3] = true;
        device::ProConnectionRec session;
        session.iServer = 2;
        session.lConnectID = 40;
        // Session 40 in the connection table ties notify events to server 2.
        device::ProConnectionTable().push_back(session);
        // Group 0, the login group, holds the live right that pop-ups need.
        Module_DB_Access::GroupList()[0].Live_all = 1;
    }

    EventServiceContext context()
    {
        EventServiceContext c;
        // Each port reads fixture members at call time, so tests can set closing or popupsWanted
        // after construction. The pop-up area is 1920 × 1040 px, given in twips.
        c.alerts = [this] { return &alerts; };
        c.popups = [this] { return &popups; };
        c.kernel = [this] { return &kernel; };
        c.closing = [this] { return closing; };
        c.popupsWanted = [this] { return popupsWanted; };
        c.loginGroup = [] { return int16_t { 0 }; };
        c.refreshResetLists = [this] { ++refreshes; };
        c.popupArea = [] { return PopupArea { 1920 * kTwipsPerPixel, 1040 * kTwipsPerPixel }; };
        c.clock = &clock;
        return c;
    }

    Alerts alerts;
    Kernel kernel;
    PopupLog popups;
    common::time::FakeClock clock;
    bool closing = false;
    bool popupsWanted = false;
    int refreshes = 0;
};

TEST_F(EventServiceTest, AnalyticsEventsQueueTriggersExceptForTheSilentFamily)
{
    EventService s(context());
    // Modes 1 to 6 queue type codes 2001 to 2006. The fourth argument becomes the item's third
    // field.
    for (int mode = 1; mode <= 6; ++mode)
        s.Drumvane_OnIMDetectStart(5, mode, 1000 + mode, 3);
    // The OrlaqPro server still runs its action but queues no trigger, which gives seven actions
    // and six triggers.
    s.Drumvane_OnIMDetectStart(64 + 2, 1, 2000, 1); // OrlaqPro
    ASSERT_EQ(s.QueuedTriggers().size(), 6u);
    EXPECT_EQ(s.QueuedTriggers()[0], (MDTriggerItem { 5, 2001, 3, 1001 }));
    EXPECT_EQ(s.QueuedTriggers()[5], (MDTriggerItem { 5, 2006, 3, 1006 }));
    ASSERT_EQ(alerts.actions.size(), 7u);
    // Analytics actions use 15 with the packed channel code and a text chosen by mode.
    EXPECT_EQ(alerts.actions[1], (std::tuple<int, int32_t, std::string> { 15, 5, "Threat Detection" }));
    EXPECT_EQ(alerts.actions[6], (std::tuple<int, int32_t, std::string> { 15, 66, "Motion Detection" }));
    // An unknown mode still queues (code 0) and runs the action with no text.
    s.Drumvane_OnIMDetectStart(5, 9, 3000, 1);
    EXPECT_EQ(s.QueuedTriggers().back().typeCode, 0);
    EXPECT_EQ(std::get<2>(alerts.actions.back()), "");
}

TEST_F(EventServiceTest, ThreatStaysUntilResetAndTheResetReachesTheKernel)
{
    EventService s(context());
    // Modes 2 and 3 are kept until reset; each kept entry raises one refresh, giving 2.
    s.Drumvane_OnIMDetectStart(70, 2, 100, 4); // threat
    s.Drumvane_OnIMDetectStart(71, 3, 101, 6); // object loss
    s.Drumvane_OnIMDetectStart(72, 4, 102, 1); // tripwire: not kept
    s.Drumvane_OnIMDetectStart(70, 5, 103, 4); // the analytics' own reset removes nothing
    ASSERT_EQ(s.NonResetEventList().size(), 2u);
    EXPECT_EQ(refreshes, 2);
    EXPECT_EQ(s.NonResetEventList()[0].sType, "THREAT");
    // The arguments are index, type, channel, time and trigger. An entry that does not match
    // changes nothing.
    s.ResetEvent(5, "THREAT", 70, 100, 4); // no such entry: nothing at all
    EXPECT_TRUE(kernel.resets.empty());
    EXPECT_EQ(refreshes, 2);
    // Index 1 is reset first, so index 0 still names the threat afterwards. The kernel gets type 8
    // for object loss and 4 for threat, plus the trigger passed in.
    s.ResetEvent(1, "OBJECT_LOSS", 71, 101, 6);
    s.ResetEvent(0, "THREAT", 70, 100, 4);
    EXPECT_EQ(
        kernel.resets, (std::vector<std::tuple<int32_t, int32_t, int32_t>> { { 71, 8, 6 }, { 70, 4, 4 } }));
    EXPECT_TRUE(NothingWaits(s.NonResetEventList()));
    EXPECT_EQ(refreshes, 4);
}

TEST_F(EventServiceTest, LinkEventsOfUnknownLinksOrChannelsAreDropped)
{
    popupsWanted = true;
    EventService s(context());
    // The arguments are link, time, type and channel. Channels outside 1..64 are refused.
    s.Drumvane_OnRemoteHostEvent(11, 500, 8193, 0); // channel 0
    s.Drumvane_OnRemoteHostEvent(11, 500, 8193, 65); // beyond 64
    s.Drumvane_OnRemoteHostEvent(99, 500, 8193, 1); // no recorder has link 99
    s.Drumvane_OnRemoteHostEvent(11, 500, 8193, 3); // no motion detection on channel 3
    EXPECT_TRUE(alerts.actions.empty());
    EXPECT_TRUE(popups.started.empty());
    s.Drumvane_OnRemoteHostEvent(11, 500, 8193, 1);
    s.Drumvane_OnRemoteHostEvent(11, 501, 2, 2);
    s.Drumvane_OnRemoteHostEvent(11, 502, 12290, 2); // custom: no action, a pop-up
    // Type 8193 gives action 16 with the motion text and type 2 the sensor text, both on the
    // zero-based channel.
    EXPECT_EQ(alerts.actions,
        (std::vector<std::tuple<int, int32_t, std::string>> {
            { 16, 0, "Motion Detection from Camera" }, { 16, 1, "Sensor Detection from Camera" } }));
    ASSERT_EQ(popups.started.size(), 2u); // channel 1's second event keeps its pop-up
    EXPECT_EQ(popups.started[0].caption, "NVR1 CH1 door");
    // The pop-up records the zero-based channel, so channel 2 appears as 1.
    EXPECT_EQ(popups.started[1].channel, 1);
    EXPECT_TRUE(s.QueuedTriggers().empty()); // recorder events send no trigger back
}

TEST_F(EventServiceTest, NotifyEventsAreReadByNameAndGated)
{
    EventService s(context());
    // The time first: read by name it is still channel 4 of server 2.
    const std::string text = R"(<NOTIFY><Event Time="1700000001" CH="4" Type="2001" Index="3"/></NOTIFY>)";
    // Attributes are read by name, so their order does not matter. Session 40 gives server 2, and
    // CH 4 gives channel index 3, that is channel 2 × 64 + 3.
    s.Live_Zephyrix_OnNotifyEvent(40, text);
    EXPECT_EQ(alerts.actions,
        (std::vector<std::tuple<int, int32_t, std::string>> {
            { 16, 2 * 64 + 3, "Motion Detection from Camera" } }));
    const auto rec = s.XMLParser_NotifyEvent(40, text);
    EXPECT_EQ(rec.iServer, 2);
    EXPECT_EQ(rec.iChannel, 3);
    EXPECT_EQ(rec.iEventType, 2001);
    EXPECT_EQ(rec.iTriggerID, 3);
    EXPECT_EQ(rec.lTime, 1700000001);
    // An unknown session, a channel without motion detection: no action, no entry.
    const std::string other = R"(<NOTIFY><Event CH="1" Time="5" Type="2001" Index="0"/></NOTIFY>)";
    s.Live_Zephyrix_OnNotifyEvent(41, text);
    s.Live_Zephyrix_OnNotifyEvent(40, other);
    EXPECT_EQ(alerts.actions.size(), 1u);
    // A record that is refused carries time -1, whether the session is unknown, the channel has no
    // motion detection, or the event is empty.
    EXPECT_EQ(s.XMLParser_NotifyEvent(41, text).lTime, -1);
    EXPECT_EQ(s.XMLParser_NotifyEvent(40, other).lTime, -1);
    EXPECT_EQ(s.XMLParser_NotifyEvent(40, "<NOTIFY/>").lTime, -1);
}

TEST_F(EventServiceTest, WhileClosingEventsAreIgnoredAtEntry)
{
    EventService s(context());
    closing = true;
    // Every handler checks closing first, so none of the three leaves a trace.
    s.Drumvane_OnIMDetectStart(5, 2, 1, 1);
    s.Drumvane_OnRemoteHostEvent(11, 1, 8193, 1);
    s.Live_Zephyrix_OnNotifyEvent(40, R"(<Event CH="4" Time="1" Type="2001"/>)");
    EXPECT_TRUE(alerts.actions.empty());
    EXPECT_TRUE(s.QueuedTriggers().empty());
    EXPECT_TRUE(NothingWaits(s.NonResetEventList()));
}

TEST_F(EventServiceTest, TheTriggerQueueDropsItsOldestPastTheCap)
{
    EventService s(context());
    // After cap + 5 events with times 0 to cap + 4, the oldest five are gone and the front holds
    // time 5.
    for (size_t i = 0; i < kMaxQueuedTriggers + 5; ++i)
        s.Drumvane_OnIMDetectStart(5, 1, static_cast<int64_t>(i), 1);
    ASSERT_EQ(s.QueuedTriggers().size(), kMaxQueuedTriggers);
    EXPECT_EQ(s.QueuedTriggers().front().time, 5);
    EXPECT_EQ(s.QueuedTriggers().back().time, static_cast<int32_t>(kMaxQueuedTriggers + 4));
}

TEST_F(EventServiceTest, PopupsNeedTheLiveRightAndCloseTenSecondsAfterTheLastEvent)
{
    popupsWanted = true;
    EventService s(context());
    // Login group 1 lacks the live right, so its service opens no pop-up. Both services write to
    // the same log.
    Module_DB_Access::GroupList()[1].Live_all = 0;
    auto c = context();
    c.loginGroup = [] { return int16_t { 1 }; };
    EventService denied(std::move(c));
    denied.Drumvane_OnIMDetectStart(0, 1, 1, 1);
    EXPECT_TRUE(popups.started.empty());

    // Code 0 means server 0, channel 0. The pop-up goes to slot 0 in the bottom-right corner with
    // the server's address.
    s.Drumvane_OnIMDetectStart(0, 1, 1, 1);
    ASSERT_EQ(popups.started.size(), 1u);
    const auto& p = popups.started[0];
    EXPECT_EQ(p.slot, 0);
    EXPECT_EQ(p.left_twips, 1920 * kTwipsPerPixel - kPopupWidth_twips);
    EXPECT_EQ(p.top_twips, 1040 * kTwipsPerPixel - kPopupHeight_twips);
    EXPECT_EQ(p.address, "127.0.0.1");
    clock.advance(std::chrono::seconds(6));
    // A new event on the same channel reuses the pop-up and restarts its keep time from 6 s.
    s.Drumvane_OnIMDetectStart(0, 1, 2, 1); // kept from now
    clock.advance(std::chrono::seconds(6));
    s.EventTimerTick();
    EXPECT_TRUE(popups.closed.empty());
    clock.advance(std::chrono::seconds(4));
    // Closing happens 10 s after the renewal. At 6 s after it the pop-up was still open.
    s.EventTimerTick();
    EXPECT_EQ(popups.closed, std::vector<int> { 0 });
    EXPECT_EQ(popups.started.size(), 1u);
}

} // namespace
} // namespace viewer::events
