// The reply readers of the set-up program on replies written by hand.
#include "setup/deviceproto/CameraDetect.h"
#include "setup/deviceproto/ChannelCommands.h"
#include "setup/deviceproto/ChannelDetail.h"
#include "setup/deviceproto/DecoderCommands.h"
#include "setup/deviceproto/EventActions.h"
#include "setup/deviceproto/PresetCommands.h"
#include "setup/deviceproto/ServiceCommands.h"

#include <gtest/gtest.h>

#include <memory>

namespace Module_XML {
namespace {

using Module_DB_Access::KDTInfo;
using Module_DB_Access::KDTProInfo;

// Load_ServiceInfo_XML returns 1 on a full read, -1 when a field fails to convert, and 0 for an
// empty reply. A failing read keeps the fields stored before the bad one and leaves the later ones
// alone.
TEST(ServiceReplies, FieldsFillAndAReadFailureKeepsTheEarlierOnes)
{
    DetectionRecords records;
    records.serviceInfo.iSummerTime = 4;
    // The name arrives as A&amp;lt;B and is expected as A<B, so entities are decoded once more
    // after the XML parser. The lower-case timezone tag does not replace TimeZone, and DSTEnable
    // does not touch iSummerTime.
    EXPECT_EQ(
        Load_ServiceInfo_XML(
            R"(<RESPONSE ID="4100" RET="0"><Name>A&amp;lt;B</Name><TimeZone>32</TimeZone>)"
            R"(<DSTEnable>1</DSTEnable><HTTPPort>80</HTTPPort><Port>5000</Port><timezone>9</timezone></RESPONSE>)",
            records.serviceInfo),
        1);
    EXPECT_EQ(records.serviceInfo.sName, "A<B");
    EXPECT_EQ(records.serviceInfo.lTimeZone, 32);
    EXPECT_TRUE(records.serviceInfo.bDSTEnable);
    EXPECT_EQ(records.serviceInfo.lHTTPPort, 80);
    EXPECT_EQ(records.serviceInfo.lPort, 5000);
    EXPECT_EQ(records.serviceInfo.iSummerTime, 4);

    // Traced: DSTEnable 0 and HTTPPort 81 are stored, then the second DSTEnable holding yes fails.
    // Port 1 is never reached, so lPort stays 5000.
    EXPECT_EQ(
        Load_ServiceInfo_XML(
            R"(<RESPONSE RET="0"><DSTEnable>0</DSTEnable><HTTPPort>81</HTTPPort><DSTEnable>yes</DSTEnable><Port>1</Port></RESPONSE>)",
            records.serviceInfo),
        -1);
    EXPECT_FALSE(records.serviceInfo.bDSTEnable);
    EXPECT_EQ(records.serviceInfo.lHTTPPort, 81);
    EXPECT_EQ(records.serviceInfo.lPort, 5000);
    EXPECT_EQ(Load_ServiceInfo_XML("", records.serviceInfo), 0);

    // TimeZone may be negative; here SummerTime fills iSummerTime, and an unknown tag such as
    // NTPServer does not fail the read.
    EXPECT_EQ(
        Load_TimeSetting_XML(
            R"(<RESPONSE RET="0"><TimeZone>-5</TimeZone><SummerTime>1</SummerTime><NTPServer>x</NTPServer></RESPONSE>)",
            records.serviceInfo),
        1);
    EXPECT_EQ(records.serviceInfo.lTimeZone, -5);
    EXPECT_EQ(records.serviceInfo.iSummerTime, 1);

    EXPECT_EQ(
        Load_DeviceCap_XML(
            R"(<RESPONSE RET="0"><MaxChSupport>16</MaxChSupport><CMDVersion>1.4</CMDVersion></RESPONSE>)",
            records.deviceCap),
        1);
    // The version text 1.4 counts as at least 1.4 but below 2.
    EXPECT_TRUE(CmdVersionAtLeast(records.deviceCap, 1.4));
    EXPECT_FALSE(CmdVersionAtLeast(records.deviceCap, 2));
    // A channel count of 70000 is refused with -1, and the earlier 16 is kept.
    EXPECT_EQ(Load_DeviceCap_XML(
                  R"(<RESPONSE RET="0"><MaxChSupport>70000</MaxChSupport></RESPONSE>)", records.deviceCap),
        -1);
    EXPECT_EQ(records.deviceCap.iMaxChSupport, 16);

    // A new detection starts from nothing: no earlier recorder's values leak in.
    records.begin();
    EXPECT_EQ(records.serviceInfo.iSummerTime, 0);
    EXPECT_TRUE(records.deviceCap.sCMDVersion.empty());
    // With the version text cleared, no version check passes.
    EXPECT_FALSE(CmdVersionAtLeast(records.deviceCap, 1.4));
}

TEST(CameraSearchReply, OneEntryPerChildAndBadNumbersStayZero)
{
    std::vector<CamSearchEntry> list(5);
    // The list is resized, not appended to: two root children leave two entries, the device in the
    // second. A childless root leaves one entry, and text that is not XML returns 0 with the list
    // as it was.
    EXPECT_EQ(
        Load_SearchCAMList_XML(
            R"(<RESPONSE RET="0"><UserData>x</UserData><Device><IP>10.0.0.2</IP><HTTPPort>abc</HTTPPort>)"
            R"(<Model>M</Model><DeviceType>3</DeviceType></Device></RESPONSE>)",
            list),
        1);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_TRUE(list[0].sIP.empty());
    EXPECT_EQ(list[1].sIP, "10.0.0.2");
    // abc is no number, so the port stays 0 while the rest of the device is still read.
    EXPECT_EQ(list[1].lHTTPPort, 0);
    EXPECT_EQ(list[1].iDeviceType, 3);
    EXPECT_EQ(Load_SearchCAMList_XML(R"(<RESPONSE RET="0"/>)", list), 1);
    EXPECT_EQ(list.size(), 1u);
    EXPECT_EQ(Load_SearchCAMList_XML("not xml", list), 0);
    EXPECT_EQ(list.size(), 1u);
}

// Fresh default channel records for each test, held on the heap through unique_ptr.
struct Records {
    std::unique_ptr<KDTInfo> kdt = std::make_unique<KDTInfo>();
    std::unique_ptr<KDTProInfo> pro = std::make_unique<KDTProInfo>();
};

// Each child of CHList is read whatever its tag name, placed by its channel number (channel 2 in
// slot 1, channel 3 in slot 2). Channel 0's name lands nowhere, and slots not listed keep their
// values.
TEST(ChannelDetailReply, ListedChannelsAreFilledAndOthersKept)
{
    Records r;
    r.kdt->sSub_CH_Name[4] = "untouched";
    const std::string reply
        = R"(<RESPONSE Ver="1.0" ID="24582" RET="0"><CHList>)"
          R"(<CH ID="0"><Name>bad</Name></CH>)"
          R"(<X No="2"><Name>Hall%202%20%26</Name><IP>10.0.0.5</IP><HTTPPort>8080</HTTPPort>)"
          R"(<System><UserName>u</UserName><Password>p&amp;amp;w</Password><NumberVideo>2</NumberVideo></System>)"
          R"(<Video><FMT>h264</FMT><FPS>x</FPS><GOP>30</GOP><FMTList>jpeg mpeg4 h264</FMTList>)"
          R"(<SizeList FMT="mpeg4" QualityUpper="9"><S FPSLower="1" FPSUpper="30" BPSLower="64" BPSUpper="2048">640x480</S><S>320x240</S></SizeList>)"
          R"(<SizeList QualityUpper="7" FMT="mjpeg" QualityLower="2"><S>1x1</S></SizeList>)"
          R"(<LensModeList><M>L</M><M>R</M></LensModeList><LensModeList2/></Video>)"
          R"(<Audio><CapAudioIn>1</CapAudioIn><CapAudioOut>1</CapAudioOut></Audio>)"
          R"(<PTZ><PTZEnable>2</PTZEnable><SpeedLower>1</SpeedLower><SpeedUpper>8</SpeedUpper><SpeedStep>1</SpeedStep><Move>007</Move></PTZ></X>)"
          R"(<CH ID="3"><PTZ><SpeedStep>2</SpeedStep><PTZEnable>0</PTZEnable></PTZ></CH>)"
          R"(<CH ID="65"/></CHList></RESPONSE>)";
    // Set before the read, so the unconvertible FPS x can be seen to leave the old 12 in place.
    r.kdt->iCH_FPS[1] = 12;
    ASSERT_EQ(Load_ChannelDetailInfo_XML(reply, *r.kdt, *r.pro), 1);
    // Names are percent-decoded and passwords entity-decoded a second time: Hall%202%20%26 becomes
    // Hall 2 & and p&amp;amp;w becomes p&w.
    EXPECT_EQ(r.kdt->sSub_CH_Name[1], "Hall 2 &");
    EXPECT_EQ(r.kdt->sSub_CH_Name[4], "untouched");
    EXPECT_EQ(r.kdt->iSub_ChannelID[1], 2);
    EXPECT_EQ(r.kdt->iSub_CH_HttpPort[1], 8080);
    EXPECT_EQ(r.kdt->sSub_CH_Password[1], "p&w");
    EXPECT_EQ(r.kdt->iCH_FPS[1], 12);
    EXPECT_EQ(r.kdt->iCH_GOP[1], 30);
    // The space-separated format list is stored comma-separated.
    EXPECT_EQ(r.kdt->sCH_FMTList[1], "jpeg,mpeg4,h264");
    const auto& s = r.pro->CH_Pro_Streams[1];
    // The mpeg4 size list goes to stream slot 1. Each S adds its size and one entry per range, and
    // the bare second S gives 0 for its bounds.
    EXPECT_EQ(s.sCH_Pro_ResolutionList[1], "640x480,320x240");
    EXPECT_EQ(s.FPSRange[1].iLower, (std::vector<int16_t> { 1, 0 }));
    EXPECT_EQ(s.BPSRange[1].iUpper, (std::vector<int16_t> { 2048, 0 }));
    EXPECT_EQ(s.iCH_Pro_QualityUpper[0], 7); // before FMT: slot 0
    EXPECT_EQ(s.iCH_Pro_QualityLower[2], 2); // "mjpeg" sends its bounds to slot 2
    // Slot 0's FPS lower bounds are expected as the single value -1.
    EXPECT_EQ(s.FPSRange[0].iLower, (std::vector<int16_t> { -1 }));
    // The channel's resolution list joins the three stream slots with semicolons; only the mpeg4
    // sizes appear, so both outer parts are empty.
    EXPECT_EQ(r.kdt->sCH_ResolutionList[1], ";640x480,320x240;");
    EXPECT_EQ(r.pro->sCH_Pro_LensModeList[1], "L,R");
    // CapAudioIn and CapAudioOut both at 1 give an audio value of 2.
    EXPECT_EQ(r.kdt->iSub_CH_Audio[1], 2);
    // PTZEnable 2 counts as enabled.
    EXPECT_TRUE(r.kdt->bSub_CH_PTZ[1]);
    // The speed range is written lower,upper,step. Move 007 is stored as 7, so it passes through a
    // number.
    EXPECT_EQ(r.kdt->sCH_PTZ_Speed_Range[1], "1,8,1");
    EXPECT_EQ(r.kdt->sCH_PTZ_PanTilt_Range[1], "7");
    // Channel 3 sends only SpeedStep 2, yet its range reads 1,8,2: the lower and upper bounds
    // carry over from channel 2.
    EXPECT_EQ(r.kdt->sCH_PTZ_Speed_Range[2], "1,8,2");
    EXPECT_EQ(r.kdt->sCH_ResolutionList[2], ";;");
    EXPECT_TRUE(r.kdt->sSub_CH_Name[0].empty());
}

// Refused, failed or unreadable replies return 0 and write no channel IP. Only the first CHList is
// looked at, so an empty one fails even with a filled one after it, while a root with no CHList
// returns 1.
TEST(ChannelDetailReply, RefusalsAndEmptyListsChangeNothing)
{
    Records r;
    for (const char* reply :
        { R"(<RESPONSE ID="1" RET="1"><CHList><CH ID="1"><IP>x</IP></CH></CHList></RESPONSE>)",
            R"(<RESPONSE RET="0"><CHList><CH ID="1"><IP>x</IP></CH></CHList></RESPONSE>)", "garbage", "",
            R"(<RESPONSE A="1" B="2" RET="0"><CHList/><CHList><CH ID="1"><IP>x</IP></CH></CHList></RESPONSE>)" }) {
        EXPECT_EQ(Load_ChannelDetailInfo_XML(reply, *r.kdt, *r.pro), 0) << reply;
        EXPECT_TRUE(r.kdt->sSub_CH_IP[0].empty()) << reply;
    }
    EXPECT_EQ(Load_ChannelDetailInfo_XML(R"(<RESPONSE A="1" B="2" RET="0"/>)", *r.kdt, *r.pro), 1);
}

TEST(CameraDetectReply, ErrorNumbersAndCurrentSettings)
{
    Records r;
    // Load_ChannelDetectInfo_XML returns a negative RET as it stands. It gives kDetectNoDocument
    // for no document, an empty root or a missing RET, and 0 when a camera was read.
    EXPECT_EQ(Load_ChannelDetectInfo_XML("", *r.kdt, *r.pro, 0), kDetectNoDocument);
    EXPECT_EQ(
        Load_ChannelDetectInfo_XML(R"(<RESPONSE ID="8193" RET="-6">-6</RESPONSE>)", *r.kdt, *r.pro, 0), -6);
    EXPECT_EQ(
        Load_ChannelDetectInfo_XML(R"(<RESPONSE ID="8193" RET="-6"><A/></RESPONSE>)", *r.kdt, *r.pro, 0), -6);
    // Empty, or without a result code: never a detected camera.
    EXPECT_EQ(
        Load_ChannelDetectInfo_XML(R"(<RESPONSE ID="8193" RET="0"/>)", *r.kdt, *r.pro, 0), kDetectNoDocument);
    EXPECT_EQ(Load_ChannelDetectInfo_XML(R"(<RESPONSE ID="8193"><A/></RESPONSE>)", *r.kdt, *r.pro, 0),
        kDetectNoDocument);
    // RET is found whatever its position among the attributes.
    EXPECT_EQ(
        Load_ChannelDetectInfo_XML(R"(<RESPONSE RET="-2" ID="8193"><A/></RESPONSE>)", *r.kdt, *r.pro, 0), -2);
    EXPECT_EQ(DetectResultText(-6), 71);
    EXPECT_EQ(DetectResultText(-5), 75);
    EXPECT_EQ(DetectResultText(-3), 73);
    EXPECT_EQ(DetectResultText(-9), 74);
    // DetectResultText turns a result code into a number, 833 for the code 0.
    EXPECT_EQ(DetectResultText(0), 833);

    // Only CurrentSettingsList fills the stream slots, and in reverse: the first entry goes to
    // slot 2, the second to 1, the third to 0, and a fourth stores nothing. A Size read before its
    // entry's FMT lands in the slot used before it.
    const std::string reply
        = R"(<RESPONSE Ver="1" ID="8193" RET="0"><System><Model>A&amp;amp;B</Model></System><Video>)"
          R"(<FMT>ignored</FMT><CurrentSettingsList><E><FMT>h264</FMT><GOP>30</GOP></E>)"
          R"(<E><Size>640x480</Size><FMT>mpeg4</FMT><GOP>0</GOP></E><E><FMT>mjpeg</FMT></E><E><FMT>jpeg</FMT><Size>no</Size></E></CurrentSettingsList>)"
          R"(<SizeList FMT="jpeg" RateControl="1"><R>1x1</R></SizeList><SizeList QualityUpper="4" FMT="mpeg4"/></Video>)"
          R"(<PTZ><Zoom>1</Zoom><Focus>2</Focus><Iris>3</Iris><ZoomCont>9</ZoomCont><MoveCont>9</MoveCont></PTZ></RESPONSE>)";
    ASSERT_EQ(Load_ChannelDetectInfo_XML(reply, *r.kdt, *r.pro, 2), 0);
    const auto& s = r.pro->CH_Pro_Streams[2];
    // The model is decoded only by the XML parser, so A&amp;amp;B keeps one &amp;, unlike the
    // channel-detail password.
    EXPECT_EQ(r.pro->sCH_Pro_Model[2], "A&amp;B");
    EXPECT_EQ(s.sCH_Pro_FMT[2], "h264");
    EXPECT_EQ(s.iCH_Pro_GOP[2], 30);
    // A GOP of 30 sets the GOP capability; the mpeg4 entry's GOP 0 does not.
    EXPECT_TRUE(s.bCH_Pro_GOPCap[2]);
    EXPECT_EQ(s.sCH_Pro_Resolution[2], "640x480"); // Size before FMT: the earlier slot
    EXPECT_EQ(s.sCH_Pro_FMT[1], "mpeg4");
    EXPECT_FALSE(s.bCH_Pro_GOPCap[1]);
    EXPECT_EQ(s.sCH_Pro_FMT[0], "mjpeg"); // the fourth entry stores nothing
    EXPECT_TRUE(s.sCH_Pro_Resolution[0].empty());
    EXPECT_FALSE(s.bCH_Pro_GOPCap[0]);
    // The jpeg size list is stored in slot 0; its RateControl attribute sets the capability, and
    // the stored value reads -1.
    EXPECT_EQ(s.sCH_Pro_RateControl[0], "-1");
    EXPECT_TRUE(s.bCH_Pro_RateControlCap[0]);
    EXPECT_EQ(s.sCH_Pro_ResolutionList[0], "1x1");
    EXPECT_TRUE(s.sCH_Pro_ResolutionList[1].empty());
    EXPECT_EQ(s.iCH_Pro_QualityUpper[0], 4); // q carries over from the jpeg list
    // The other record's video format for the channel is left alone.
    EXPECT_TRUE(r.kdt->sSub_CH_VideoFormat[2].empty());
    // Zoom, Focus and Iris fill the three continuous capabilities, while MoveCont does not set the
    // move one.
    EXPECT_EQ(r.kdt->iCH_PTZ_ZoomContCap[2], 1);
    EXPECT_EQ(r.kdt->iCH_PTZ_FocusContCap[2], 2);
    EXPECT_EQ(r.kdt->iCH_PTZ_IrisContCap[2], 3);
    EXPECT_EQ(r.kdt->iCH_PTZ_MoveContCap[2], 0);
    // Channel index 64 also returns 0.
    EXPECT_EQ(Load_ChannelDetectInfo_XML(reply, *r.kdt, *r.pro, 64), 0);
}

TEST(EventActionReplies, ListStatusAndResults)
{
    KDTMDData record;
    // Text that is not XML gives kActionListNoDocument. A list with actions gives kActionListRead,
    // with one entry per child whatever its tag and unknown attributes ignored.
    EXPECT_EQ(Load_CHEventAct_XML("nope", record), kActionListNoDocument);
    EXPECT_EQ(Load_CHEventAct_XML(
                  R"(<RESPONSE RET="0"><ActionList><Action CH="1" Event="2001" Enable="1" DODuration="5"/>)"
                  R"(<Other/><Action CH="3" Event="3002" Extra="x"/></ActionList></RESPONSE>)",
                  record),
        kActionListRead);
    ASSERT_EQ(record.CHEventActionList.size(), 3u);
    EXPECT_EQ(record.CHEventActionList[0].DODuration, 5);
    // The Other child still makes an entry, its CH left at 0.
    EXPECT_EQ(record.CHEventActionList[1].CH, 0);
    EXPECT_EQ(record.CHEventActionList[2].Event, 3002);
    // An empty list returns kActionListEmpty and keeps the previous entries.
    EXPECT_EQ(Load_CHEventAct_XML(R"(<RESPONSE RET="0"><ActionList/></RESPONSE>)", record), kActionListEmpty);
    EXPECT_EQ(record.CHEventActionList.size(), 3u);
    // A non-numeric CH fails the read, as does a root with no ActionList.
    EXPECT_EQ(Load_CHEventAct_XML(
                  R"(<RESPONSE RET="0"><ActionList><Action CH="x"/></ActionList></RESPONSE>)", record),
        kActionListFailed);
    EXPECT_EQ(Load_CHEventAct_XML(R"(<A/>)", record), kActionListFailed);

    const std::string status
        = R"(<RESPONSE RET="0"><CHList><CH ID="1" MDRet="0" DIRet="0"/><CH ID="2" MDRet="1"/>)"
          R"(<CH ID="3" MDRet="0"/><CH ID="4" MDRet="1"/></CHList></RESPONSE>)";
    // Only channels with MDRet 1 are listed, comma-joined in reply order. A nonzero RET or
    // unreadable text gives an empty string.
    EXPECT_EQ(LoadCameraEventSetting(status), "2,4");
    EXPECT_EQ(
        LoadCameraEventSetting(R"(<RESPONSE RET="-3"><CHList><CH ID="2" MDRet="1"/></CHList></RESPONSE>)"),
        "");
    EXPECT_EQ(LoadCameraEventSetting("x"), "");
}

TEST(PresetReplies, PositionOfAStoredPreset)
{
    // Pan, tilt, zoom and focus are kept as text in slot 0, signs included. An empty reply or a
    // non-numeric CH leaves them empty.
    const PresetInfo p = Load_PresetABS_XML(
        R"(<RESPONSE ID="12297" RET="0"><CH>1</CH><Pan>1200</Pan><Tilt>-300</Tilt><Zoom>5</Zoom><Focus>0</Focus></RESPONSE>)");
    EXPECT_EQ(p.sPresetPan[0], "1200");
    EXPECT_EQ(p.sPresetTilt[0], "-300");
    EXPECT_EQ(p.sPresetZoom[0], "5");
    EXPECT_EQ(p.sPresetFocus[0], "0");
    EXPECT_TRUE(Load_PresetABS_XML("").sPresetPan[0].empty());
    EXPECT_TRUE(Load_PresetABS_XML(R"(<RESPONSE><CH>a</CH><Pan>1</Pan></RESPONSE>)").sPresetPan[0].empty());
    // PresetStoreAccepted holds only for a parsed reply with RET 0.
    EXPECT_FALSE(PresetStoreAccepted(""));
    EXPECT_FALSE(PresetStoreAccepted(R"(<RESPONSE RET="-2"/>)"));
    EXPECT_TRUE(PresetStoreAccepted(R"(<RESPONSE RET="0"/>)"));
}

TEST(DecoderReplies, ChannelsOutputsAndMapping)
{
    auto kdv = std::make_unique<KDVDeviceInfo>();
    // Unlike Load_ServiceInfo_XML, this reader puts DSTEnable into iSummerTime.
    EXPECT_EQ(
        Load_KDVServiceInfo_XML(
            R"(<RESPONSE RET="0"><TimeZone>8</TimeZone><DSTEnable>1</DSTEnable><HTTPPort>81</HTTPPort></RESPONSE>)",
            *kdv),
        1);
    EXPECT_EQ(kdv->iSummerTime, 1);
    EXPECT_EQ(kdv->lHttpPort, 81);

    // A failing RET or an empty CHList returns 0 and stores nothing; a root with no CHList returns
    // 1.
    EXPECT_EQ(
        Parser_GetBriefChannelInformation_XML(
            R"(<RESPONSE A="1" B="2" RET="-1"><CHList><CH ID="1"><IP>x</IP></CH></CHList></RESPONSE>)", *kdv),
        0);
    EXPECT_TRUE(kdv->sCamIP[0].empty());
    EXPECT_EQ(
        Parser_GetBriefChannelInformation_XML(R"(<RESPONSE A="1" B="2" RET="0"><CHList/></RESPONSE>)", *kdv),
        0);
    EXPECT_EQ(Parser_GetBriefChannelInformation_XML(R"(<RESPONSE A="1" B="2" RET="0"/>)", *kdv), 1);
    // Channel 65 is skipped and channel 3 goes to slot 2. The name is percent-decoded and
    // entity-decoded twice, and a non-numeric CapPTZ does not fail the read. V ID 2 lands at index
    // 1, while ID 5 adds nothing.
    EXPECT_EQ(
        Parser_GetBriefChannelInformation_XML(
            R"(<RESPONSE A="1" B="2" RET="0"><CHList><CH ID="65"><IP>no</IP></CH><CH ID="3"><Name>A%20B&amp;amp;</Name>)"
            R"(<CapPTZ>x</CapPTZ><CapAudioIn>1</CapAudioIn><VideoList><V ID="2"><FMT>h264</FMT><Size>1x1</Size></V><V ID="5"/></VideoList></CH></CHList></RESPONSE>)",
            *kdv),
        1);
    EXPECT_EQ(kdv->iCamCH[2], 3);
    EXPECT_EQ(kdv->sCamName[2], "A B&");
    EXPECT_EQ(kdv->iCamCapAudioIn[2], 1);
    ASSERT_EQ(kdv->arrCamVideo[2].size(), 2u);
    EXPECT_TRUE(kdv->arrCamVideo[2][0].sFMT.empty());
    EXPECT_EQ(kdv->arrCamVideo[2][1].sSize, "1x1");

    // As expected here: the list 1,5,2 on output 0 returns 1; an empty list or the list 1,0 on
    // output 1 returns 2; and a reply without ResolutionList returns -1.
    EXPECT_EQ(
        Parser_ScreenResolution_XML(
            R"(<RESPONSE><ResolutionList><Resolution>1</Resolution><Resolution>5</Resolution><Resolution>2</Resolution></ResolutionList></RESPONSE>)",
            0, *kdv),
        1);
    EXPECT_EQ(Parser_ScreenResolution_XML(R"(<RESPONSE><ResolutionList/></RESPONSE>)", 1, *kdv), 2);
    EXPECT_EQ(
        Parser_ScreenResolution_XML(
            R"(<RESPONSE><ResolutionList><Resolution>1</Resolution><Resolution>0</Resolution></ResolutionList></RESPONSE>)",
            1, *kdv),
        2);
    EXPECT_EQ(Parser_ScreenResolution_XML(R"(<RESPONSE/>)", 2, *kdv), -1);

    // Two screens, the second with resolution 0, give a screen count of 1; a lone screen with ID 2
    // returns -1.
    EXPECT_EQ(
        Parser_GetOutputDeviceResolutionSetting_XML(
            R"(<RESPONSE><ScreenList><Screen ID="0"><Resolution>1</Resolution></Screen><Screen ID="1"><Resolution>0</Resolution></Screen></ScreenList></RESPONSE>)",
            *kdv),
        1);
    EXPECT_EQ(kdv->iScreenCount, 1);
    EXPECT_EQ(Parser_GetOutputDeviceResolutionSetting_XML(
                  R"(<RESPONSE><ScreenList><Screen ID="2"/></ScreenList></RESPONSE>)", *kdv),
        -1);

    // CH ID 3 fills slot 2 of the recorder mapping; slot 0 stays 0.
    Load_ChannelMappingofNVR_XML(
        R"(<RESPONSE><CHList><CH ID="3"><NVRID>2</NVRID><NVRCH>7</NVRCH><Audio>1</Audio></CH></CHList></RESPONSE>)",
        *kdv);
    EXPECT_EQ(kdv->iCamNVRID[2], 2);
    EXPECT_EQ(kdv->iCamNVRCH[2], 7);
    EXPECT_EQ(kdv->iCamAudio[2], 1);
    EXPECT_EQ(kdv->iCamNVRID[0], 0);
}

} // namespace
} // namespace Module_XML
