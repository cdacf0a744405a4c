// The set-up program's requests against the simulated recorder and decoder unit.
#include "setup/deviceproto/CameraDetect.h"
#include "setup/deviceproto/ChannelCommands.h"
#include "setup/deviceproto/ChannelDetail.h"
#include "setup/deviceproto/ChannelParams.h"
#include "setup/deviceproto/DecoderCommands.h"
#include "setup/deviceproto/EventTrigger.h"
#include "setup/deviceproto/PresetCommands.h"
#include "setup/deviceproto/RecorderCgi.h"
#include "setup/deviceproto/ServiceCommands.h"

#include "common/devicecmd/EscapeText.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlTransport.h"
#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "tools/simulator/devicehttp/DecoderUnit.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QRegularExpression>
#include <QTcpServer>
#include <pugixml.hpp>

#include <gtest/gtest.h>

#include <memory>

namespace {

using Module_DB_Access::KDTInfo;
using Module_DB_Access::KDTProInfo;
using Module_PublicFunction::GetLangText;
using Module_PublicFunction::SendXMLWithTranmit;
using namespace simulator::devicehttp;

// The fixture runs a simulated recorder on a loopback port and fills a KDTInfo record that points
// at it. Tests call the set-up functions over real HTTP, then inspect the shared store and the log
// of received requests.
class SetupDeviceTest : public ::testing::Test {
protected:
    // The handlers are installed before the device starts. The returned store is the means by
    // which tests script the simulated recorder and read back what it was sent.
    void start(SetupRecorderConfig config)
    {
        coreApp();
        store = installSetupRecorderHandlers(device.state(), config);
        // A fatal failure here only leaves start early. SetUp and the test body still run, so the
        // later checks fail as well.
        ASSERT_TRUE(device.start());
        server = std::make_unique<KDTInfo>();
        server->iKDT_Num = 3;
        server->sKDT_Name = "Lobby";
        server->sKDT_IP = "127.0.0.1";
        // The port is known only after device.start, so the record is filled after the start.
        server->iKDT_HttpPort = device.httpPort();
        server->sKDT_UserName = "admin";
        server->sKDT_Password = "admin";
        // Device type, channel count and custom-event support follow the config, so a fixture that
        // changes the config gets a matching record.
        server->sKDT_DeviceType = config.deviceType.toStdString();
        server->iKDT_Maxchannel = static_cast<int16_t>(config.channels);
        server->bKDT_CEventSupport = config.customEventSupport;
        // Channel index d gets number d + 1, camera IP 10.0.0.(10 + d) and intelligent id d + 1.
        // For example, index 1 is channel 2 at 10.0.0.11.
        for (int d = 0; d < config.channels; ++d) {
            server->iSub_Channel[d] = static_cast<int16_t>(d + 1);
            server->sSub_CH_IP[d] = "10.0.0." + std::to_string(10 + d);
            server->lSub_CH_IntelligentID[d] = d + 1;
        }
    }
    void SetUp() override { start({}); }

    std::string send(const std::string& document)
    {
        return SendXMLWithTranmit(
            control, "127.0.0.1", device.httpPort(), "admin", "admin", 1, document, 1, 1);
    }
    // CGI calls use the same address, port and account as the XML sender.
    ModuleCGI::CgiTarget target() const { return { "127.0.0.1", device.httpPort(), "admin", "admin" }; }
    // The command ids of the XML commands the device received, in order.
    std::vector<int> commandIds() const
    {
        // Each received XML command contributes the digits of its first CMD ID attribute. Requests
        // without one, such as CGI queries, are skipped.
        std::vector<int> ids;
        // The static pattern is compiled once and reused by every call.
        static const QRegularExpression id(QStringLiteral("<CMD ID=\"(\\d+)\""));
        // The const_cast lets this const method reach device.state().
        for (const auto& r : const_cast<SimulatedDevice&>(device).state().received()) {
            const auto m = id.match(QString::fromUtf8(r.xmlCommand));
            if (m.hasMatch())
                ids.push_back(m.captured(1).toInt());
        }
        return ids;
    }

    SimulatedDevice device;
    std::shared_ptr<SetupRecorderStore> store;
    platform::quillon::Quillon control;
    std::unique_ptr<KDTInfo> server;
    std::vector<QString> notices;
    // The sink stores every notice text, so tests can count the notices and compare them with
    // language texts.
    Module_GridProcess::NoticeSink notice = [this](const QString& text) { notices.push_back(text); };
};

TEST_F(SetupDeviceTest, SenderReadsAndReleasesAndAFailedPostGivesNothing)
{
    const std::string reply = send(Module_XML::Get_ServiceInfo_XML());
    EXPECT_EQ(Module_XML::CheckSendRequestRet(reply), 1);
    // No handle may remain held after a send, including after the failed post further down.
    EXPECT_EQ(control.heldHandles(), 0);
    EXPECT_EQ(control.Timeout(), 60);
    Module_XML::DetectionRecords records;
    EXPECT_EQ(Module_XML::Load_ServiceInfo_XML(reply, records.serviceInfo), 1);
    EXPECT_EQ(records.serviceInfo.lTimeZone, 32);

    // Binding and then closing a listener yields a local port with nothing behind it. The post
    // fails, and the sender gives an empty string.
    QTcpServer closed;
    ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
    const quint16 port = closed.serverPort();
    closed.close();
    EXPECT_EQ(
        SendXMLWithTranmit(control, "127.0.0.1", port, "admin", "admin", 1, "<CMD ID=\"4100\"/>", 1, 1), "");
    EXPECT_EQ(control.heldHandles(), 0);
}

TEST_F(SetupDeviceTest, XmlTriggerPushSendsItsCommandsInOrderWithCarriedFieldsIntact)
{
    // The entry carries non-default values in every field, to prove that the read-modify-write
    // push leaves fields it does not switch untouched.
    SimAction carried;
    carried.ch = 1;
    carried.event = 2001;
    carried.actionGroup = 4;
    carried.triggerId = 7;
    carried.enable = 0;
    carried.digitalOutId = 3;
    carried.digitalOutState = 1;
    carried.doDuration = 20;
    carried.presetDest = 2;
    store->setActions({ carried });
    // The store is scripted to fail channel 2 in the motion set. This is where the one notice
    // further down comes from.
    store->setMotionFailures({ 2 });

    Module_XML::KDTMDData record;
    // The list is read first and marked as read. Clearing the log afterwards leaves only the
    // push's own commands for commandIds.
    ASSERT_EQ(Module_GridProcess::GetCHEventAction(control, *server, record), Module_XML::kActionListRead);
    record.lActionListResult = Module_XML::kActionListRead;
    device.state().clearReceived();

    // The third argument is a zero-based channel index. Index 0 switches channel 1's carried entry
    // from enable 0 to 1, and index 1 adds an entry for channel 2.
    Module_GridProcess::ChangeCHEventActionEnable(1, 0, 0, Module_XML::kEventCameraMotion, record);
    Module_GridProcess::ChangeCHEventActionEnable(1, 0, 1, Module_XML::kEventCameraMotion, record);
    // The push reports 1 although channel 2 failed; the failure surfaces only as a notice.
    EXPECT_EQ(Module_GridProcess::SetEventTriggerTo800(control, notice, 0, -1, *server, record), 1);

    // The ids are those of Compose_SetInteliInfo_XML, Compose_CHEventAct_XML,
    // Get_CameraEventStatus_XML, Reload_Config_XML and Get_EventAction_XML, in that order.
    EXPECT_EQ(commandIds(), (std::vector<int> { 32788, 32775, 4113, 40963, 32777 }));
    const auto actions = store->actions();
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].triggerId, 7);
    EXPECT_EQ(actions[0].digitalOutId, 3);
    EXPECT_EQ(actions[0].digitalOutState, 1);
    EXPECT_EQ(actions[0].doDuration, 20);
    EXPECT_EQ(actions[0].presetDest, 2);
    EXPECT_EQ(actions[0].enable, 1);
    EXPECT_EQ(actions[1].ch, 2);
    EXPECT_EQ(actions[1].actionGroup, 1); // no earlier entry of channel 2: a new entry's values
    // cameraMotion is keyed by channel number: channel 1 is switched on and channel 3 stays off.
    EXPECT_EQ(store->cameraMotion().at(1), 1);
    EXPECT_EQ(store->cameraMotion().at(3), 0);
    EXPECT_EQ(store->reloads(), (std::vector<int> { 5 }));
    ASSERT_EQ(notices.size(), 1u);
    // The notice is language text 834 followed by the failed channel number.
    EXPECT_EQ(notices[0], GetLangText(834) + QStringLiteral("2"));
    EXPECT_EQ(record.iTriggerState[0], 2);
    // Index 0 holds channel 1, whose camera motion flag the push sets.
    EXPECT_TRUE(server->bSub_CH_Cam_MD_Enabled[0]);
}

// With the list already marked read, no read is sent. A custom event sends only the list and a
// reload, with no motion list and no status query.
TEST_F(SetupDeviceTest, CustomEventChangeSendsTheListAndAReload)
{
    Module_XML::KDTMDData record;
    record.lActionListResult = Module_XML::kActionListRead;
    Module_GridProcess::ChangeCHEventActionEnable(1, 0, 2, Module_XML::kEventCustom, record);
    EXPECT_EQ(Module_GridProcess::SetEventTriggerTo800(control, notice, 0, 0, *server, record), 1);
    EXPECT_EQ(commandIds(), (std::vector<int> { 32775, 40963 }));
}

TEST_F(SetupDeviceTest, AnUnreadListIsReadFirstAndARefusedOrSilentReadSendsNothing)
{
    // Both a refusal and a silent device must stop the push after the failed read.
    for (const XmlFault fault : { XmlFault::Refuse, XmlFault::Silent }) {
        device.state().clearReceived();
        store->setXmlFault(32777, fault);
        Module_XML::KDTMDData record;
        Module_GridProcess::ChangeCHEventActionEnable(1, 0, 0, Module_XML::kEventCameraMotion, record);
        // The read is attempted because the list was never read. The push returns -1, and the read
        // is the only command logged.
        EXPECT_EQ(Module_GridProcess::SetEventTriggerTo800(control, notice, 0, -1, *server, record), -1);
        EXPECT_EQ(commandIds(), (std::vector<int> { 32777 }));
    }

    // Read, the recorder's entries survive the switch.
    store->setXmlFault(32777, XmlFault::None);
    SimAction other;
    other.ch = 4;
    other.event = 3002;
    other.enable = 1;
    // The recorder holds only an entry for channel 4. After the read, the new channel 1 entry is
    // appended behind it, not put in its place.
    store->setActions({ other });
    device.state().clearReceived();
    Module_XML::KDTMDData record;
    Module_GridProcess::ChangeCHEventActionEnable(1, 0, 0, Module_XML::kEventCameraMotion, record);
    EXPECT_EQ(Module_GridProcess::SetEventTriggerTo800(control, notice, 0, 0, *server, record), 1);
    EXPECT_EQ(commandIds(), (std::vector<int> { 32777, 32775, 40963 }));
    ASSERT_EQ(store->actions().size(), 2u);
    EXPECT_EQ(store->actions()[0].ch, 4);
    EXPECT_EQ(store->actions()[1].ch, 1);
}

// This fixture uses the "KDT" device type with three channels. For this type the trigger push goes
// through the basicevent CGI query instead of XML commands.
class PlainCgiRecorderTest : public SetupDeviceTest {
protected:
    void SetUp() override
    {
        SetupRecorderConfig config;
        config.deviceType = QStringLiteral("KDT");
        config.channels = 3;
        start(config);
    }
};

TEST_F(PlainCgiRecorderTest, TriggerPushBuildsTheExactQueryAndFaultBodiesGiveTheirTexts)
{
    Module_XML::KDTMDData record;
    // The space in the value goes into the query as %20.
    record.sBasicEventKDT = "7 x";
    // The states map to the query values: 2 becomes "2", 0 becomes empty and 3 becomes "1,2", as
    // the expected target shows.
    record.iTriggerState[0] = 2;
    record.iTriggerState[1] = 0;
    record.iTriggerState[2] = 3;
    EXPECT_EQ(Module_GridProcess::SetEventTriggerToNVR(control, notice, *server, 1, record), 1);
    bool seen = false;
    for (const auto& r : device.state().received())
        if (r.target.startsWith("/event/basicevent.cgi?action=set")) {
            EXPECT_EQ(r.target,
                "/event/"
                "basicevent.cgi?action=set&kdt=7%20x&camera_c1=2&camera_c2=&camera_c3=1,2&httpenabled=1");
            seen = true;
        }
    EXPECT_TRUE(seen);
    EXPECT_TRUE(notices.empty());
    // The store keeps channel 3's value as "1,2", and reading it back gives state 3 again.
    EXPECT_EQ(store->triggers().at(3), QStringLiteral("1,2"));
    EXPECT_EQ(record.iTriggerState[2], 3); // read back
    EXPECT_EQ(record.sBasicEventKDT, "7 x");

    // Each fault body maps to a language text id: "Error -5341" to 35, a bare "Error" to 9 and
    // "NG" to 34.
    const std::pair<QByteArray, int> faults[] = { { "Error -5341\n", 35 }, { "Error\n", 9 }, { "NG\n", 34 } };
    for (const auto& [body, text] : faults) {
        notices.clear();
        store->setBasicEventFault(body);
        EXPECT_EQ(Module_GridProcess::SetEventTriggerToNVR(control, notice, *server, 1, record), -1) << text;
        ASSERT_EQ(notices.size(), 1u);
        // The notice starts with the record's number and name, as "KDT:3.Lobby ", followed by the
        // fault text.
        EXPECT_EQ(notices[0], QStringLiteral("KDT:3.Lobby ") + GetLangText(text));
        // The call with a fourth argument of 0 fails the same way for each fault body.
        EXPECT_EQ(Module_GridProcess::SetEventTriggerToNVR(control, notice, *server, 0, record), -1);
    }

    store->setBasicEventFault({});
    // When the recorder reports channel 2 as failed, the push still returns 1. It clears channel
    // 2's motion flag at index 1 and sends one notice.
    store->setBasicEventFailedChannels(QStringLiteral("2"));
    notices.clear();
    server->bSub_CH_Cam_MD_Enabled[1] = true;
    EXPECT_EQ(Module_GridProcess::SetEventTriggerToNVR(control, notice, *server, 1, record), 1);
    EXPECT_FALSE(server->bSub_CH_Cam_MD_Enabled[1]);
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_EQ(notices[0], GetLangText(834) + QStringLiteral("2"));
}

TEST_F(PlainCgiRecorderTest, CustomEventsSwitchOnlyChannelsWithACamera)
{
    Module_XML::KDTMDData record;
    // Clearing channel 2's IP leaves it without a camera, so it is missing from the custom events
    // the store receives.
    server->sSub_CH_IP[1].clear();
    // Index 0 set to 1 gives channel 1 the value "1". Channel 3, never set, is sent as "0".
    record.iCustomEvent[0] = 1;
    EXPECT_EQ(Module_GridProcess::SetEventTriggerToNVR(control, notice, *server, 0, record), 1);
    EXPECT_EQ(store->customEvents(), (std::map<int, QString> { { 1, "1" }, { 3, "0" } }));
    server->bKDT_CEventSupport = false;
    device.state().clearReceived();
    // Without custom-event support, nothing is sent, yet the push still returns 1.
    EXPECT_EQ(Module_GridProcess::SetEventTriggerToNVR(control, notice, *server, 0, record), 1);
    EXPECT_TRUE(device.state().received().empty());
}

TEST_F(PlainCgiRecorderTest, LoginCapabilityDetectionAndParameterGroups)
{
    std::string answer;
    ModuleCGI::CgiTarget wrong = target();
    wrong.password = "nope";
    // A wrong password maps to language text 44.
    EXPECT_EQ(ModuleCGI::LoginResultText(ModuleCGI::CheckKDTLogin(control, wrong, answer)), 44);
    EXPECT_EQ(ModuleCGI::CheckKDTLogin(control, target(), answer), ModuleCGI::kLoginAccepted);
    EXPECT_EQ(answer, "OK\nsecuritylevel=7\ngroup=7\n"); // the rights of a "KDT" recorder

    ModuleCGI::KDTCapability cap;
    EXPECT_EQ(ModuleCGI::GetKDTCapability(control, target(), cap), 1);
    EXPECT_EQ(cap.iMaxChannelSupport, 3);
    EXPECT_EQ(Module_PublicFunction::GetsDeviceType(cap.sDeviceType, cap.iMaxHDSupport), "KDT");

    // The account holds a space, "&", "=" and "%". The store must see each value exactly, so the
    // query encoding has to cover every one of these characters.
    const std::string detect
        = ModuleCGI::GetKDTCameraDetectByCH(control, target(), "10.0.0.9", 80, "cam user", "p&w=1 %", 2, "0");
    EXPECT_NE(detect.find("OK"), std::string::npos);
    const auto params = store->parameters();
    EXPECT_EQ(params.at(QStringLiteral("detect.username")), QStringLiteral("cam user"));
    EXPECT_EQ(params.at(QStringLiteral("detect.password")), QStringLiteral("p&w=1 %"));
    EXPECT_EQ(params.at(QStringLiteral("detect.camera")), QStringLiteral("2"));
    // The reply does not echo the password.
    EXPECT_EQ(detect.find("p&w"), std::string::npos);

    auto kdt = std::make_unique<KDTInfo>();
    // The third argument is the record index: camera 2's answer fills index 1.
    Module_PublicFunction::CHImageInfoPaser(*kdt, ModuleCGI::GetKDTCameraImage(control, target(), 2), 1);
    EXPECT_EQ(kdt->sSub_CH_VideoFormat[1], "H.264");
    EXPECT_EQ(kdt->iCH_GOP[1], 30);
    Module_PublicFunction::CHPTZInfoPaser(*kdt, ModuleCGI::GetKDTCameraPTZ(control, target(), 2), 1);
    EXPECT_EQ(kdt->sCH_PTZ_Speed_Range[1], "1,8,1");

    // The sequence and its dwell time are set separately and both round-trip through the store.
    EXPECT_TRUE(ModuleCGI::SetKDTPresetSeqList(control, target(), 2, "1,4,2"));
    EXPECT_TRUE(ModuleCGI::SetKDTPresetSeqDwell(control, target(), 2, 3));
    EXPECT_EQ(store->presetSequences().at(2), QStringLiteral("1,4,2"));
    EXPECT_EQ(ModuleCGI::GetKDTPresetSeqDwell(control, target(), 2), 3);
    EXPECT_EQ(ModuleCGI::GetKDTFirmwareVersion(control, target()).rfind("OK\nversion=", 0), 0u);
    EXPECT_EQ(ModuleCGI::GetKDTCameraSearch(control, target()).rfind("OK\n", 0), 0u);
}

TEST_F(SetupDeviceTest, ChannelSetArrivesIntactAndTheDetailReplyRefillsTheRecords)
{
    Module_XML::ChannelAddInfo info;
    info.iCH = 2;
    // The name matches the one in the builder test. The device stores it percent-encoded, and
    // Load_ChannelDetailInfo_XML turns it back into the UTF-8 original.
    info.sName = "Hall 2 & \xC3\x9C";
    info.sIP = "10.0.0.22";
    info.lHTTPPort = 8080;
    info.sUserName = "viewer";
    info.sPassword = "p&w<\"x";
    info.lStartConfig = 1;
    info.sFMT = "h264";
    info.iGOP = 25;
    const std::string reply = send(Module_XML::Get_Channel_ADD_XML(info));
    EXPECT_GE(Module_XML::CheckSendRequestRet(reply), 0);
    // The device keeps channel 2 at index 1.
    const auto channel = store->channels().at(1);
    EXPECT_EQ(channel.password, QString::fromUtf8("p&w<\"x"));
    EXPECT_EQ(channel.name, QStringLiteral("Hall%202%20%26%20%DC"));

    EXPECT_GE(Module_XML::CheckSendRequestRet(send(Module_XML::Reload_Config_XML(7))), 0);
    // true asks for channel 2 alone.
    const std::string detail = send(Module_XML::Get_Init_ChannelDetail_XML(true, 2));
    ASSERT_NE(detail.find("RET=\"0\""), std::string::npos);
    auto kdt = std::make_unique<KDTInfo>();
    auto pro = std::make_unique<KDTProInfo>();
    EXPECT_EQ(Module_XML::Load_ChannelDetailInfo_XML(detail, *kdt, *pro), 1);
    EXPECT_EQ(kdt->sSub_CH_Name[1], "Hall 2 & \xC3\x9C");
    EXPECT_EQ(kdt->sSub_CH_Password[1], "p&w<\"x");
    EXPECT_EQ(kdt->sSub_CH_UserName[1], "viewer");
    EXPECT_EQ(kdt->iSub_CH_HttpPort[1], 8080);
    EXPECT_EQ(kdt->iCH_GOP[1], 25);
    EXPECT_EQ(pro->CH_Pro_Streams[1].sCH_Pro_ResolutionList[2], "1280x720,640x480");
    // The combined list joins the three streams with ";", and streams 0 and 1 are empty, which
    // gives two leading separators.
    EXPECT_EQ(kdt->sCH_ResolutionList[1], ";;1280x720,640x480");

    EXPECT_GE(Module_XML::CheckSendRequestRet(send(Module_XML::Get_Channel_Remove_XML(2))), 0);
    // Removing a channel clears its used flag but keeps the slot in the store.
    EXPECT_FALSE(store->channels().at(1).used);
    EXPECT_EQ(store->reloads(), (std::vector<int> { 7 }));
}

TEST_F(SetupDeviceTest, CameraDetectionFaultsAndSuccess)
{
    // Each detection result code maps to a language text id. After a failed detection, the stream
    // fields stay empty.
    const std::pair<int, int> faults[] = { { -6, 71 }, { -5, 75 }, { -3, 73 } };
    for (const auto& [ret, text] : faults) {
        store->setDetectRet(ret);
        auto kdt = std::make_unique<KDTInfo>();
        auto pro = std::make_unique<KDTProInfo>();
        const std::string reply = send(Module_XML::DetecRemoteChannelXML("10.0.0.9", 80, "admin", "x", 0));
        EXPECT_EQ(
            Module_XML::DetectResultText(Module_XML::Load_ChannelDetectInfo_XML(reply, *kdt, *pro, 0)), text);
        EXPECT_TRUE(pro->CH_Pro_Streams[0].sCH_Pro_FMT[2].empty());
    }
    store->setDetectRet(0);
    auto kdt = std::make_unique<KDTInfo>();
    auto pro = std::make_unique<KDTProInfo>();
    const std::string reply
        = send(Module_XML::DetecRemoteChannelXML("10.0.0.9", 80, "admin", "s&cret<1>", 1));
    // The last argument picks record index 4. A successful detection returns 0 here, unlike the
    // loaders above that return 1.
    EXPECT_EQ(Module_XML::Load_ChannelDetectInfo_XML(reply, *kdt, *pro, 4), 0);
    EXPECT_EQ(store->parameters().at(QStringLiteral("detect.password")), QStringLiteral("s&cret<1>"));
    const auto& s = pro->CH_Pro_Streams[4];
    EXPECT_EQ(s.sCH_Pro_FMT[2], "h264");
    EXPECT_EQ(s.sCH_Pro_Resolution[2], "1920x1080");
    EXPECT_EQ(s.iCH_Pro_FrameRate[2], 25);
    EXPECT_TRUE(s.bCH_Pro_GOPCap[2]);
    // Stream 0 is mjpeg without GOP capability, and stream 1 is left empty.
    EXPECT_EQ(s.sCH_Pro_FMT[0], "mjpeg");
    EXPECT_FALSE(s.bCH_Pro_GOPCap[0]);
    EXPECT_EQ(s.sCH_Pro_FMT[1], "");
    EXPECT_EQ(s.sCH_Pro_ResolutionList[2], "1920x1080,1280x720");
    EXPECT_EQ(kdt->iSub_CH_Brand[4], 55);
    EXPECT_EQ(kdt->iSub_CH_Audio[4], 1);
}

TEST_F(SetupDeviceTest, PresetsAndSequences)
{
    const std::string stored = send(Module_XML::StorePreset_XML(1));
    // The reply to a store carries the stored position, which Load_PresetABS_XML reads into slot
    // 0.
    ASSERT_TRUE(Module_XML::PresetStoreAccepted(stored));
    const Module_XML::PresetInfo position = Module_XML::Load_PresetABS_XML(stored);
    EXPECT_EQ(position.sPresetPan[0], "1200");

    auto table = std::make_unique<Module_XML::PresetTable>();
    auto& p = (*table)[0];
    p.iPresetCH[2] = 1;
    p.iPresetID[2] = 3;
    p.sSub_CH_Preset[2] = "Gate \"A\" & <B>";
    p.sPresetPan[2] = position.sPresetPan[0];
    EXPECT_GE(Module_XML::CheckSendRequestRet(send(Module_XML::Set_PresetList_XML(*table, 0))), 0);
    pugi::xml_document arrived;
    // The store keeps the received PresetList text under channel 1. Parsing it again proves that
    // the name's quotes, ampersand and angle brackets were escaped on the way out.
    ASSERT_TRUE(arrived.load_string(store->presetLists().at(1).toStdString().c_str()));
    EXPECT_STREQ(arrived.child("PresetList").child("Preset").attribute("Name").value(), "Gate \"A\" & <B>");

    EXPECT_GE(Module_XML::CheckSendRequestRet(send(Module_XML::Set_PresetSEQLIST_XML(3, "1,4,2", 10))), 0);
    EXPECT_EQ(store->presetSequences().at(3), QStringLiteral("1,4,2"));

    // A device that stays silent on the store command makes PresetStoreAccepted false.
    store->setXmlFault(12297, XmlFault::Silent);
    EXPECT_FALSE(Module_XML::PresetStoreAccepted(send(Module_XML::StorePreset_XML(1))));
}

TEST(DecoderUnitDetection, EveryReplyFillsTheRecord)
{
    coreApp();
    SimulatedDevice unit;
    DecoderUnitConfig config;
    DecoderChannel ch;
    ch.number = 2;
    // The channel name is kept already escaped on the unit. The parser has to return the UTF-8
    // original.
    ch.name = QString::fromStdString(Module_PublicFunction::Escape("Gate \xE4\xB8\xAD"));
    ch.ip = QStringLiteral("10.0.0.40");
    ch.nvrId = 4;
    ch.nvrChannel = 9;
    config.channels = { ch };
    installDecoderUnitHandlers(unit.state(), config);
    ASSERT_TRUE(unit.start());
    platform::quillon::Quillon control;
    const auto send = [&](const std::string& doc) {
        return SendXMLWithTranmit(control, "127.0.0.1", unit.httpPort(), "admin", "admin", 1, doc, 1, 1);
    };
    auto kdv = std::make_unique<Module_XML::KDVDeviceInfo>();
    EXPECT_EQ(Module_XML::Load_KDVServiceInfo_XML(send(Module_XML::Get_ServiceInfo_XML()), *kdv), 1);
    EXPECT_EQ(kdv->iTimeZone, 32);
    EXPECT_EQ(Module_XML::Parser_GetBriefChannelInformation_XML(
                  send(Module_XML::GetBriefChannelInformation_XML()), *kdv),
        1);
    EXPECT_EQ(kdv->sCamName[1], "Gate \xE4\xB8\xAD");
    EXPECT_EQ(kdv->sCamIP[1], "10.0.0.40");
    // The two screens give different results, 1 for screen 0 and 2 for screen 1. Only screen 0's
    // resolution list is checked.
    const int32_t a = Module_XML::Parser_ScreenResolution_XML(
        send(Module_XML::GetOutputDeviceResolutionList_XML(0)), 0, *kdv);
    const int32_t b = Module_XML::Parser_ScreenResolution_XML(
        send(Module_XML::GetOutputDeviceResolutionList_XML(1)), 1, *kdv);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);
    EXPECT_EQ(kdv->arrKDVScreen[0].iResolutionList, (std::vector<int16_t> { 1, 2, 5 }));
    EXPECT_EQ(Module_XML::Parser_GetOutputDeviceResolutionSetting_XML(
                  send(Module_XML::GetOutputDeviceResolutionSetting_XML()), *kdv),
        1);
    EXPECT_EQ(kdv->iScreenCount, 1);
    // Its result is not checked, only the mapping written for channel index 1.
    Module_XML::Load_ChannelMappingofNVR_XML(send(Module_XML::GetChannelMappingofNVR_XML()), *kdv);
    EXPECT_EQ(kdv->iCamNVRID[1], 4);
    EXPECT_EQ(kdv->iCamNVRCH[1], 9);
}

} // namespace
