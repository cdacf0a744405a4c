#include "viewer/playback/PlaybackRequests.h"

#include <gtest/gtest.h>

namespace viewer::playback {
namespace {

TEST(PlaybackRequestsTest, TheHourFilterKeepsExactlyTheHourWhateverTheZone)
{
    constexpr int64_t kBegin = 1'779'215'400 + 3 * 3600; // a half-hour zone's local 03:00
    std::string xml = "<RESPONSE Ver=\"1\" ID=\"16389\" RET=\"0\"><EventList>";
    for (int64_t t : { kBegin - 1, kBegin, kBegin + 1800, kBegin + 3599, kBegin + 3600 })
        xml += "<Event CH=\"2\" Time=\"" + std::to_string(t) + "\" Type=\"8193\" Index=\"1\"/>";
    xml += "</EventList></RESPONSE>";
    std::vector<EventEntry> list(6);
    ReadXmlEventList(xml, kBegin, false, list);
    EXPECT_EQ(list[0].time, kBegin);
    EXPECT_EQ(list[1].time, kBegin + 1800);
    EXPECT_EQ(list[2].time, kBegin + 3599);
    EXPECT_EQ(list[3].channel, -1);
    EXPECT_EQ(list[0].channel, 1);
}

TEST(PlaybackRequestsTest, RepliesAreBoundedAndReadStrictly)
{
    const Slots chans { 4, 8, -1, -1 };
    struct Case {
        const char* xml;
        bool ok;
        std::string slot0;
        std::string slot1;
    };
    const Case cases[] = {
        { "<RESPONSE Ver=\"1\" ID=\"28675\" RET=\"0\"><BeginTime>10</BeginTime><EndTime>20</EndTime>"
          "<CHList><CH No=\"5\"><SegData>0101010</SegData></CH><CH "
          "No=\"9\"><SegData>1</SegData></CH></CHList>"
          "</RESPONSE>",
            true, "0101", "1" },
        { "<RESPONSE Ver=\"1\" ID=\"28675\" RET=\"0\"><CH>9</CH><SegData>1111</SegData></RESPONSE>", true, "",
            "1111" },
        { "<RESPONSE Ver=\"1\" ID=\"28675\" RET=\"3\"><CH>9</CH><SegData>1111</SegData></RESPONSE>", true, "",
            "" },
        { "<RESPONSE Ver=\"1\" ID=\"28675\" RET=\"0\"><BeginTime>soon</BeginTime></RESPONSE>", false, "",
            "" },
        { "<!DOCTYPE x [<!ENTITY a \"b\">]><RESPONSE/>", false, "", "" },
    };
    for (const Case& c : cases) {
        const SegmentReply r = ParseSegmentXml(c.xml, chans, 4);
        EXPECT_EQ(r.ok, c.ok) << c.xml;
        EXPECT_EQ(r.texts[0], c.slot0) << c.xml;
        EXPECT_EQ(r.texts[1], c.slot1) << c.xml;
    }
    const auto text = ParseSegmentText(
        "OK\n1:2026:5:1:0:0:0:2026:5:2:0:0:0:110011\n2:x:x:x:x:x:x:0:a:b:c:d:e:f:g:0101\n", 4);
    ASSERT_TRUE(text);
    EXPECT_EQ((*text)[0], "1100");
    EXPECT_EQ((*text)[1], "0101");
    EXPECT_FALSE(ParseSegmentText("error:17:busy", 24));
    EXPECT_EQ(ErrorField("error:17:busy"), "17");
    EXPECT_EQ(ParseSegmentText("OK\n1:2026:5:1:0:0:0:x:5\n", 24), SlotTexts {});
}

TEST(PlaybackRequestsTest, FirstRecordChecks)
{
    EXPECT_TRUE(CheckRecordTimeRange(
        "<RESPONSE Ver=\"1\" ID=\"28680\" RET=\"0\"><CHList><CH><FirstTime>0</FirstTime>"
        "<LastTime>900</LastTime></CH><CH><FirstTime>500</FirstTime><LastTime>0</LastTime>"
        "</CH><CH><FirstTime>300</FirstTime></CH></CHList></RESPONSE>"));
    EXPECT_FALSE(
        CheckRecordTimeRange("<RESPONSE Ver=\"1\" ID=\"28680\" RET=\"0\"><CHList><CH><FirstTime>0</FirstTime>"
                             "<LastTime>0</LastTime></CH></CHList></RESPONSE>"));
    EXPECT_TRUE(SearchFirstShowsRecording("ch3:2026:5:1:0:0:0:2026:5:2:0:0:0:1:OK", 2));
    EXPECT_FALSE(SearchFirstShowsRecording("ch4:2026:5:1:0:0:0:2026:5:2:0:0:0:1:OK", 2));
    EXPECT_FALSE(SearchFirstShowsRecording("ch3:2026:5:1:0:0:0:2026:5:2:0:0:0:0:OK", 2));
    EXPECT_FALSE(SearchFirstShowsRecording("ch3:2026:5:1:OK", 2));
}

TEST(PlaybackRequestsTest, RequestsCarryTheChosenChannelsAndDirection)
{
    const Slots chans { 4, 8, -1, -1 };
    EXPECT_EQ(ChannelNumbers(chans), "5,9");
    EXPECT_EQ(EventListRequestXml(100, true, chans, 6),
        "<CMD ID=\"16389\"><UserData>clsPlayback_EventList</UserData><Param><Time>100</Time><Order>0</Order>"
        "<Direction>1</Direction><CHList><CH>5</CH><CH>9</CH></CHList><Count>6</Count></Param></CMD>");
    EXPECT_EQ(SearchEventsPath(chans, 0, 6, false),
        "/system/"
        "searcheventpb.cgi?camera=5,9&searchtime=1970:01:01:00:00:00&numberofresults=6&searchway=0&ret=ok");
    EXPECT_EQ(SegmentCount(kMonth, 0, 30 * 86400 - 3600), 30);
    EXPECT_EQ(ReplyUserData("<RESPONSE><UserData>GetChannelInfo,3</UserData></RESPONSE>"), "GetChannelInfo");
    EXPECT_TRUE(SamePath("C:\\a\\.\\EventSnapshot\\0112.bmp", "C:/a/EventSnapshot/0112.bmp"));
    EXPECT_FALSE(SamePath("", ""));
}

} // namespace
} // namespace viewer::playback
