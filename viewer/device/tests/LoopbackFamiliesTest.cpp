// Each command family against the simulated recorder over loopback: the document the
// device received (well-formed, checked by xmllint) and what the readers make of the reply,
// including a refusal, a reply that never comes, a malformed reply and a reply over 64 KiB.
#include "common/db/Globals.h"
#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/PtzCommands.h"
#include "common/devicecmd/XmlDocuments.h"
#include "platform/quillon/Quillon.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/CommandChannelHandlers.h"
#include "tools/simulator/devicehttp/DeviceHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/EventQuery.h"
#include "viewer/device/ParameterMain.h"
#include "viewer/device/RecordingIndex.h"

#include <gtest/gtest.h>

#include <fstream>

namespace viewer::device {
namespace {

using simulator::devicehttp::CommandChannelData;
using simulator::devicehttp::Fault;
using simulator::devicehttp::SimulatedDevice;

// Every request in this file goes to the loopback address where the simulated device listens. The
// port is read in SetUp.
const QString kHost = QStringLiteral("127.0.0.1");

// Each test gets its own simulated device and Quillon client. SetUp resets the process-wide tables
// (KDTList, ProConnectionTable, event tables) so that values written by one test do not reach the
// next.
class LoopbackFamiliesTest : public ::testing::Test {
protected:
    // The Qt application is created before the device starts, and the globals are reset before any
    // handler can read them. If start fails, the ASSERT ends SetUp and port stays 0.
    void SetUp() override
    {
        dv::test::qtApp();
        Module_DB_Access::ResetGlobals();
        ResetDeviceGlobals();
        ASSERT_TRUE(device.start());
        port = device.httpPort();
    }

    // Registers the command-channel handlers on the device state. By default they use a default
    // CommandChannelData; the 64 KiB test passes larger segmentUnits and eventCount to grow the
    // replies.
    void install(CommandChannelData data = {})
    {
        simulator::devicehttp::installCommandChannelHandlers(device.state(), data);
    }

    // Posts a document, waits for the reply and checks what the device received.
    std::string post(const std::string& document)
    {
        // Clearing first means the size check below counts only this post.
        device.state().clearReceived();
        const int h = control.PostXML(kHost, port, "admin", "admin", 1,
            QString::fromStdString(std::string(Module_XML::kActionXmlPrefix) + document), 1, -1);
        // When PostXML fails, callers get an empty reply and the received-document checks are
        // skipped. MalformedRepliesAndARecorderThatNeverAnswers shows ParseSeqStatus returning 0
        // for such an empty reply.
        if (h < 0)
            return {};
        // The handle is read and then released. This keeps one handle per post.
        const std::string reply = control.GetXMLReply(h).toStdString();
        control.ReleaseRequest(1, h);
        // The device records the document without kActionXmlPrefix, so it must equal the argument
        // exactly.
        const auto received = device.state().received();
        EXPECT_EQ(received.size(), 1u);
        if (!received.empty()) {
            EXPECT_EQ(received[0].xmlCommand.toStdString(), document);
            lint(received[0].xmlCommand.toStdString());
        }
        return reply;
    }

    // Writes the document to a temporary file and runs xmllint with --noout --nonet, so only
    // well-formedness decides the exit code. A failure prints both the document and the tool's
    // output.
    void lint(const std::string& document)
    {
        dv::test::TempDir dir;
        const auto file = dir / "cmd.xml";
        std::ofstream(file) << document;
        const auto result = dv::test::runProcess({ "xmllint", "--noout", "--nonet", file.string() });
        EXPECT_EQ(result.exitCode, 0) << document << "\n" << result.output;
    }

    SimulatedDevice device;
    platform::quillon::Quillon control;
    // Stays 0 until SetUp has started the device.
    int port = 0;
};

TEST_F(LoopbackFamiliesTest, PtzPresetAndPatrol)
{
    install();
    // The same preset document is read with ParseSeqStatus's first argument set to 1 and then to
    // 0, and both calls yield 1.
    EXPECT_EQ(Module_XML::ParseSeqStatus(1, post(Module_XML::Get_PRESET_XML_String(1, 2))), 1);
    EXPECT_EQ(Module_XML::ParseSeqStatus(0, post(Module_XML::Get_PRESET_XML_String(0, 2))), 1);
    Module_XML::CmdDocument presets(4101, true);
    presets.userData("Tarvex").add("CH", 2);
    Module_XML::PresetListRec list;
    // "Gate 2" and the set PTZABS[0] are the simulator's canned preset data for channel 2.
    ASSERT_EQ(Module_XML::Load_Preset_XML(post(presets.text()), list), 1);
    EXPECT_EQ(list.Name[1], "Gate 2");
    EXPECT_TRUE(list.PTZABS[0]);
    Module_XML::CmdDocument seq(32858, true);
    // addTo returns the added node, so the inner call creates an empty CHList under Param and the
    // outer call puts CH 2 inside it.
    Module_XML::CmdDocument::addTo(
        Module_XML::CmdDocument::addTo(seq.param(), "CHList", std::string_view()), "CH", 2);
    // The patrol reply comes back flattened into one string, with comma-separated steps and a
    // semicolon before the trailing field.
    EXPECT_EQ(Module_XML::Load_PresetSEQ_XML(post(seq.text())), "3,1,2;10");
    EXPECT_EQ(
        Module_XML::CheckSendRequestRet(post(Module_XML::Get_PTZ_XML_String(12289, 2, 0, 3, 0, "left"))), 1);
}

TEST_F(LoopbackFamiliesTest, StopOfContinuousMotionOnBothDevicePaths)
{
    // Entries 0 and 1 share address, credentials and iSub_ChannelID[2] = 9 and differ only in
    // device type. Which entry a call reaches therefore shows in the form of the request: an XML
    // CMD or a /command.cgi post.
    auto& kdt = Module_DB_Access::KDTList();
    for (int s : { 0, 1 }) {
        kdt[s].sKDT_IP = "127.0.0.1";
        kdt[s].iKDT_HttpPort = port;
        kdt[s].sKDT_UserName = "admin";
        kdt[s].sKDT_Password = "admin";
        kdt[s].iSub_ChannelID[2] = 9;
    }
    kdt[0].sKDT_DeviceType = "OrlaqPro";
    kdt[1].sKDT_DeviceType = "KDT";
    auto& flags = ContinuousPtzFlags();
    // With flags 0 and 3 raised, StopContinuousPTZ(…, 2) reaches the OrlaqPro entry. It sends two
    // XML stops, both naming CH 3, and clears all four flags.
    flags = { true, false, false, true };
    Module_Parameter_Main::StopContinuousPTZ(control, 2);
    EXPECT_EQ(flags, (std::array<bool, 4> {}));
    // One stop per raised kind: pan and iris both stop.
    ASSERT_TRUE(simulator::devicehttp::waitUntil([&] { return device.state().received().size() == 2; }));
    const auto posted = device.state().received()[1].xmlCommand.toStdString();
    EXPECT_EQ(device.state().received()[0].xmlCommand.toStdString(),
        "<CMD "
        "ID=\"12289\"><Param><CH>3</CH><Direction>1</Direction><Speed>1</Speed><Cont>2</Cont></Param></CMD>");
    EXPECT_EQ(posted,
        "<CMD "
        "ID=\"12292\"><Param><CH>3</CH><Direction>1</Direction><Speed>1</Speed><Cont>2</Cont></Param></CMD>");
    lint(posted);
    // The simulated camera counts both stops and shows no motion left running.
    EXPECT_FALSE(device.ptz().camera(3).running[0]);
    EXPECT_EQ(device.ptz().camera(3).stops, 2);

    device.state().clearReceived();
    flags = { false, true, false, false };
    // 64 + 2 reaches the entry typed KDT. It sends one form post whose camera=9 is the
    // iSub_ChannelID[2] set above.
    Module_Parameter_Main::StopContinuousPTZ(control, 64 + 2);
    ASSERT_TRUE(simulator::devicehttp::waitUntil([&] { return device.state().received().size() == 1; }));
    EXPECT_EQ(device.state().received()[0].target, "/command.cgi");
    EXPECT_EQ(device.state().received()[0].body, "cmd=6&camera=9&p28=0");
    EXPECT_EQ(flags, (std::array<bool, 4> {}));

    device.state().clearReceived();
    // Both calls come after every flag is cleared. Neither -1 nor 2 produces a request, and
    // processEvents gives any queued post a chance to run before the emptiness check.
    Module_Parameter_Main::StopContinuousPTZ(control, -1);
    Module_Parameter_Main::StopContinuousPTZ(control, 2); // no flag: nothing sent
    QCoreApplication::processEvents();
    EXPECT_TRUE(device.state().received().empty());
}

TEST_F(LoopbackFamiliesTest, PlaybackManualRecordingFisheyeAndChannelStatus)
{
    install();
    // The group id 7 read from this reply is the first argument to the playback control that
    // follows.
    EXPECT_EQ(Module_XML::Load_PlaybackGroupID_XML(
                  post("<CMD ID=\"20481\" ><Param><KeepAlive>0</KeepAlive></Param></CMD>")),
        7);
    EXPECT_EQ(
        Module_XML::CheckCMDReturn(post(Module_XML::Compose_PlaybackControl_XML(7, 2, 1, 1, 1428487200))), 0);
    EXPECT_EQ(Module_XML::CheckCMDReturn(post(Module_XML::Compose_ManualRecord_XML(2, "1,3", true))), 0);
    Module_XML::CmdDocument fisheye(12302);
    fisheye.userData("Tarvex").add("CH", 1);
    EXPECT_EQ(Module_XML::Load_GetFishEyeMode(post(fisheye.text())), "quad");
    auto& kdt = Module_DB_Access::KDTList();
    // The channel-status reply is routed by its UserData "GetCHSt,3" to entry 3. Index 4 lies past
    // the four channels set here and stays 0.
    kdt[3].iKDT_Maxchannel = 4;
    Module_XML::CmdDocument status(24578);
    status.userData("GetCHSt,3").param();
    Module_XML::GetChannelStatus(post(status.text()));
    EXPECT_EQ(kdt[3].lSub_CH_Status[0], 2);
    EXPECT_EQ(kdt[3].lSub_CH_Status[1], 1);
    EXPECT_EQ(kdt[3].lSub_CH_Status[4], 0);
}

TEST_F(LoopbackFamiliesTest, EventQueryAndRefusal)
{
    install();
    auto& table = ProConnectionTable();
    // Linking entry 0 to server 4 lets the open reply store its QueryID there. The search results
    // then land in ProEventSyncTable()[4].
    table[0].iServer = 4;
    Module_XML::Parser_GetOpenEventQueryID_XML(post(Module_XML::Compose_OpenEventQueryID_XML(4)));
    EXPECT_EQ(table[0].QueryID, 3);
    Module_XML::Parser_GetSearchEvent_XML(post(Module_XML::Compose_GetSearchEventList_XML(
        4, 3, 1428487200, 1428490800, "<CH>0</CH>", "<Type>1</Type><Type>8193</Type>", 30)));
    // 12 events against a requested count of 30 leave QueryEndFlag at -1.
    EXPECT_EQ(ProEventSyncTable()[4].EventSyncList.size(), 12u);
    EXPECT_EQ(table[0].QueryEndFlag, -1);
    Module_XML::Parser_GetSearchEvent_XML(post(Module_XML::Compose_GetNextEventList_XML(4, 3, 30)));
    EXPECT_EQ(Module_XML::CheckCMDReturn(post(Module_XML::Compose_CloseEventQueryID_XML(4, 3))), 0);

    // The replaced handler refuses with RET 5 but still carries a QueryID of 9. The parser must
    // ignore it and keep 3.
    device.state().setXmlHandler(16385, [](const pugi::xml_node& cmd) {
        auto doc = simulator::devicehttp::makeResponse(cmd, 5);
        doc.document_element().append_child("QueryID").text().set("9");
        return simulator::devicehttp::documentText(doc);
    });
    const std::string refused = post(Module_XML::Compose_OpenEventQueryID_XML(4));
    EXPECT_EQ(Module_XML::Load_GetRetCode_XML(refused), 5);
    Module_XML::Parser_GetOpenEventQueryID_XML(refused);
    EXPECT_EQ(table[0].QueryID, 3);
}

TEST_F(LoopbackFamiliesTest, RecordingIndexAndAReplyOver64KiB)
{
    CommandChannelData data;
    // 70000 segment units per channel and 1500 events make both replies exceed 64 KiB, which the
    // ASSERT_GT checks enforce.
    data.segmentUnits = 70000;
    data.eventCount = 1500;
    install(data);
    auto& kdt = Module_DB_Access::KDTList();
    // Only channels with an sSub_CH_IP are asked for, here channels 1 and 2. Their replies turn
    // the single empty sync entry into two.
    kdt[1].sSub_CH_IP[0] = "cam";
    kdt[1].sSub_CH_IP[1] = "cam";
    auto& table = ProConnectionTable();
    table[0].iServer = 1;
    table[0].ChannelSyncList = { EmptyChannelSync() };
    Module_XML::ParseChannelTimeRange(post(Module_XML::Compose_GetChannelInfoOfMediaDatabase_XML(1, 16)));
    EXPECT_GT(kdt[1].lSub_CH_FirstRecTime[1], 1000);
    EXPECT_EQ(table[0].ChannelSyncList.size(), 2u);

    RecSyncRec request;
    request.sCHList = "1,2";
    request.lBeginTime = 1428487200;
    request.lEndTime = 1428490800;
    request.iSegCount = 60;
    const std::string body = Module_XML::Compose_GetRecSync_XML(request, "KDT856", "RecSync");
    // Compose_GetRecSync_XML returns the text with kActionXmlPrefix, which post adds again, so the
    // prefix is cut off first.
    const std::string reply = post(body.substr(Module_XML::kActionXmlPrefix.size()));
    ASSERT_GT(reply.size(), 64u * 1024u);
    const auto segments = Module_XML::Parser_GetRecSyncData_XML(reply);
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 2u);
    EXPECT_EQ((*segments)[1].sCHList, "2");
    EXPECT_EQ((*segments)[1].sSegData.size(), 70000u);
    // The second segment belongs to channel "2", holds all 70000 units and ends at the requested
    // end time.
    EXPECT_EQ((*segments)[1].lEndTime, 1428490800);

    const std::string events
        = post(Module_XML::Form_Main_Get_Init_Search_XML(1, 0, 10, "<CH>0</CH>", "", 30, 0, ""));
    ASSERT_GT(events.size(), 64u * 1024u);
    Module_XML::Parser_GETSearch_Without_ID(events, 1'700'000'000);
    EXPECT_EQ(ProEventSyncTable()[1].EventSyncList.size(), 1500u);
}

TEST_F(LoopbackFamiliesTest, MalformedRepliesAndARecorderThatNeverAnswers)
{
    install();
    // The handler returns a truncated RESPONSE, so the transport delivers text that no XML parser
    // accepts.
    device.state().setXmlHandler(16387, [](const pugi::xml_node&) {
        return std::string("<RESPONSE Ver=\"1\" ID=\"16387\" RET=\"0\"><EventList><Event CH=\"1\"");
    });
    auto& events = ProEventSyncTable()[0].EventSyncList;
    // A single placeholder event is planted so the test can show the broken reply leaves it
    // untouched, with iChannel still -1.
    events = { EmptySyncEvent() };
    const std::string broken = post(Module_XML::Compose_GetSearchEventList_XML(0, 1, 0, 1, "", "", 30));
    EXPECT_FALSE(broken.empty());
    Module_XML::Parser_GetSearchEvent_XML(broken);
    EXPECT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0].iChannel, -1);
    EXPECT_FALSE(Module_XML::Parser_GetRecSyncData_XML(broken));
    EXPECT_EQ(Module_XML::CheckSendRequestRet(broken), -1);

    // With Fault::Malformed the post itself fails and returns a negative handle. No reply text
    // reaches a parser.
    device.state().setFault(Fault::Malformed);
    EXPECT_LT(
        control.PostXML(kHost, port, "admin", "admin", 1, "type=action&xml=<CMD ID=\"12299\"/>", 1, -1), 0);

    device.state().setFault(Fault::Stall);
    // A one-second timeout against a stalled device also yields a negative handle. The empty reply
    // a caller would then hold gives ParseSeqStatus 0.
    control.setTimeout(1);
    const int h
        = control.PostXML(kHost, port, "admin", "admin", 1, "type=action&xml=<CMD ID=\"12299\"/>", 1, -1);
    EXPECT_LT(h, 0);
    EXPECT_EQ(Module_XML::ParseSeqStatus(0, ""), 0);
    device.state().setFault(Fault::None);
}

} // namespace
} // namespace viewer::device
