// Triggers and the manual-recording keep-alive travelling through the CGI command control to
// a simulated recorder on loopback.
#include "viewer/events/EventService.h"

#include "common/db/Globals.h"
#include "common/time/Clock.h"
#include "platform/quillon/Quillon.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/EventHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace viewer::events {
namespace {

using simulator::devicehttp::EventSite;
using simulator::devicehttp::ReceivedRequest;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

class EventServiceDevice : public ::testing::Test {
protected:
    // All three slots point at one loopback recorder, with sub-channel 1's id 6 as the camera in
    // every request. Only slot 0 supports custom events and is marked reachable.
    void SetUp() override
    {
        dv::test::qtApp();
        Module_DB_Access::ResetGlobals();
        device::ResetDeviceGlobals();
        ASSERT_TRUE(recorder.start());
        auto& list = Module_DB_Access::KDTList();
        const char* types[] = { "KDT", "KDT", "KDT856" };
        for (size_t s = 0; s < 3; ++s) {
            list[s].sKDT_IP = "127.0.0.1";
            list[s].iKDT_HttpPort = recorder.httpPort();
            list[s].sKDT_UserName = "admin";
            list[s].sKDT_Password = "admin";
            list[s].sKDT_DeviceType = types[s];
            list[s].iSub_ChannelID[1] = 6;
        }
        // With custom-event support, slot 0's triggers take the custom form; slot 1 gets the
        // motion form.
        list[0].bKDT_CEventSupport = true;
        list[0].bKDT_Reachable = true;
    }

    EventServiceContext context()
    {
        EventServiceContext c;
        c.quillon = [this] { return &quillon; };
        c.clock = &clock;
        return c;
    }

    // The requests of one kind the recorder has seen so far.
    std::vector<ReceivedRequest> seen(const char* prefix)
    {
        std::vector<ReceivedRequest> out;
        for (const auto& r : recorder.state().received())
            if (r.target.startsWith(prefix))
                out.push_back(r);
        return out;
    }

    SimulatedDevice recorder;
    platform::quillon::Quillon quillon;
    common::time::FakeClock clock;
};

TEST_F(EventServiceDevice, ThreeTriggersLeaveInThreeTicksOldestFirst)
{
    EventService s(context());
    s.SendMotionTriggers(); // nothing queued: nothing sent
    // The first argument is server × 64 + channel. Mode 1 becomes subtype 2001, and the fourth
    // argument goes into the user data.
    s.Drumvane_OnIMDetectStart(0 * 64 + 1, 1, 1700000000, 3); // plain CGI, custom triggers
    s.Drumvane_OnIMDetectStart(2 * 64 + 1, 2, 1700000001, 4); // XML family
    s.Drumvane_OnIMDetectStart(1 * 64 + 1, 1, 1700000002, 5); // plain CGI, motion form
    // Each tick sends one queued trigger, oldest first, so the queue shrinks to 2, 1 and then 0.
    for (size_t tick = 1; tick <= 3; ++tick) {
        s.SendMotionTriggers();
        EXPECT_EQ(s.QueuedTriggers().size(), 3 - tick);
    }
    // Sending is asynchronous. Slot 2's KDT856 type sends an XML command instead of the CGI path.
    ASSERT_TRUE(waitUntil([&] { return seen("/event/").size() + seen("/xmlcmd.cgi").size() == 3; }));
    const auto cgi = seen("/event/");
    ASSERT_EQ(cgi.size(), 2u);
    EXPECT_EQ(
        cgi[0].target, "/event/cmstrigger.cgi?action=custom&camera=6&subtype=2001&userdata=0,1,3,1700000000");
    EXPECT_EQ(cgi[1].target, "/event/cmstrigger.cgi?action=motion&camera=6&timestamp=1700000002");
    const auto xml = seen("/xmlcmd.cgi");
    ASSERT_EQ(xml.size(), 1u);
    EXPECT_TRUE(
        xml[0].xmlCommand.contains("<CMD ID=\"16395\" ><UserData>CUSTOM_SET,2,1,4,1700000001</UserData>"))
        << xml[0].xmlCommand.toStdString();
    EXPECT_TRUE(xml[0].xmlCommand.contains("<CH>6</CH><Type>3002</Type><Index>2002</Index>"));
    // Each request waits in the control host's table for its reply, the trigger under its tag.
    const auto& table = device::ProXMLReturnArray();
    EXPECT_TRUE(
        std::any_of(table.begin(), table.end(), [](const auto& e) { return e.sTag == "cmstrigger,0-1"; }));
}

TEST_F(EventServiceDevice, ManualRecordingIsSentAtOnceThenEveryTenSeconds)
{
    // The simulated recorder answers the account-id query with 5.
    simulator::devicehttp::installEventHandlers(recorder.state(), EventSite { .accountId = 5 });
    EventService s(context());
    s.SetManualRecordList(0, "1,3");
    const char* path = "/system/manualrecord.cgi?uid=5&camera=1,3&action=1";
    // SetManualRecordList asks for the account id and then sends the list at once.
    ASSERT_TRUE(waitUntil([&] { return seen("/system/manualrecord.cgi").size() == 1; }));
    EXPECT_EQ(seen("/system/manualrecord.cgi")[0].target, path);
    EXPECT_EQ(s.AccountId(0), 5);
    // At 9999 ms the keep-alive is not yet due; at 10 000 ms it is sent again.
    clock.advance(std::chrono::milliseconds(9999));
    s.ManualRecordKeepAlive();
    clock.advance(std::chrono::milliseconds(1));
    s.ManualRecordKeepAlive();
    ASSERT_TRUE(waitUntil([&] { return seen("/system/manualrecord.cgi").size() == 2; }));
    EXPECT_EQ(seen("/system/manualrecord.cgi")[1].target, path);
    EXPECT_EQ(seen("/command.cgi").size(), 1u); // the account id is asked once
    const auto& table = device::ProXMLReturnArray();
    EXPECT_TRUE(std::any_of(
        table.begin(), table.end(), [](const auto& e) { return e.sTag == "manualrecord,0-1,3"; }));
}

// An answer with no number leaves the id at 0, so the request carries uid=0. The next keep-alive
// asks for the id again, giving two queries in all.
TEST_F(EventServiceDevice, AnAnswerWithoutANumberKeepsTheIdZeroAndItIsAskedAgain)
{
    simulator::devicehttp::installEventHandlers(
        recorder.state(), EventSite { .accountIdWithoutNumber = true });
    EventService s(context());
    s.SetManualRecordList(0, "2");
    ASSERT_TRUE(waitUntil([&] { return seen("/system/manualrecord.cgi").size() == 1; }));
    EXPECT_EQ(seen("/system/manualrecord.cgi")[0].target, "/system/manualrecord.cgi?uid=0&camera=2&action=1");
    clock.advance(std::chrono::seconds(10));
    s.ManualRecordKeepAlive();
    ASSERT_TRUE(waitUntil([&] { return seen("/system/manualrecord.cgi").size() == 2; }));
    EXPECT_EQ(seen("/command.cgi").size(), 2u);
}

TEST_F(EventServiceDevice, AnUnreachableRecorderIsNotAskedForItsIdAndXmlFamiliesGetTheCommand)
{
    // Slot 0 is unreachable, so no id is asked for and uid=0 is sent.
    Module_DB_Access::KDTList()[0].bKDT_Reachable = false;
    EventService s(context());
    s.SetManualRecordList(0, "1");
    s.SetManualRecordList(2, "4");
    // The second change sends every list again: server 0 twice, server 2 once.
    ASSERT_TRUE(waitUntil(
        [&] { return seen("/system/manualrecord.cgi").size() == 2 && seen("/xmlcmd.cgi").size() == 1; }));
    EXPECT_TRUE(seen("/command.cgi").empty());
    EXPECT_EQ(seen("/system/manualrecord.cgi")[0].target, "/system/manualrecord.cgi?uid=0&camera=1&action=1");
    // Slot 2's XML family gets command 24579 with its camera list instead of the CGI path.
    const auto xml = seen("/xmlcmd.cgi");
    EXPECT_TRUE(
        xml.back().xmlCommand.contains("<CMD ID=\"24579\"><UserData>2</UserData><Param><CHList><CH>4</CH>"))
        << xml.back().xmlCommand.toStdString();
}

} // namespace
} // namespace viewer::events
