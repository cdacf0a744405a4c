// The key=value readers, code maps and the decisions of the trigger push, without a device.
#include "setup/deviceproto/ChannelParams.h"
#include "setup/deviceproto/EventTrigger.h"
#include "setup/deviceproto/RecorderCgi.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using Module_DB_Access::KDTInfo;
using namespace Module_PublicFunction;

TEST(ChannelParams, ImageGroupFillsTheGivenChannelAndGoesOnAfterABadNumber)
{
    auto kdt = std::make_unique<KDTInfo>();
    // The answer carries qualityrange but no quality key, so the earlier value of 9 must survive.
    kdt->iCH_Quality[2] = 9;
    // The keys name camera 7, yet the values land at index 2. "fps=x" gives 0 without stopping the
    // reading. "a,b=c\r" is cut at the second "=" to "a,b", and the two string pieces of
    // qualityrange join as "1-5".
    CHImageInfoPaser(*kdt,
        "OK\ncamera_c7.image.resolution=1280x720\ncamera_c7.image.liveformat=1024\ncamera_c7.image.fps=x\n"
        "camera_c7.image.bitrate=8\ncamera_c7.image.resolutionlist=a,b=c\r\ncamera_c7.image.qualityrange=1-"
        "5\n"
        "camera_c7.image.customfpslist=1,2\n",
        2);
    EXPECT_EQ(kdt->sSub_CH_Resolution[2], "1280x720");
    EXPECT_EQ(kdt->sSub_CH_VideoFormat[2], "H.264");
    EXPECT_EQ(kdt->iCH_FPS[2], 0);
    EXPECT_EQ(kdt->iCH_BitRate[2], 8);
    EXPECT_EQ(kdt->sCH_ResolutionList[2], "a,b");
    EXPECT_EQ(kdt->sCH_Quality_Range[2], "1-5");
    EXPECT_EQ(kdt->iCH_Quality[2], 9);
    EXPECT_EQ(kdt->sCH_FPS_List_Customer[2], "1,2");
    EXPECT_TRUE(kdt->sCH_FPS_Customer[2].empty());
    // An unknown format code such as 512 empties the video format.
    CHImageInfoPaser(*kdt, "camera_c1.image.liveformat=512\n", 2);
    EXPECT_TRUE(kdt->sSub_CH_VideoFormat[2].empty());
    // A CRLF line end is stripped before the number is read.
    CHImageInfoPaser(*kdt, "camera_c1.image.fps=2\r\n", 0);
    EXPECT_EQ(kdt->iCH_FPS[0], 2);
}

TEST(ChannelParams, PtzGroupStopsAtABadNumberAndOnvifKeepsTexts)
{
    auto kdt = std::make_unique<KDTInfo>();
    // "movecontcap=z" stops the reading, so zoomcontcap=1 is never reached and stays 0.
    CHPTZInfoPaser(*kdt,
        "camera_c1.ptz.speedrange=1,8,1\ncamera_c1.ptz.movecontcap=z\ncamera_c1.ptz.zoomcontcap=1\n", 0);
    EXPECT_EQ(kdt->sCH_PTZ_Speed_Range[0], "1,8,1");
    EXPECT_EQ(kdt->iCH_PTZ_ZoomContCap[0], 0);
    CHOnvifInfoPaser(*kdt, "camera_c1.onvif.h264resolution=1920x1080\n", 0);
    EXPECT_EQ(kdt->sCH_Onvif_H264_Resolution[0], "1920x1080");
    // Index 64 leaves the record unchanged.
    CHOnvifInfoPaser(*kdt, "camera_c1.onvif.h264resolution=1x1\n", 64);
    EXPECT_EQ(kdt->sCH_Onvif_H264_Resolution[0], "1920x1080");
}

TEST(CodeMaps, BothDirections)
{
    struct Case {
        std::string (*map)(std::string_view, int16_t);
        std::string input;
        int16_t direction;
        std::string expected;
    };
    // Direction 0 turns a code into text, and direction 1 turns text into a code. For example, FPS
    // code "3" gives "10" and back. An empty input gives "-1" one way and "" the other. Rate
    // control is case-sensitive, "fULL" is not, format codes are trimmed, and direction 2 gives
    // "".
    const Case cases[] = {
        { GetFPSMapping, "3", 0, "10" },
        { GetFPSMapping, "10", 1, "3" },
        { GetFPSMapping, "fULL", 1, "0" },
        { GetFPSMapping, "", 1, "-1" },
        { GetFPSMapping, "7", 0, "" },
        { GetFPSMapping, "", 0, "" },
        { GetsBitrate, "2048k", 1, "8" },
        { GetsBitrate, "8", 0, "2048K" },
        { GetsRateControl, "CBR", 1, "1" },
        { GetsRateControl, "cbr", 1, "" },
        { GetsRateControl, "1", 0, "CBR" },
        { GetsRateControl, "", 1, "-1" },
        { GetFMTNameFromCode, "768", 0, "MPEG4" },
        { GetFMTNameFromCode, " 256 ", 0, "MJPEG" },
        { GetFMTNameFromCode, "H.264", 1, "1024" },
        { GetFMTNameFromCode, "h.264", 1, "" },
        { GetFMTNameFromCode, "0", 0, "" },
        { GetFMTNameFromCode, "768", 2, "" },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.map(c.input, c.direction), c.expected) << c.input << " " << c.direction;
}

TEST(RecorderCgiReaders, CapabilityLoginDwellAndFamily)
{
    ModuleCGI::KDTCapability cap;
    // Lowercase "ok" is accepted. Only cmssupport=1 sets the flag, and 2 clears it. "NG" returns
    // -1 without writing anything. A bad channel count returns -1 but keeps the brand read before
    // it.
    EXPECT_EQ(ModuleCGI::ReadCapabilityAnswer(
                  "OK\nmodelname=N16\nmaxchannelsupport=16\ncmssupport=1\ndevicetype=KDT856\n", cap),
        1);
    EXPECT_EQ(cap.sModelName, "N16");
    EXPECT_EQ(cap.iMaxChannelSupport, 16);
    EXPECT_TRUE(cap.bCMSSupport);
    EXPECT_EQ(cap.sDeviceType, "KDT856");
    EXPECT_TRUE(cap.sBrand.empty());
    EXPECT_EQ(ModuleCGI::ReadCapabilityAnswer("ok\ncmssupport=2\n", cap), 1);
    EXPECT_FALSE(cap.bCMSSupport);
    ModuleCGI::KDTCapability untouched;
    EXPECT_EQ(ModuleCGI::ReadCapabilityAnswer("NG\nmodelname=x\n", untouched), -1);
    EXPECT_TRUE(untouched.sModelName.empty());
    EXPECT_EQ(ModuleCGI::ReadCapabilityAnswer("OK\nbrand=B\nmaxchannelsupport=many\n", untouched), -1);
    EXPECT_EQ(untouched.sBrand, "B");

    // 401 is found only as a whole number. With an empty body, the second argument decides
    // instead: -162 gives 401 and -163 gives 404.
    EXPECT_EQ(ModuleCGI::ReadLoginAnswer("Error 401 Unauthorized", 0), 401);
    EXPECT_EQ(ModuleCGI::ReadLoginAnswer("OK 14015", 0), 1); // 401 only as a whole number
    EXPECT_EQ(ModuleCGI::ReadLoginAnswer("", -162), 401);
    EXPECT_EQ(ModuleCGI::ReadLoginAnswer("", -163), 404);
    EXPECT_EQ(ModuleCGI::LoginResultText(401), 44);
    EXPECT_EQ(ModuleCGI::LoginResultText(404), 221);
    EXPECT_EQ(ModuleCGI::LoginResultText(-1), 7);

    EXPECT_EQ(ModuleCGI::ReadPresetSeqDwell("camera_c1.ptz.presetseqdwell=5\n"), 5);
    EXPECT_EQ(ModuleCGI::ReadPresetSeqDwell("x=123\n"), 12);
    EXPECT_EQ(ModuleCGI::ReadPresetSeqDwell(""), 0);

    // An empty type gives "KDT". With 5 as the second argument, "OrlaqPro" becomes "KDT856" while
    // "KDT700" gives "KDT". Lowercase "kdt856" is raised to "KDT856".
    EXPECT_EQ(GetsDeviceType("", 3), "KDT");
    EXPECT_EQ(GetsDeviceType("KDT700", 5), "KDT");
    EXPECT_EQ(GetsDeviceType("OrlaqPro", 4), "OrlaqPro");
    EXPECT_EQ(GetsDeviceType("OrlaqPro", 5), "KDT856");
    EXPECT_EQ(GetsDeviceType("kdt856", 0), "KDT856");
    // "&", space, "=" and "%" are each percent-encoded.
    EXPECT_EQ(ModuleCGI::QueryValue("a&b c=%"), "a%26b%20c%3D%25");
}

TEST(TriggerDecisions, EventRepliesAndBasicEventAnswer)
{
    using namespace Module_GridProcess;
    // An empty failch and a bare "OK" both count as success. A non-empty failch lists the channels
    // that failed.
    EXPECT_EQ(JudgeEventReply("OK\nfailch=\n").kind, EventReply::Success);
    const auto failed = JudgeEventReply("OK\nfailch=2,5\n");
    EXPECT_EQ(failed.kind, EventReply::FailedChannels);
    EXPECT_EQ(failed.channels, "2,5");
    EXPECT_EQ(JudgeEventReply("OK").kind, EventReply::Success);
    EXPECT_EQ(JudgeEventReply("Error -5341").kind, EventReply::UpnpForwarding);
    EXPECT_EQ(JudgeEventReply("").kind, EventReply::SendFailed);
    EXPECT_EQ(JudgeEventReply("Error").kind, EventReply::SendFailed);
    EXPECT_EQ(JudgeEventReply("NG").kind, EventReply::ChannelRemoved);

    Module_XML::KDTMDData record;
    record.iTriggerState[3] = 2;
    // A leading space and lowercase "ok" are accepted, and pairs are split on ";". "2" gives state
    // 2, "1,2" gives 3, and channels the answer does not name are set to 0, even index 3, which
    // was 2.
    ReadBasicEventAnswer(" ok\nkdt=7;camera_c1=2;camera_c2=1,2\n", 4, record);
    EXPECT_EQ(record.iTriggerState[0], 2);
    EXPECT_EQ(record.iTriggerState[1], 3);
    EXPECT_EQ(record.iTriggerState[2], 0);
    EXPECT_EQ(record.iTriggerState[3], 0);
    EXPECT_EQ(record.sBasicEventKDT, "7");
    EXPECT_TRUE(record.bAnswered);
    Module_XML::KDTMDData refused;
    // A refused answer leaves bAnswered false.
    ReadBasicEventAnswer("Error", 4, refused);
    EXPECT_FALSE(refused.bAnswered);
}

TEST(TriggerDecisions, SwitchingActionEntries)
{
    using namespace Module_GridProcess;
    Module_XML::KDTMDData record;
    record.lActionListResult = Module_XML::kActionListRead;
    Module_XML::CHEventAction motion;
    motion.CH = 3;
    motion.Event = 2001;
    motion.ActionGroup = 4;
    motion.DODuration = 5;
    motion.Preset = 6;
    record.CHEventActionList = { motion };
    // Index 2 is channel 3. Event 3002 has no entry there, so a new one is appended. It copies
    // ActionGroup, DODuration and Preset from channel 3's existing entry.
    ChangeCHEventActionEnable(1, 0, 2, 3002, record);
    ASSERT_EQ(record.CHEventActionList.size(), 2u);
    const auto& added = record.CHEventActionList[1];
    EXPECT_EQ(added.CH, 3);
    EXPECT_EQ(added.Event, 3002);
    EXPECT_EQ(added.Enable, 1);
    EXPECT_EQ(added.ActionGroup, 4);
    EXPECT_EQ(added.DODuration, 5);
    EXPECT_EQ(added.Preset, 6);
    // Switching off a channel that has no entry adds nothing.
    ChangeCHEventActionEnable(0, 0, 7, 3002, record);
    EXPECT_EQ(record.CHEventActionList.size(), 2u);
    // Every entry of the channel's event switches, in whatever group it stands.
    motion.ActionGroup = 5;
    record.CHEventActionList.push_back(motion);
    ChangeCHEventActionEnable(1, 0, 2, 2001, record);
    EXPECT_EQ(record.CHEventActionList[0].Enable, 1);
    EXPECT_EQ(record.CHEventActionList[2].Enable, 1);
    EXPECT_EQ(record.CHEventActionList.size(), 3u);

    // An empty list on the recorder starts a one-entry list, also for a switch-off.
    Module_XML::KDTMDData empty;
    empty.lActionListResult = Module_XML::kActionListEmpty;
    // The one new entry gets DODuration 10, and the list then counts as read.
    ChangeCHEventActionEnable(0, 0, 1, 2001, empty);
    ASSERT_EQ(empty.CHEventActionList.size(), 1u);
    EXPECT_EQ(empty.CHEventActionList[0].Enable, 0);
    EXPECT_EQ(empty.CHEventActionList[0].DODuration, 10);
    EXPECT_EQ(empty.lActionListResult, Module_XML::kActionListRead);

    // A list never read is not replaced by a one-entry list: the switch waits for the read.
    Module_XML::KDTMDData unread;
    // The switch is kept in pendingSwitches, so it can be applied once the list has been read.
    ChangeCHEventActionEnable(1, 0, 1, 2001, unread);
    EXPECT_TRUE(unread.CHEventActionList.empty());
    EXPECT_EQ(unread.pendingSwitches.size(), 1u);
}

} // namespace
