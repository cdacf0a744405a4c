// The command documents as the recorders and decoder units receive them.
#include "setup/deviceproto/CameraDetect.h"
#include "setup/deviceproto/ChannelCommands.h"
#include "setup/deviceproto/DecoderCommands.h"
#include "setup/deviceproto/EventActions.h"
#include "setup/deviceproto/PresetCommands.h"
#include "setup/deviceproto/ServiceCommands.h"

#include "common/devicecmd/XmlReply.h"

#include <gtest/gtest.h>

namespace Module_XML {
namespace {

TEST(SetupBuilders, FixedDocumentsKeepTheirExactText)
{
    const std::pair<std::string, std::string> cases[] = {
        { Get_ServiceInfo_XML(), R"(<CMD ID="4100"><UserData>Tarvex</UserData><Param></Param></CMD>)" },
        { Get_TimeSetting_XML(), R"(<CMD ID="35844"></CMD>)" },
        { Get_DeviceCap_XML(), R"(<CMD ID="40965" />)" },
        { Reload_Config_XML(7), R"(<CMD ID="40963"><Param><Type>7</Type></Param></CMD>)" },
        { Get_Channel_Remove_XML(3),
            R"(<CMD ID="24581"><UserData>CONFIG_AP</UserData><Param><CH>3</CH></Param></CMD>)" },
        { Get_Init_ChannelDetail_XML(true, 5),
            R"(<CMD ID="24582"><UserData>Tarvex</UserData><Param><CHList><CH>5</CH></CHList></Param></CMD>)" },
        { Get_Init_ChannelDetail_XML(false, 3),
            R"(<CMD ID="24582"><UserData>Tarvex</UserData><Param><CHList><CH>1</CH><CH>2</CH><CH>3</CH></CHList></Param></CMD>)" },
        { Get_Init_ChannelDetail_XML(false, 0),
            R"(<CMD ID="24582"><UserData>Tarvex</UserData><Param><CHList></CHList></Param></CMD>)" },
        { Get_EventAction_XML(), R"(<CMD ID="32777" ></CMD>)" },
        { Get_CameraEventStatus_XML(), R"(<CMD ID="4113" />)" },
        { StorePreset_XML(1),
            R"(<CMD ID="12297" ><UserData>Tarvex</UserData><Param><CH>1</CH></Param></CMD>)" },
        { GetBriefChannelInformation_XML(),
            R"(<CMD ID="24577"><UserData>Tarvex</UserData><Param><CHList></CHList></Param></CMD>)" },
        { GetOutputDeviceResolutionList_XML(1),
            R"(<CMD ID="4198402"><Param><Screen>1</Screen></Param></CMD>)" },
        { GetOutputDeviceResolutionSetting_XML(), R"(<CMD ID="4198422"/>)" },
        { GetChannelMappingofNVR_XML(), R"(<CMD ID="4202501"/>)" },
    };
    for (const auto& [built, expected] : cases)
        EXPECT_EQ(built, expected);
}

// The name and the account use different escaping: the name is percent-encoded, while user name
// and password are XML-escaped.
TEST(SetupBuilders, ChannelSetEscapesTextsAndKeepsTheNameInTheEscapeEncoding)
{
    ChannelAddInfo info;
    info.iCH = 2;
    // The name mixes a space, an ampersand and a two-byte UTF-8 letter. The expected text shows
    // the two bytes ending as the single escape %DC, not as two escapes.
    info.sName = "Hall 2 & \xC3\x9C";
    info.sIP = "10.0.0.9";
    info.lHTTPPort = 80;
    info.sUserName = "op<1>";
    info.sPassword = "p&w<\"x";
    info.lStartConfig = 1;
    // Fields that info leaves unset still appear in the document, as the checks on FPS and the
    // empty FMT elements show.
    const std::string doc = Get_Channel_ADD_XML(info);
    // rfind(prefix, 0) returning 0 means the document starts with the prefix. Streaming doc after
    // the check prints the whole document when it fails.
    EXPECT_EQ(
        doc.rfind(
            R"(<CMD ID="24581"><UserData>Tarvex</UserData><Param><CH>2</CH><Name>Hall%202%20%26%20%DC</Name>)",
            0),
        0u)
        << doc;
    // Inside element text only "<", ">" and "&" become entities. The double quote in the password
    // goes out unchanged.
    EXPECT_NE(
        doc.find("<UserName>op&lt;1&gt;</UserName><Password>p&amp;w&lt;\"x</Password>"), std::string::npos)
        << doc;
    // An FPS that was never set is written as -1.
    EXPECT_NE(doc.find("<FPS>-1</FPS>"), std::string::npos);
    EXPECT_NE(doc.find("<StartConfig>1</StartConfig><Video><FMT></FMT>"), std::string::npos) << doc;
    // The audio block closes the document, so its empty FMT element is the last field written.
    EXPECT_TRUE(doc.ends_with("<Audio><FMT></FMT></Audio></Param></CMD>")) << doc;
    pugi::xml_document parsed;
    // Parsing the document back proves that the escaped password yields the original bytes. ASSERT
    // stops the test, so the child lookups never run on a failed parse.
    ASSERT_TRUE(LoadReply(parsed, doc));
    EXPECT_STREQ(parsed.child("CMD").child("Param").child("Password").text().get(), "p&w<\"x");
}

TEST(SetupBuilders, DetectionRequestEscapesTheAccount)
{
    EXPECT_EQ(DetecRemoteChannelXML("192.168.1.20", 80, "a&b", "", 0),
        R"(<CMD ID="8193"><Param><IP>192.168.1.20</IP><HTTPPort>80</HTTPPort><UserName>a&amp;b</UserName><Password></Password><VideoNumber>0</VideoNumber></Param></CMD>)");
}

TEST(SetupBuilders, ActionListAndMotionLinesKeepTheirLayout)
{
    KDTMDData record;
    CHEventAction a;
    a.CH = 3;
    a.Event = 2001;
    a.ActionGroup = 1;
    a.Enable = 1;
    a.DODuration = 10;
    record.CHEventActionList = { a };
    // One entry becomes one Action element ended by CRLF. Fields the test leaves alone, such as
    // TriggerID and Preset, come out as "0".
    EXPECT_EQ(Compose_CHEventAct_XML(0, record),
        "<CMD ID=\"32775\"><Param><ActionList><Action CH=\"3\" Event=\"2001\" ActionGroup=\"1\" "
        "TriggerID=\"0\" "
        "DigitalOut=\"0\" Preset=\"0\" DigitalOutID=\"0\" DigitalOutState=\"0\" DODuration=\"10\" "
        "PresetDest=\"0\" "
        "Enable=\"1\"/>\r\n</ActionList></Param></CMD>");

    // Channel 2 on, a disabled twin of channel 2 does not turn it off, Enable 2 is off,
    // a channel above the count gets no line.
    CHEventAction on = a, off = a, two = a, beyond = a;
    on.CH = 2;
    off.CH = 2;
    off.Enable = 0;
    two.CH = 3;
    two.Enable = 2;
    beyond.CH = 5;
    // The disabled twin of channel 2 stands before the enabled entry, so the outcome must not
    // depend on which of the two comes last.
    record.CHEventActionList = { off, on, two, beyond };
    // With a count of 4, channels 1 to 4 each get one MotionDetect line. Channel 1 has no entry,
    // so its line is all zeros.
    const std::string motion = Compose_SetInteliInfo_XML(4, record);
    // The spaces around "=" in attributes such as "AlarmLevel = " are part of the layout and are
    // compared byte for byte.
    EXPECT_EQ(motion.rfind("<CMD ID=\"32788\"><Param><MotionDetectList><MotionDetect CH=\"1\" Enable=\"0\" "
                           "CameraEnable =\"0\" "
                           "AlarmInterval =\"0\" AlarmLevel = \"0\" History =\"0\" Sensitivity=\"0\"/>\r\n",
                  0),
        0u);
    EXPECT_NE(motion.find("CH=\"2\" Enable=\"0\" CameraEnable =\"1\""), std::string::npos);
    // Channel 3 carries Enable 2, and its CameraEnable still comes out 0.
    EXPECT_NE(motion.find("CH=\"3\" Enable=\"0\" CameraEnable =\"0\""), std::string::npos);
    EXPECT_EQ(motion.find("CH=\"5\""), std::string::npos);
    pugi::xml_document parsed;
    // Even with the irregular spacing, the document has to load as XML.
    EXPECT_TRUE(LoadReply(parsed, motion));
}

TEST(SetupBuilders, PresetDocuments)
{
    // "1,4,2" becomes three Preset elements in list order, each with the one dwell time of 10.
    EXPECT_EQ(Set_PresetSEQLIST_XML(3, "1,4,2", 10),
        R"(<CMD ID="32859"><UserData>Tarvex</UserData><Param><CHList><CH ID="3"><SeqList><Seq ID="1"><PresetList><Preset ID="1" DwellTime="10"/><Preset ID="4" DwellTime="10"/><Preset ID="2" DwellTime="10"/></PresetList></Seq></SeqList></CH></CHList></Param></CMD>)");
    EXPECT_NE(Set_PresetSEQLIST_XML(3, "", 10).find("<PresetList></PresetList>"), std::string::npos);
    // An empty field between commas is not skipped; it becomes a Preset with an empty ID.
    EXPECT_NE(
        Set_PresetSEQLIST_XML(3, "1,,2", 10).find(R"(<Preset ID="" DwellTime="10"/>)"), std::string::npos);
    EXPECT_EQ(
        GetPresetSeqList_XML(5), R"(<CMD ID="32858" ><Param><CHList><CH>5</CH></CHList></Param></CMD>)");

    auto table = std::make_unique<PresetTable>();
    PresetInfo& p = (*table)[0];
    p.iPresetCH[1] = 1;
    p.iPresetID[1] = 2;
    p.sSub_CH_Preset[1] = "Gate";
    p.bPresetABS[1] = true;
    p.sPresetPan[1] = "10";
    p.sPresetTilt[1] = "20";
    p.sPresetZoom[1] = "1";
    p.sPresetFocus[1] = "0";
    p.iPresetCH[2] = 2; // another channel's slot
    // With index 0 the document names CH 1 and holds only slot 1. Slot 2, set to channel 2, gives
    // no element. PTZABS true is written as "1", and the description is empty.
    EXPECT_EQ(Set_PresetList_XML(*table, 0),
        R"(<CMD ID="32814"><UserData>Tarvex</UserData><Param><CH>1</CH><PresetList><Preset Name="Gate" PTZABS="1" Pan="10" Tilt="20" Zoom="1" Focus="0" Description="">2</Preset></PresetList></Param></CMD>)");
    // The name now goes into an attribute with "&", double quotes and "<". The parse-back below
    // checks that it returns unchanged.
    p.sSub_CH_Preset[1] = "A&\"B\"<";
    pugi::xml_document parsed;
    ASSERT_TRUE(LoadReply(parsed, Set_PresetList_XML(*table, 0)));
    EXPECT_STREQ(
        parsed.child("CMD").child("Param").child("PresetList").child("Preset").attribute("Name").value(),
        "A&\"B\"<");
    // Index 64 yields an empty string instead of a document.
    EXPECT_EQ(Set_PresetList_XML(*table, 64), "");
    // Spaces around the name are trimmed, so " Door " is sent as "Door".
    EXPECT_EQ(SetPresetName_XML(1, 3, " Door "),
        R"(<CMD ID="12301" ><UserData>Tarvex</UserData><Param><CH>1</CH><ID>3</ID><Name>Door</Name></Param></CMD>)");
}

} // namespace
} // namespace Module_XML
