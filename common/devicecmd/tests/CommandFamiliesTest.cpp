/*
 * Checks the command builders and reply readers of the PTZ and playback families against exact
 * strings. Built documents are compared character for character. Each reader gets a good reply,
 * then broken ones, to fix which failure value it gives: 0 or "" for text that does not load, and
 * -1 or "-1" for a loaded reply whose number is not numeric. The channel-status case drives a
 * server array through one reply and checks which slots change.
 */
#include "common/devicecmd/PlaybackCommands.h"
#include "common/devicecmd/PtzCommands.h"

#include <gtest/gtest.h>

namespace Module_XML {
namespace {

TEST(PtzCommands, MotionAndPresetDocuments)
{
    // Target appears only when its text is non-empty. The element order is CH, Target, Direction,
    // Speed, Cont.
    EXPECT_EQ(Get_PTZ_XML_String(12289, 7, 3, 4, 0, "left"),
        "<CMD ID=\"12289\"><Param><CH>7</CH><Target>left</Target><Direction>3</Direction><Speed>4</Speed>"
        "<Cont>0</Cont></Param></CMD>");
    EXPECT_EQ(Get_PTZ_XML_String(12292, 1, 1, 1, 2, ""),
        "<CMD "
        "ID=\"12292\"><Param><CH>1</CH><Direction>1</Direction><Speed>1</Speed><Cont>2</Cont></Param></CMD>");
    // Form 0 asks for one channel with command 12299; form 1 wraps the channel in CHList under
    // 12307.
    EXPECT_EQ(Get_PRESET_XML_String(0, 5), "<CMD ID=\"12299\"><Param><CH>5</CH></Param></CMD>");
    EXPECT_EQ(
        Get_PRESET_XML_String(1, 5), "<CMD ID=\"12307\"><Param><CHList><CH>5</CH></CHList></Param></CMD>");
}

TEST(PtzCommands, SequenceStatusByForm)
{
    const char* list
        = R"(<RESPONSE Ver="1" ID="12307" RET="0"><CHList><CH No="1"><Seq>1</Seq><Status>1</Status></CH></CHList></RESPONSE>)";
    // The list form's status sits under CHList, so only form 1 finds it; form 0 on the same reply
    // falls back to 0.
    EXPECT_EQ(ParseSeqStatus(1, list), 1);
    EXPECT_EQ(ParseSeqStatus(0, list), 0);
    // Of two direct Status elements, the last one, 4, is taken.
    EXPECT_EQ(ParseSeqStatus(0,
                  R"(<RESPONSE Ver="1" ID="12299" RET="0"><Status>0</Status><Status>4</Status></RESPONSE>)"),
        4);
    // A reply that does not load gives 0 and a non-numeric status gives -1, so callers can tell
    // the two apart.
    EXPECT_EQ(ParseSeqStatus(0, "not xml"), 0);
    EXPECT_EQ(
        ParseSeqStatus(0, R"(<RESPONSE Ver="1" ID="12299" RET="0"><Status>on</Status></RESPONSE>)"), -1);
}

TEST(PtzCommands, PresetListFillsEightSlotsInReplyOrder)
{
    std::string reply = R"(<RESPONSE Ver="1" ID="4101" RET="0"><UserData>Tarvex</UserData><PresetList>)";
    for (int i = 1; i <= 10; ++i)
        reply += "<Preset ID=\"" + std::to_string(i) + "\"><Name>P&amp;amp;" + std::to_string(i)
            + "</Name><Pan>1</Pan><PTZABS>" + (i == 2 ? "0" : "1") + "</PTZABS></Preset>";
    reply += "</PresetList></RESPONSE>";
    PresetListRec presets;
    ASSERT_EQ(Load_Preset_XML(reply, presets), 1);
    EXPECT_EQ(presets.ID[0], 1);
    // Ten presets arrive but only eight slots are filled, in reply order, so slot 7 holds ID 8.
    EXPECT_EQ(presets.ID[7], 8);
    // Names are unescaped once more after the parser decoded them.
    EXPECT_EQ(presets.Name[0], "P&1");
    EXPECT_TRUE(presets.PTZABS[0]);
    EXPECT_FALSE(presets.PTZABS[1]);
    PresetListRec untouched;
    untouched.ID[0] = 42;
    // An empty reply returns 0 and leaves the record as it was.
    EXPECT_EQ(Load_Preset_XML("", untouched), 0);
    EXPECT_EQ(untouched.ID[0], 42);
    // A non-numeric preset ID gives -1.
    EXPECT_EQ(
        Load_Preset_XML(R"(<RESPONSE><PresetList><Preset ID="x"/></PresetList></RESPONSE>)", untouched), -1);
}

TEST(PtzCommands, PresetSequenceText)
{
    const std::string seq
        = R"(<RESPONSE Ver="1" ID="32858" RET="0"><CHList><CH No="1"><SeqList><Seq><PresetList>)"
          R"(<Preset ID="3" DwellTime="5"/><Preset ID="1" DwellTime="5"/><Preset ID="2" DwellTime="10"/>)"
          R"(</PresetList></Seq></SeqList></CH></CHList></RESPONSE>)";
    // IDs are listed in reply order, not sorted, followed by ';' and one dwell time, 10 here.
    EXPECT_EQ(Load_PresetSEQ_XML(seq), "3,1,2;10");
    EXPECT_EQ(
        Load_PresetSEQ_XML(
            R"(<RESPONSE><CHList><CH><SeqList><Seq><PresetList/></Seq></SeqList></CH></CHList></RESPONSE>)"),
        ";");
    // A missing or empty preset list still gives ";". Text that does not load gives "", and a
    // preset without DwellTime gives "-1".
    EXPECT_EQ(Load_PresetSEQ_XML(R"(<RESPONSE Ver="1" ID="32858" RET="0"/>)"), ";");
    EXPECT_EQ(Load_PresetSEQ_XML("garbage"), "");
    EXPECT_EQ(
        Load_PresetSEQ_XML(
            R"(<RESPONSE><CHList><CH><SeqList><Seq><PresetList><Preset ID="3"/></PresetList></Seq></SeqList></CH></CHList></RESPONSE>)"),
        "-1");
}

TEST(PlaybackCommands, DocumentsAndReaders)
{
    // Empty fields of the channel list are skipped. true selects start (24579) and false selects
    // stop (24580).
    EXPECT_EQ(Compose_ManualRecord_XML(2, "3,,5", true),
        "<CMD ID=\"24579\"><UserData>2</UserData><Param><CHList><CH>3</CH><CH>5</CH></CHList></Param></CMD>");
    EXPECT_EQ(Compose_ManualRecord_XML(2, "3", false),
        "<CMD ID=\"24580\"><UserData>2</UserData><Param><CHList><CH>3</CH></CHList></Param></CMD>");
    // A negative direction is written as it is.
    EXPECT_EQ(Compose_PlaybackControl_XML(12, 2, -1, 4, 0),
        "<CMD ID=\"20491\"><Param><GroupID>12</GroupID><Action>2</Action><Direction>-1</Direction>"
        "<Speed>4</Speed><Time>0</Time></Param></CMD>");
    EXPECT_EQ(
        Load_PlaybackGroupID_XML(R"(<RESPONSE Ver="1" ID="20481" RET="0"><GroupID>7</GroupID></RESPONSE>)"),
        7);
    // A missing GroupID and a reply that does not load both give 0; only a non-numeric GroupID
    // gives -1.
    EXPECT_EQ(Load_PlaybackGroupID_XML(R"(<RESPONSE Ver="1" ID="20481" RET="0"/>)"), 0);
    EXPECT_EQ(Load_PlaybackGroupID_XML("x"), 0);
    EXPECT_EQ(Load_PlaybackGroupID_XML(R"(<RESPONSE><GroupID>seven</GroupID></RESPONSE>)"), -1);
    EXPECT_EQ(Load_GetFishEyeMode(
                  R"(<RESPONSE Ver="1" ID="12302" RET="0"><Mode4FishEye>quad</Mode4FishEye></RESPONSE>)"),
        "quad");
    EXPECT_EQ(Load_GetFishEyeMode("no xml"), "");
}

TEST(ChannelStatusTest, StatusReplyUpdatesChannelsOutsideTheEventHold)
{
    Module_DB_Access::KDTArray servers {};
    servers[3].iKDT_Maxchannel = 8;
    servers[3].lSub_CH_Status[2] = 5;
    servers[3].lSub_CH_LastEventTime[2] = 995; // an event 5 s ago keeps its marking
    // Server 3 is the one updated, matching the number after the comma in UserData "GetCHSt,3".
    const std::string reply = R"(<RESPONSE Ver="1" ID="24578" RET="0"><UserData>GetCHSt,3</UserData><CHList>)"
                              R"(<CH No="1"><Connected>1</Connected><InRecord>0</InRecord></CH>)"
                              R"(<CH No="2"><Connected>1</Connected><InRecord>1</InRecord><FPS>30</FPS></CH>)"
                              R"(<CH No="3"><Connected>1</Connected><InRecord>1</InRecord></CH>)"
                              R"(<CH No="4"><Connected>0</Connected></CH>)"
                              R"(<CH No="x"><Connected>1</Connected></CH>)"
                              R"(<CH No="9"><Connected>1</Connected></CH></CHList></RESPONSE>)";
    // A non-zero start value makes the drop to 0 for the disconnected channel visible.
    servers[3].lSub_CH_Status[3] = 9;
    // With now at 1000, channel 1 (connected, not recording) becomes 1 and channel 2 (recording)
    // becomes 2. Channel 3 keeps its event status 5, and channel 4 (disconnected) drops from 9 to
    // 0. No="x" and No="9", which is beyond the limit of 8, change nothing.
    GetChannelStatus(reply, servers, 1000);
    EXPECT_EQ(servers[3].lSub_CH_Status[0], 1);
    EXPECT_EQ(servers[3].lSub_CH_Status[1], 2);
    EXPECT_EQ(servers[3].lSub_CH_Status[2], 5);
    EXPECT_EQ(servers[3].lSub_CH_Status[3], 0);
    EXPECT_EQ(servers[3].lSub_CH_Status[8], 0);

    Module_DB_Access::KDTArray refused {};
    refused[3].iKDT_Maxchannel = 8;
    std::string failed = reply;
    // Swaps the 7-character RET="0" for RET="1"; a refused reply must leave every slot at 0.
    failed.replace(failed.find("RET=\"0\""), 7, "RET=\"1\"");
    GetChannelStatus(failed, refused, 1000);
    EXPECT_EQ(refused[3].lSub_CH_Status[1], 0);
}

} // namespace
} // namespace Module_XML
