// The control host: event routing, window notification, the 100 ms queue service driven
// tick by tick against the simulated recorder, the keep-alive test and the unload order.
#include "viewer/device/Form_COM.h"

#include "common/db/Globals.h"
#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/ModuleCGI.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/time/Clock.h"
#include "common/util/SyncSlots.h"
#include "platform/quillon/Quillon.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/CommandChannelHandlers.h"
#include "tools/simulator/devicehttp/DeviceHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/EventListWindow.h"
#include "viewer/device/KernelControl.h"
#include "viewer/device/RecordSync.h"
#include "viewer/device/RecordingIndex.h"
#include "viewer/device/RecordingIndexWriter.h"
#include "viewer/device/RequestQueues.h"
#include "viewer/device/ServiceForm.h"

#include <QTcpServer>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <pugixml.hpp>

namespace viewer::device {
namespace {

using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

// An event-list window known only by its form name. The tests read bmyEventListUpdate, the flag
// the host sets on each window it notifies.
struct Window : EventListWindow {
    explicit Window(std::string n)
        : name(std::move(n))
    {
    }
    std::string formName() const override { return name; }
    std::string name;
};

// Records each forwarded call as a line of text so that a test can compare the whole sequence.
// XMLParser_NotifyEvent returns whatever the test put in notifyResult.
struct Service : ServiceForm {
    void Drumvane_OnIMDetectStart(int32_t c, int32_t m, int64_t t, int32_t trig) override
    {
        calls.push_back("IMDetectStart " + std::to_string(c) + " " + std::to_string(m) + " "
            + std::to_string(t) + " " + std::to_string(trig));
    }
    void Drumvane_OnGetEventPictureResult(int32_t, const std::string& p, int32_t, int32_t) override
    {
        calls.push_back("EventPicture " + p);
    }
    void Drumvane_OnGetSnapshot(int32_t, int32_t, const std::string& p) override
    {
        calls.push_back("Snapshot " + p);
    }
    void Drumvane_OnConvertToAVIResult(int32_t id, int32_t) override
    {
        calls.push_back("AVI " + std::to_string(id));
    }
    void Drumvane_OnRemoteHostEvent(
        int32_t id, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
        calls.push_back("RemoteHost " + std::to_string(id));
    }
    void Live_Zephyrix_OnNotifyEvent(int32_t, const std::string&) override { calls.push_back("LiveNotify"); }
    CurrentEventRec XMLParser_NotifyEvent(int32_t, const std::string&) override { return notifyResult; }
    void ScoutwellCtrl1_ReceiveDevice(int32_t n) override { calls.push_back("Devices " + std::to_string(n)); }
    void GetTransmitReturn(const std::string& tag, std::string& reply) override
    {
        // Only the first three characters of the reply are kept; the queue test expects "OK\n"
        // there.
        calls.push_back("Transmit " + tag + " " + reply.substr(0, 3));
    }
    void SetProEventSnapshotState(int16_t s) override
    {
        calls.push_back("SnapshotState " + std::to_string(s));
    }
    std::vector<std::string> calls;
    CurrentEventRec notifyResult;
};

// Logs into a vector the test owns, so the order of Shutdown and IM_Release can still be checked
// after unloading.
struct Kernel : KernelControl {
    explicit Kernel(std::vector<std::string>& l)
        : log(l)
    {
    }
    void Shutdown() override { log.push_back("Shutdown"); }
    void IM_Release() override { log.push_back("IM_Release"); }
    std::vector<std::string>& log;
};

// SaveProRECSynctoDB reads the entry's lBeginTime from the queue at the moment of the call and
// logs "channel:begin:flag count". The other writes succeed without storing anything.
struct Writer : RecordingIndexWriter {
    int32_t SaveRECSynctoDB(int32_t, int32_t, const std::string&) override { return 1; }
    int32_t SaveProRECSynctoDB(int32_t k, int32_t ch, const std::string& flags) override
    {
        const auto& e = ProXMLReturnArray()[static_cast<size_t>(k)];
        saved.push_back(
            std::to_string(ch) + ":" + std::to_string(e.lBeginTime) + ":" + std::to_string(flags.size()));
        return 1;
    }
    void UpdateReturnTimeToDB(int32_t, const std::string&, int64_t, int64_t, int64_t) override { }
    std::vector<std::string> saved;
};

class FormComTest : public ::testing::Test {
protected:
    // The globals are reset before the form is built, so each test starts with empty queues and
    // tables. The service, the writer and the fake clock are set before any event is driven.
    void SetUp() override
    {
        dv::test::qtApp();
        Module_DB_Access::ResetGlobals();
        ResetDeviceGlobals();
        form = std::make_unique<Form_COM>();
        form->setServiceForm(&service);
        form->setRecordingIndexWriter(&writer);
        form->setClock(clock);
        // The tests drive Timer100_Timer and Timer1000_Timer by hand: the form's own timers
        // would serve the queues while a test still waits for all its answers.
        for (QTimer* t : form->findChildren<QTimer*>(QString(), Qt::FindDirectChildrenOnly))
            t->stop();
    }
    void TearDown() override { form.reset(); }

    // Puts a sent request's handle into the XML queue as the senders do.
    int32_t queue(int handle, int32_t server = -1, const std::string& tag = {})
    {
        // Kind 1 takes a slot of the XML queue. The entry is then served only when the test calls
        // Timer100_Timer.
        const int32_t k
            = Module_PublicFunction::GetFreeSyncSlot(1, KDTGroupReturnArray(), ProXMLReturnArray());
        auto& e = ProXMLReturnArray()[static_cast<size_t>(k)];
        e.lHandle = handle;
        e.lServer = server;
        e.sTag = tag;
        e.lSendTime = static_cast<int32_t>(now);
        return k;
    }

    common::time::FakeClock clock;
    // The fake clock's wall time, read once at construction; clock is declared first, so it
    // already exists. The tests compare stored times with this value.
    const int64_t now = clock.wallSeconds();
    Service service;
    Writer writer;
    std::unique_ptr<Form_COM> form;
};

TEST_F(FormComTest, KernelEventsAreForwardedAndListed)
{
    Window viewer("Form_MainViewer"), emap("Form_EMap"), playback("Form_PlayBack");
    form->proRegistEventNotify(&viewer);
    form->proRegistEventNotify(&emap);
    // Channel index 70 is expected below as server 1, channel 6, which fits 64 channels per server
    // (70 = 64 + 6). The kernel's time 12345 is not used.
    form->Drumvane_OnIMDetectStart(70, 1, 12345, 4);
    const auto& list = MyCurrentEventList();
    EXPECT_EQ(list[0].iServer, 1);
    EXPECT_EQ(list[0].iChannel, 6);
    EXPECT_EQ(list[0].iEventType, 2001);
    EXPECT_EQ(list[0].lTime, static_cast<int32_t>(now)); // the PC's time, not the kernel's
    // Only the main viewer is told. Form_EMap is registered too, but its flag stays false, and the
    // playback window was never registered.
    EXPECT_TRUE(viewer.bmyEventListUpdate);
    EXPECT_FALSE(emap.bmyEventListUpdate);
    EXPECT_FALSE(playback.bmyEventListUpdate);

    viewer.bmyEventListUpdate = false;
    form->Drumvane_OnIMDetectStart(70, 1, 0, 4); // the same event again: listed once, nobody told
    EXPECT_FALSE(viewer.bmyEventListUpdate);

    // Recorder 5 is bound to event link 33, with motion detection on its second channel, so the
    // first remote-host event below is listed.
    Module_DB_Access::KDTList()[5].sKDT_IP = "10.0.0.5";
    Module_DB_Access::KDTList()[5].lKDT_EventConnID = 33;
    Module_DB_Access::KDTList()[5].bSub_CH_Cam_MD_Enabled[1] = true;
    // Reported channels count from 1: channel 2 is listed as channel 1, the index whose motion
    // detection is enabled.
    form->Drumvane_OnRemoteHostEvent(33, 500, 8193, 0, 0, 0, 2, 1);
    form->Drumvane_OnRemoteHostEvent(34, 600, 8193, 0, 0, 0, 2, 1); // no recorder has link 34
    form->Drumvane_OnRemoteHostEvent(33, 700, 8193, 0, 0, 0, 3, 1); // no motion detection there
    form->Drumvane_OnRemoteHostEvent(33, 800, 8193, 0, 0, 0, 65, 1); // no such channel
    // Only the first of the four remote-host events is listed. All four still reach the service
    // form, as the call list below shows.
    EXPECT_EQ(list[1].iServer, 5);
    EXPECT_EQ(list[1].iChannel, 1);
    EXPECT_EQ(list[2].lTime, -1);
    form->Drumvane_OnGetSnapshot(1, 2, "/tmp/a.jpg");
    form->Drumvane_OnConvertToAVIResult(3, 0);
    form->proUnRegistEventNotify(&viewer);
    viewer.bmyEventListUpdate = false;
    // After unregistering, a newly listed event no longer flags the viewer.
    form->procUpdateCurrentEventList(0, 0, 1, 900, 1);
    EXPECT_FALSE(viewer.bmyEventListUpdate);
    // Every kernel event is forwarded to the service form, whether or not it was listed. Both
    // IMDetectStart lines carry the host's time, not the 12345 or 0 the kernel gave.
    EXPECT_EQ(service.calls,
        (std::vector<std::string> { "IMDetectStart 70 1 1700000000 4", "IMDetectStart 70 1 1700000000 4",
            "RemoteHost 33", "RemoteHost 34", "RemoteHost 33", "RemoteHost 33", "Snapshot /tmp/a.jpg",
            "AVI 3" }));
}

TEST_F(FormComTest, ProtocolEventsOfUnknownSessionsAreDropped)
{
    auto& table = ProConnectionTable();
    table[0].iServer = 2;
    table[0].lConnectID = 0;
    service.notifyResult = { 2, 3, 8193, 7, 1000 };
    // Session 5 matches no entry of the connection table, so the event is dropped before the
    // service form parses it.
    form->Zephyrix_OnNotifyEvent(5, QStringLiteral("<NOTIFY/>"));
    EXPECT_TRUE(service.calls.empty());
    // Session 0 belongs to server 2, so the entry the service returns (channel 3) is listed.
    form->Zephyrix_OnNotifyEvent(0, QStringLiteral("<NOTIFY/>"));
    EXPECT_EQ(MyCurrentEventList()[0].iChannel, 3);
    form->Zephyrix_OnResponse(9, QStringLiteral("<RESPONSE Ver=\"1\" ID=\"28680\" RET=\"0\"/>"));
    form->Zephyrix_OnNotifyServiceStatus(0, 9);
    EXPECT_EQ(table[0].iServiceStatus, 9);
    const size_t before = service.calls.size();
    form->Zephyrix_OnRequestSnapshot(1, -4); // not the host's request
    EXPECT_EQ(service.calls.size(), before);
    std::vector<std::string> pictures;
    // An extra receiver gets event pictures alongside the service form.
    form->setEventPictureReceiver([&](int32_t id, const std::string& path, int32_t, int32_t) {
        pictures.push_back(std::to_string(id) + path);
    });
    form->Drumvane_OnGetEventPictureResult(7, "/tmp/a.bmp", 1, 0);
    EXPECT_EQ(service.calls.back(), "EventPicture /tmp/a.bmp");
    EXPECT_EQ(pictures, std::vector<std::string> { "7/tmp/a.bmp" });
    // Once the request is claimed, its failure (-4) reaches the service as state -1.
    form->ClaimSnapshotRequest(1);
    form->Zephyrix_OnRequestSnapshot(1, -4);
    EXPECT_EQ(service.calls.back(), "SnapshotState -1");
    // An address that no recorder has gives -1.
    EXPECT_EQ(form->GetKDTIndexByAddress("x", 1), -1);
}

TEST_F(FormComTest, QueueServiceRoutesOneFinishedRequestPerTick)
{
    // The simulated recorder with command-channel handlers answers all three requests sent below.
    SimulatedDevice device;
    ASSERT_TRUE(device.start());
    simulator::devicehttp::installCommandChannelHandlers(device.state());
    const int port = device.httpPort();
    auto& control = form->QuillonCtrl1();
    auto& kdt = Module_DB_Access::KDTList();
    kdt[3].iKDT_Maxchannel = 4;
    // A recorder entry with a pending sync and a failed mark of -3, so the test can see the mark
    // rise when the answer arrives.
    MyDeviceArray() = { DeviceArrayRec { .iServer = 3,
        .sDeviceType = "KDT856",
        .sIP = "127.0.0.1",
        .iHttpPort = port,
        .iSyncPending = 1,
        .lSyncStatus = -3 } };

    // The first request is a 24578 status command whose UserData names server 3; its reply updates
    // the channel status of recorder 3.
    Module_XML::CmdDocument status(24578);
    status.userData("GetCHSt,3").param();
    const int h1 = control.PostXML("127.0.0.1", port, "admin", "admin", 1,
        QString::fromStdString("type=action&xml=" + status.text()), 0, -1);
    int32_t timeout = 10;
    // The second request is a tagged CGI request. Its tag "camstatus_mv,3-0" reaches
    // GetTransmitReturn together with the reply.
    const std::string h2 = ModuleCGI::SendCGIRequest(control, "127.0.0.1", port, "admin", "admin",
        "/camstatus.cgi", "", timeout, "camstatus_mv,3-0", 0, 1);
    RecSyncRec request;
    request.sCHList = "1";
    request.lBeginTime = 1000;
    request.lEndTime = 4600;
    request.iSegCount = 60;
    // The third request is a 28675 record sync for channel 1 over 1000 to 4600 in 60 segments.
    const int h3 = control.PostXML("127.0.0.1", port, "admin", "admin", 1,
        QString::fromStdString(Module_XML::Compose_GetRecSync_XML(request, "KDT856", "RecSync")), 0, -1);
    ASSERT_GT(h1, 0);
    ASSERT_GT(h3, 0);
    const int32_t k1 = queue(h1);
    queue(std::stoi(h2), 3, "camstatus_mv");
    const int32_t k3 = queue(h3, 4, "RecSync");
    ProXMLReturnArray()[static_cast<size_t>(k3)].lSendTime = static_cast<int32_t>(now - 75);
    auto& q = ProXMLReturnArray();
    // All three completions arrive before the first tick. The ticks below therefore show one entry
    // served per tick, lowest done index first, regardless of arrival order.
    ASSERT_TRUE(waitUntil([&] { return q[0].bDone && q[1].bDone && q[2].bDone; }));

    // The first tick serves only the status request: its handle is freed and the service form
    // hears nothing.
    form->Timer100_Timer();
    EXPECT_EQ(kdt[3].lSub_CH_Status[0], 2); // channel status applied
    EXPECT_EQ(q[static_cast<size_t>(k1)].lHandle, -1);
    EXPECT_TRUE(service.calls.empty());
    form->Timer100_Timer();
    EXPECT_EQ(service.calls, (std::vector<std::string> { "Transmit camstatus_mv,3-0 OK\n" }));
    // The third tick routes the record sync. "1:1000:60" is channel 1, begin time 1000 and 60 flag
    // characters, matching the 60 segments requested.
    form->Timer100_Timer();
    ASSERT_EQ(writer.saved.size(), 1u);
    EXPECT_EQ(writer.saved[0], "1:1000:60");
    EXPECT_EQ(MyDeviceArray()[0].lSyncStatus, -2); // a failed mark rises by one per answer
    EXPECT_EQ(MyDeviceArray()[0].lResponseTime, 60);
    EXPECT_EQ(MyDeviceArray()[0].iSyncPending, 0);
    // Every handle was released back to the control, and every entry was emptied.
    EXPECT_EQ(control.heldHandles(), 0);
    for (const auto& e : q)
        EXPECT_TRUE(e.lHandle < 0 && !e.bInUse);
}

TEST_F(FormComTest, RequestThatTimesOutIsFreedWithoutRouting)
{
    SimulatedDevice device;
    ASSERT_TRUE(device.start());
    // A stalled recorder with a 1 s time-out makes the completion arrive with a negative result.
    device.state().setFault(simulator::devicehttp::Fault::Stall);
    auto& control = form->QuillonCtrl1();
    // The short time-out applies only to this post and is restored right after it.
    control.setTimeout(1);
    const int h = control.PostXML("127.0.0.1", device.httpPort(), "admin", "admin", 1,
        "type=action&xml=<CMD ID=\"24578\"><UserData>GetCHSt,0</UserData></CMD>", 0, -1);
    control.setTimeout(60);
    ASSERT_GT(h, 0);
    queue(h);
    ASSERT_TRUE(waitUntil([&] { return ProXMLReturnArray()[0].bDone; }));
    EXPECT_LT(ProXMLReturnArray()[0].lResult, 0);
    // A failed XML request is freed on the tick without any call on the service form.
    form->Timer100_Timer();
    EXPECT_EQ(ProXMLReturnArray()[0].lHandle, -1);
    EXPECT_TRUE(service.calls.empty());
    device.state().setFault(simulator::devicehttp::Fault::None);
}

// A record sync that fails on the network, or whose reply cannot be read, still completes:
// the recorder is marked failed and no longer pending, so its next sync can run.
TEST_F(FormComTest, AFailedOrUnreadableRecordSyncFreesItsRecorder)
{
    SimulatedDevice device;
    ASSERT_TRUE(device.start());
    simulator::devicehttp::installCommandChannelHandlers(device.state());
    auto& control = form->QuillonCtrl1();
    RecSyncRec request;
    request.sCHList = "1";
    request.lBeginTime = 1000;
    request.lEndTime = 4600;
    request.iSegCount = 60;
    const QString body
        = QString::fromStdString(Module_XML::Compose_GetRecSync_XML(request, "KDT856", "RecSync"));

    // Each case arranges the simulator, then runs one full round of send, completion and tick.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const std::vector<Case> cases {
        { "no reply in time", [&] { device.state().setFault(simulator::devicehttp::Fault::Stall); } },
        { "malformed reply", [&] { device.state().setFault(simulator::devicehttp::Fault::Malformed); } },
        { "unreadable reply",
            [&] {
                device.state().setFault(simulator::devicehttp::Fault::None);
                device.state().setXmlHandler(
                    28675, [](const pugi::xml_node&) { return std::string("<html>"); });
            } },
        { "refused",
            [&] {
                // A well-formed response carrying code 4 instead of success.
                device.state().setXmlHandler(28675, [](const pugi::xml_node& cmd) {
                    return simulator::devicehttp::documentText(simulator::devicehttp::makeResponse(cmd, 4));
                });
            } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // The recorder entry is rebuilt in every round, so each case starts with a pending sync.
        MyDeviceArray() = { DeviceArrayRec { .iServer = 3,
            .sDeviceType = "KDT856",
            .sIP = "127.0.0.1",
            .iHttpPort = device.httpPort(),
            .iSyncPending = 1 } };
        control.setTimeout(1);
        const int h = control.PostXML("127.0.0.1", device.httpPort(), "admin", "admin", 1, body, 0, -1);
        control.setTimeout(60);
        ASSERT_GT(h, 0);
        const int32_t k = queue(h, 4, "RecSync");
        ASSERT_TRUE(waitUntil([&] { return ProXMLReturnArray()[static_cast<size_t>(k)].bDone; }));
        form->Timer100_Timer();
        EXPECT_EQ(ProXMLReturnArray()[static_cast<size_t>(k)].lHandle, -1);
        EXPECT_EQ(MyDeviceArray()[0].iSyncPending, 0);
        // Every failure sets kFailedSyncStatus, stamps the current time as the reply time and
        // writes nothing to the index.
        EXPECT_EQ(MyDeviceArray()[0].lSyncStatus, kFailedSyncStatus);
        EXPECT_EQ(MyDeviceArray()[0].lSyncReplyTime, now);
        EXPECT_TRUE(writer.saved.empty());
    }
    device.state().setFault(simulator::devicehttp::Fault::None);
}

TEST_F(FormComTest, KeepAliveMarksReachableAndUnreachableRecorders)
{
    SimulatedDevice device;
    ASSERT_TRUE(device.start());
    // A port that was listened on and then closed, so connecting to it should fail.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const int deadPort = closed.serverPort();
    closed.close();
    auto& kdt = Module_DB_Access::KDTList();
    kdt[0].sKDT_IP = "127.0.0.1";
    kdt[0].iKDT_HttpPort = device.httpPort();
    kdt[2].sKDT_IP = "127.0.0.1";
    kdt[2].iKDT_HttpPort = deadPort;
    // The entry starts reachable, so the test can see the flag cleared.
    kdt[2].bKDT_Reachable = true;
    form->initKeepAlive();
    // Only the two recorders given an address are in the keep-alive list.
    ASSERT_EQ(form->KeepAliveList().size(), 2u);
    form->Timer1000_Timer();
    EXPECT_EQ(form->lKeepAliveClock(), 1); // the host's seconds, counted from 1
    // The first tick checks recorder 0 and the second tick checks recorder 2; each check finishes
    // in the background.
    form->Timer100_Timer();
    ASSERT_TRUE(waitUntil([&] { return kdt[0].bKDT_Reachable; }));
    form->Timer100_Timer();
    ASSERT_TRUE(waitUntil([&] { return !kdt[2].bKDT_Reachable; }));
    // State 0 marks the recorder that could not be reached.
    EXPECT_EQ(form->KeepAliveList()[1].iState, 0);
    // Both were tested just now: nothing is due until the interval has passed.
    form->Timer100_Timer();
    EXPECT_EQ(form->KeepAliveList()[0].lLastCheck, 1);
    // Setting the wall clock makes nothing due.
    clock.setWall(clock.wallNow() + std::chrono::hours(2));
    form->Timer1000_Timer();
    form->Timer100_Timer();
    EXPECT_EQ(form->KeepAliveList()[0].lLastCheck, 1);
    // Only monotonic time passing makes the checks due again. lLastCheck records the host's second
    // count.
    clock.advance(std::chrono::seconds(kKeepAliveInterval_s + 1));
    form->Timer1000_Timer();
    form->Timer100_Timer();
    EXPECT_EQ(form->KeepAliveList()[0].lLastCheck, 1 + kKeepAliveInterval_s + 1);
}

TEST_F(FormComTest, SettingTheWallClockGivesUpNoRequestEarly)
{
    const int32_t k = queue(4711); // a request whose completion never comes
    const auto& entry = ProXMLReturnArray()[static_cast<size_t>(k)];
    form->Timer100_Timer(); // the server starts watching it
    clock.setWall(clock.wallNow() + std::chrono::hours(1));
    form->Timer100_Timer();
    EXPECT_EQ(entry.lHandle, 4711) << "an hour of wall clock is no time waited";
    // The watch started at the first tick. Exactly kRequestGiveUp_s more seconds still keeps the
    // entry, and one more frees it, because upkeep gives up only when the wait is strictly
    // greater.
    clock.advance(std::chrono::seconds(kRequestGiveUp_s));
    form->Timer100_Timer();
    EXPECT_EQ(entry.lHandle, 4711);
    clock.advance(std::chrono::seconds(1));
    form->Timer100_Timer();
    EXPECT_EQ(entry.lHandle, -1);
    EXPECT_FALSE(entry.bInUse);
}

TEST_F(FormComTest, UnloadReleasesTheKernelFirstAndRunsOnce)
{
    std::vector<std::string> log;
    Kernel kernel(log);
    form->setKernel(&kernel);
    Window viewer("Form_MainViewer");
    form->proRegistEventNotify(&viewer);
    // Calling Form_Unload twice logs one Shutdown and IM_Release pair, in that order.
    form->Form_Unload();
    form->Form_Unload();
    EXPECT_EQ(log, (std::vector<std::string> { "Shutdown", "IM_Release" }));
    // After unload, a registered window is no longer told about events.
    form->FormNotifyEvent();
    EXPECT_FALSE(viewer.bmyEventListUpdate);
}

} // namespace
} // namespace viewer::device
