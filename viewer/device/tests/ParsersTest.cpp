/*
 * Tests the device readers and writers directly on strings, with no network. They cover
 * session-table building and reconnection through FakeSessions, reply dispatch by command ID,
 * event queries with and without a query ID, custom event times, recording-index documents, and
 * the plain-text segment reply format. Each test fills process-wide tables (KDTList,
 * ProConnectionTable, ProEventSyncTable, MyCurrentEventList, RecorderEventList), feeds
 * hand-written replies and asserts what the parsers leave in those tables. The fixture resets the
 * globals before each test.
 */
#include "common/db/Globals.h"
#include "viewer/device/EventQuery.h"
#include "viewer/device/ProSessions.h"
#include "viewer/device/RecordSync.h"
#include "viewer/device/RecordingIndex.h"

#include <gtest/gtest.h>

#include <map>

namespace viewer::device {
namespace {

// Records every call the session code makes: the timeout, each connect address and each disconnect
// id. Connect hands out ids from a queue, so a test decides which id each connection receives.
class FakeSessions : public ProtocolControl {
public:
    void setTimeout(int seconds) override { timeout = seconds; }
    int Connect(const std::string& address, int, const std::string&, const std::string&,
        const std::string& app, int) override
    {
        connects.push_back(address);
        // Every connect in these tests must name "Tarvex" as its app.
        EXPECT_EQ(app, "Tarvex");
        // Takes the front id and removes it; an exhausted queue makes Connect return -1.
        return ids.empty() ? -1 : [&] {
            int id = ids.front();
            ids.erase(ids.begin());
            return id;
        }();
    }
    int Disconnect(int id) override
    {
        disconnects.push_back(id);
        return 0;
    }
    int timeout = 0;
    std::vector<int> ids;
    std::vector<std::string> connects;
    std::vector<int> disconnects;
};

class ParsersTest : public ::testing::Test {
protected:
    void SetUp() override { ResetDeviceGlobals(); }
    // The comma expression resets the KDT globals before the reference is bound. Member
    // initialisers run before SetUp, which then resets the device globals.
    Module_DB_Access::KDTArray& kdt = (Module_DB_Access::ResetGlobals(), Module_DB_Access::KDTList());
};

TEST_F(ParsersTest, SessionTableFollowsServerOrderAndConnectionIds)
{
    // Clearing entry 3 first makes bKDT_ProEventLink the only flag it carries.
    kdt[3] = {};
    kdt[3].sKDT_DeviceType = "KDT856";
    kdt[3].sKDT_IP = "127.0.0.3";
    kdt[3].bKDT_ProEventLink = true;
    kdt[5].sKDT_DeviceType = "KDT856"; // no camera motion detection: entry, no session
    kdt[5].sKDT_IP = "127.0.0.5";
    kdt[6].sKDT_DeviceType = "OrlaqPro"; // no address: nothing
    kdt[7].sKDT_DeviceType = "OrlaqPro";
    kdt[7].sKDT_IP = "127.0.0.7";
    auto& table = ProConnectionTable();
    // Entries appear in server order, and only entries with an address are included, so 6 is left
    // out. Entry 7 has no connection yet, so lConnectID stays -1.
    SetMyZephyrix(table, kdt, 100);
    ASSERT_EQ(table.size(), 3u);
    EXPECT_EQ(table[0].iServer, 3);
    EXPECT_EQ(table[1].iServer, 5);
    EXPECT_EQ(table[2].iServer, 7);
    EXPECT_EQ(table[2].lConnectID, -1);

    FakeSessions control;
    // Ids 0 and 1 are queued so the two connects receive them in server order, 3 then 7.
    // SetProToZephyrix also sets a 60-second timeout.
    control.ids = { 0, 1 };
    table.erase(table.begin() + 1); // lay out as for two sessions
    SetProToZephyrix(table, kdt, control, 200);
    EXPECT_EQ(control.timeout, 60);
    EXPECT_EQ(control.connects, (std::vector<std::string> { "127.0.0.3", "127.0.0.7" }));
    EXPECT_EQ(table[0].iServer, 3);
    EXPECT_EQ(table[0].lConnectID, 0);
    EXPECT_EQ(table[1].iServer, 7);
    EXPECT_EQ(table[1].lConnectID, 1);

    // Reports status 9 for table entry 0, which is server 3. The second SetProToZephyrix run then
    // reconnects only server 7.
    OnNotifyServiceStatus(table, 0, 9);
    control.ids = { 5 };
    control.connects.clear();
    SetProToZephyrix(table, kdt, control, 300);
    // Server 3 is up and left alone; server 7 is down: disconnected, then reconnected at id 5.
    EXPECT_EQ(control.connects, (std::vector<std::string> { "127.0.0.7" }));
    // Entries laid out without a session count as down: each is disconnected before it is opened.
    EXPECT_EQ(control.disconnects, (std::vector<int> { 0, 1, 1 }));
    // Reconnecting server 7 appends entries, growing the table to six with the new id 5 at the
    // end. GetProConnectIndex finds that entry by connect id. FindProConnection by server returns
    // the first match, index 1, not 5.
    ASSERT_EQ(table.size(), 6u);
    EXPECT_EQ(table[5].iServer, 7);
    EXPECT_EQ(GetProConnectIndex(table, 5), 5);
    EXPECT_EQ(Module_PublicFunction::FindProConnection(table, 7), 1);

    // Channel numbers here are one-based: channel 2 writes lSub_CH_Status[1] of server 3. Channel
    // 65 and an unknown connection 42 are rejected with false.
    EXPECT_TRUE(OnNotifyChannelStatus(table, kdt, 0, 2, 2));
    EXPECT_EQ(kdt[3].lSub_CH_Status[1], 2);
    EXPECT_FALSE(OnNotifyChannelStatus(table, kdt, 0, 65, 2));
    EXPECT_FALSE(OnNotifyChannelStatus(table, kdt, 42, 1, 2));
}

TEST_F(ParsersTest, ReplyDispatchByCommandId)
{
    // Load_XML_RESPONSE returns the command ID. Text that does not parse gives 0, and a document
    // that is not a RESPONSE, or has no ID, gives -1.
    EXPECT_EQ(
        Module_PublicFunction::Load_XML_RESPONSE("<RESPONSE Ver=\"1\" ID=\"28680\" RET=\"0\"/>"), 28680);
    EXPECT_EQ(Module_PublicFunction::Load_XML_RESPONSE("not xml"), 0);
    EXPECT_EQ(Module_PublicFunction::Load_XML_RESPONSE("<RESPONSE Ver=\"1\"/>"), -1);
    EXPECT_EQ(Module_PublicFunction::Load_XML_RESPONSE("<Other/>"), -1);
    // Zephyrix_OnResponse dispatches on ID 28680. Its UserData "GetChannelInfo,2" sends the time
    // range to entry 2, with channel No 2 stored at index 1.
    kdt[2].iKDT_Maxchannel = 4;
    Module_PublicFunction::Zephyrix_OnResponse(0,
        R"(<RESPONSE Ver="1" ID="28680" RET="0"><UserData>GetChannelInfo,2</UserData><CHList><CH No="2"><FirstTime>1500</FirstTime><LastTime>1600</LastTime></CH></CHList></RESPONSE>)",
        1'700'000'000);
    EXPECT_EQ(kdt[2].lSub_CH_FirstRecTime[1], 1500);
    EXPECT_EQ(kdt[2].lSub_CH_LastRecTime[1], 1600);
}

TEST_F(ParsersTest, EventQueryWithIdRunsOpenSearchNext)
{
    auto& table = ProConnectionTable();
    // Two entries are laid out with server 4 second, so the parsers must find the entry by the
    // server in UserData rather than by position.
    table.assign(2, ProConnectionRec {});
    table[1].iServer = 4;
    table[1].QueryID = -1;
    EXPECT_EQ(Module_XML::Compose_OpenEventQueryID_XML(4),
        "<CMD ID=\"16385\"><UserData>EVENTQUERY_OPEN,4</UserData></CMD>");
    Module_XML::Parser_GetOpenEventQueryID_XML(
        R"(<RESPONSE Ver="1" ID="16385" RET="0"><UserData>EVENTQUERY_OPEN,4</UserData><QueryID>3</QueryID></RESPONSE>)");
    EXPECT_EQ(table[1].QueryID, 3);
    // Storing the QueryID leaves QueryStep at -1.
    EXPECT_EQ(table[1].QueryStep, -1); // the driver sends the search next

    std::string events;
    for (int i = 0; i < 30; ++i)
        events += "<Event CH=\"2\" Time=\"" + std::to_string(1000 + i) + "\" Type=\"8193\" Index=\""
            + std::to_string(i) + "\"/>";
    const std::string full
        = "<RESPONSE Ver=\"1\" ID=\"16387\" RET=\"0\"><UserData>EVENTQUERY_SEARCH,4</UserData><EventList>"
        + events + "</EventList></RESPONSE>";
    // A search page of 30 events sets QueryEndFlag to 0. The two-event next page below sets it to
    // -1.
    Module_XML::Parser_GetSearchEvent_XML(full);
    EXPECT_EQ(table[1].QueryEndFlag, 0);
    auto& list = ProEventSyncTable()[4].EventSyncList;
    ASSERT_EQ(list.size(), 30u);
    EXPECT_EQ(list[29].lTime, 1029);
    EXPECT_EQ(list[29].iEventIndex, 29);
    Module_XML::Parser_GetSearchEvent_XML(
        R"(<RESPONSE Ver="1" ID="16388" RET="0"><UserData>EVENTQUERY_NEXT,4</UserData><EventList><Event Time="5"/><Event CH="3" Time="6" Type="1" Index="2"/></EventList></RESPONSE>)");
    EXPECT_EQ(table[1].QueryEndFlag, -1);
    // The next page replaces the list rather than appending to it.
    ASSERT_EQ(list.size(), 1u); // a first event without CH shares its slot with the second
    EXPECT_EQ(list[0].iChannel, 3);
    // Refused: nothing changes.
    Module_XML::Parser_GetSearchEvent_XML(
        R"(<RESPONSE Ver="1" ID="16388" RET="3"><UserData>EVENTQUERY_NEXT,4</UserData><EventList/></RESPONSE>)");
    EXPECT_EQ(list[0].iChannel, 3);
}

TEST_F(ParsersTest, QueryWithoutIdPagesFromTheHeldEvents)
{
    auto& table = ProConnectionTable();
    table[0].iServer = 2;
    table[0].EventSyncList = { EmptySyncEvent() };
    // With Condition 2 the document carries CurrentCH -1. With Condition 0 and unknown server 9 it
    // still composes with CurrentCH 0, while Condition 1 for server 9 yields an empty string.
    const std::string doc
        = Module_XML::Form_Main_Get_Init_Search_XML(2, 10, 20, "<CH>0</CH>", "<Type>1</Type>", 30, 2, "");
    EXPECT_EQ(doc,
        "<CMD "
        "ID=\"16394\"><UserData>EVENTQUERY_NOID,2</UserData><Param><Order>1</Order><BeginTime>10</BeginTime>"
        "<EndTime>20</EndTime><CHList><CH>0</CH></CHList><TypeList><Type>1</Type></TypeList><Count>30</Count>"
        "<Condition>2</Condition><CurrentTime>0</CurrentTime><CurrentCH>-1</CurrentCH><CurrentType>0</"
        "CurrentType>"
        "<CurrentIndex>0</CurrentIndex></Param></CMD>");
    EXPECT_EQ(Module_XML::Form_Main_Get_Init_Search_XML(9, 10, 20, "", "", 30, 1, ""), "");
    EXPECT_NE(Module_XML::Form_Main_Get_Init_Search_XML(9, 10, 20, "", "", 30, 0, "")
                  .find("<CurrentCH>0</CurrentCH>"),
        std::string::npos);
    // A channel list that would close CHList early and inject an element is refused with an empty
    // string.
    EXPECT_EQ(
        Module_XML::Form_Main_Get_Init_Search_XML(2, 10, 20, "<CH>0</CH></CHList><X>", "", 30, 0, ""), "");
    Module_XML::Parser_GETSearch_Without_ID(
        R"(<RESPONSE Ver="1" ID="16394" RET="0"><EventList><Event CH="1" Time="77" Type="2" Index="1"/></EventList><UserData>EVENTQUERY_NOID,2</UserData></RESPONSE>)",
        1'700'000'123);
    EXPECT_EQ(ProEventSyncTable()[0].EventSyncList[0].lTime, 77); // before UserData: server 0
    // The reply time is stored on the entry for server 2, named in the trailing UserData.
    EXPECT_EQ(ProEventSyncTable()[2].lNoIDReplyTime, 1'700'000'123);
}

TEST_F(ParsersTest, CustomEventTimeAndRecorderEventList)
{
    auto& current = MyCurrentEventList();
    // Two identical entries show that only the first match takes the new time: 900 becomes 950 in
    // entry 0, and entry 1 keeps 900.
    current[0] = { 1, 2, 3002, 5, 900 };
    current[1] = { 1, 2, 3002, 5, 900 };
    Module_XML::Parser_GetCUSTOMEVENTTIME_XML(
        R"(<RESPONSE Ver="1" ID="16395" RET="0"><UserData>CUSTOM_SET,1,2,5,900</UserData><Time>950</Time></RESPONSE>)");
    EXPECT_EQ(current[0].lTime, 950);
    EXPECT_EQ(current[1].lTime, 900);
    Module_XML::Parser_GetCUSTOMEVENTTIME_XML(
        R"(<RESPONSE Ver="1" ID="16395" RET="0"><UserData>CUSTOM_SET,1,2</UserData><Time>1</Time></RESPONSE>)");
    EXPECT_EQ(current[1].lTime, 900);

    // The return value is the server named in UserData. Only Event elements are kept, so <Other/>
    // is skipped and two events remain.
    EXPECT_EQ(
        Module_XML::Parser_GetEventList_XML(
            R"(<RESPONSE Ver="1" ID="16389" RET="0"><UserData>3</UserData><EventList><Event CH="2" Time="5" Type="8193" Index="1"/><Other/><Event CH="4" Time="6" Type="1" Index="2"/></EventList></RESPONSE>)"),
        3);
    ASSERT_EQ(RecorderEventList().size(), 2u);
    EXPECT_EQ(RecorderEventList()[1].iChannel, 4);
    // Non-numeric UserData returns 0. The list is still replaced, here by one event whose iServer
    // is 0.
    EXPECT_EQ(
        Module_XML::Parser_GetEventList_XML(
            R"(<RESPONSE Ver="1" ID="16389" RET="0"><UserData>KDV</UserData><EventList><Event CH="2"/></EventList></RESPONSE>)"),
        0);
    EXPECT_EQ(RecorderEventList().size(), 1u);
    EXPECT_EQ(RecorderEventList()[0].iServer, 0);
}

TEST_F(ParsersTest, RecordingIndexComposersAndParsers)
{
    // Only channels with an address are asked for: sSub_CH_IP[0] and [2] yield CH 1 and CH 3.
    // Server 16 and a channel count of 65 both compose to an empty string.
    kdt[1].sSub_CH_IP[0] = "cam1";
    kdt[1].sSub_CH_IP[2] = "cam3";
    EXPECT_EQ(Module_XML::Compose_GetChannelInfoOfMediaDatabase_XML(1, 4),
        "<CMD "
        "ID=\"28680\"><UserData>GetChannelInfo,1</UserData><Param><CHList><CH>1</CH><CH>3</CH></CHList></"
        "Param></CMD>");
    EXPECT_EQ(Module_XML::Compose_GetChannelInfoOfMediaDatabase_XML(16, 4), "");
    EXPECT_EQ(Module_XML::Compose_GetChannelInfoOfMediaDatabase_XML(1, 65), "");
    // Empty items are skipped. Only the exact device type "OrlaqPro" gets bare CH elements;
    // "orlaqpro" and other types get a CHList wrapper.
    EXPECT_EQ(Module_XML::TranslateToXMLFormat("1,,3", "OrlaqPro"), "<CH>1</CH><CH>3</CH>");
    EXPECT_EQ(Module_XML::TranslateToXMLFormat("1,,3", "orlaqpro"), "<CHList><CH>1</CH><CH>3</CH></CHList>");
    EXPECT_EQ(Module_XML::TranslateToXMLFormat("", "KDT856"), "<CHList></CHList>");
    RecSyncRec req;
    req.sCHList = "2";
    req.lBeginTime = 100;
    req.lEndTime = 200;
    req.iSegCount = 24;
    EXPECT_EQ(Module_XML::Compose_GetRecSync_XML(req, "OrlaqPro", "RecSync"),
        "type=action&xml=<CMD "
        "ID=\"28675\"><UserData>RecSync</UserData><Param><CH>2</CH><BeginTime>100</BeginTime>"
        "<EndTime>200</EndTime><SegCount>24</SegCount></Param></CMD>");

    auto& table = ProConnectionTable();
    table[0].iServer = 1;
    table[0].ChannelSyncList = { EmptyChannelSync() };
    // RecordSyncState starts at 5 so the reset to 0 after the range reply is visible. Channel 1,
    // which has no LastTime, gets no sync entry.
    table[0].RecordSyncState = 5;
    const std::string range
        = R"(<RESPONSE Ver="1" ID="28680" RET="0"><UserData>GetChannelInfo,1</UserData><CHList>)"
          R"(<CH No="1"><FirstTime>1000</FirstTime></CH><CH No="3"><FirstTime>1001</FirstTime><LastTime>2000</LastTime></CH>)"
          R"(<CH><FirstTime>1500</FirstTime></CH></CHList></RESPONSE>)";
    Module_XML::ParseChannelTimeRange(range);
    EXPECT_EQ(kdt[1].lSub_CH_FirstRecTime[0], 1000);
    EXPECT_EQ(kdt[1].lSub_CH_FirstRecTime[2], 1500); // a CH without No keeps the previous channel
    ASSERT_EQ(table[0].ChannelSyncList.size(), 2u); // channel 3 listed twice
    EXPECT_EQ(table[0].ChannelSyncList[0].iChannel, 3);
    EXPECT_EQ(table[0].RecordSyncState, 0);

    // UserData "…,1,0" picks server 1 and sync entry 0. Only that entry receives SegData "0110",
    // and the state stays 0.
    Module_XML::Parser_GetChannelDataOfMediaDatabase_XML(
        R"(<RESPONSE Ver="1" ID="28675" RET="0"><UserData>DATABASE_GETCHANNELDATA,1,0</UserData><CHList><CH No="3"><SegData>0110</SegData></CH></CHList></RESPONSE>)");
    EXPECT_EQ(table[0].ChannelSyncList[0].sSegData, "0110");
    EXPECT_EQ(table[0].ChannelSyncList[1].sSegData, "");
    EXPECT_EQ(table[0].RecordSyncState, 0);
    // Without the trailing entry index the state becomes 3. A refusal (RET 4) sets it to 2, and an
    // unknown UserData tag leaves it unchanged.
    Module_XML::Parser_GetChannelDataOfMediaDatabase_XML(
        R"(<RESPONSE Ver="1" ID="28675" RET="0"><UserData>DATABASE_GETCHANNELDATA,1</UserData><CH No="3"/><SegData>1</SegData></RESPONSE>)");
    EXPECT_EQ(table[0].RecordSyncState, 3);
    Module_XML::Parser_GetChannelDataOfMediaDatabase_XML(
        R"(<RESPONSE Ver="1" ID="28675" RET="4"><UserData>DATABASE_GETCHANNELDATA,1,1</UserData></RESPONSE>)");
    EXPECT_EQ(table[0].RecordSyncState, 2);
    Module_XML::Parser_GetChannelDataOfMediaDatabase_XML(
        R"(<RESPONSE Ver="1" ID="28675" RET="0"><UserData>KDV,1,1</UserData></RESPONSE>)");
    EXPECT_EQ(table[0].RecordSyncState, 2);

    // No "01" is normalised to "1". The BeginTime, EndTime and SegCount that follow CHList land on
    // the last entry only, so the first keeps lBeginTime 0.
    auto segments = Module_XML::Parser_GetRecSyncData_XML(
        R"(<RESPONSE Ver="1" ID="28675" RET="0"><CHList><CH No="01"><SegData>10</SegData></CH><CH No="2"><SegData>01</SegData></CH></CHList><BeginTime>5</BeginTime><EndTime>6</EndTime><SegCount>2</SegCount></RESPONSE>)");
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 2u);
    EXPECT_EQ((*segments)[0].sCHList, "1");
    EXPECT_EQ((*segments)[0].lBeginTime, 0);
    EXPECT_EQ((*segments)[1].lBeginTime, 5);
    EXPECT_EQ((*segments)[1].iSegCount, 2);
    // A reply without CHList becomes one entry for channel "-1". Text that is not XML, or a
    // non-numeric BeginTime, yields no result at all.
    segments = Module_XML::Parser_GetRecSyncData_XML(
        R"(<RESPONSE Ver="1" ID="28675" RET="0"><BeginTime>5</BeginTime><SegData>111</SegData></RESPONSE>)");
    ASSERT_TRUE(segments && segments->size() == 1u);
    EXPECT_EQ((*segments)[0].sCHList, "-1");
    EXPECT_EQ((*segments)[0].sSegData, "111");
    EXPECT_FALSE(Module_XML::Parser_GetRecSyncData_XML("oops"));
    EXPECT_FALSE(Module_XML::Parser_GetRecSyncData_XML(R"(<RESPONSE><BeginTime>x</BeginTime></RESPONSE>)"));
}

TEST_F(ParsersTest, SegmentAnswerSkipsItsStatusLineAndWhatIsNoSegment)
{
    const std::string line = "3:2015:4:8:10:0:0:2015:4:8:11:0:0:AB";
    // The first line is dropped even though it holds a valid segment. CRLF endings are accepted,
    // while "xy", the empty line and "4:bad" are skipped, which leaves two segments.
    const auto segments = ParseSegmentReply("OK " + line + "\n" + line + "\r\nxy\n\n4:bad\n" + line);
    ASSERT_TRUE(segments);
    ASSERT_EQ(segments->size(), 2u); // the first line is the status, whatever it holds
    EXPECT_EQ((*segments)[0].channel, 3);
    EXPECT_EQ((*segments)[1].flags, "AB");
    // A line such as "Error 5" fails the whole reply, whereas an empty reply is a success with no
    // segments.
    EXPECT_FALSE(ParseSegmentReply("OK\n" + line + "\nError 5"));
    const auto empty = ParseSegmentReply("");
    ASSERT_TRUE(empty);
    EXPECT_TRUE(empty->empty());
}

TEST_F(ParsersTest, SegmentLinesInBothLayoutsAndChannelLists)
{
    const std::string flags(360, '1');
    // The short layout is a channel, two six-field times and the flags. The long layout adds one
    // field after each time, and both layouts must give the same begin, end and flags.
    const auto b = ParseSegmentLine("3:2015:4:8:10:0:0:2015:4:8:11:0:0:" + flags);
    ASSERT_TRUE(b);
    EXPECT_EQ(b->channel, 3);
    EXPECT_EQ(b->end - b->begin, 3600);
    EXPECT_EQ(b->begin, 1428487200);
    const auto a = ParseSegmentLine("3:2015:4:8:10:0:0:7:2015:4:8:11:0:0:x:" + flags);
    ASSERT_TRUE(a);
    EXPECT_EQ(a->begin, b->begin);
    EXPECT_EQ(a->end, b->end);
    EXPECT_EQ(a->flags, flags);
    EXPECT_FALSE(ParseSegmentLine("3:2015:4:8"));
    // ResponseTime keeps a 4-second gap. A 75-second gap gives 60, and a reply time earlier than
    // the send time gives 2.
    EXPECT_EQ(ResponseTime(100, 175), 60);
    EXPECT_EQ(ResponseTime(100, 90), 2);
    EXPECT_EQ(ResponseTime(100, 104), 4);

    kdt[0].sSub_CH_IP[0] = "a";
    kdt[0].sSub_CH_IP[4] = "e";
    RecSyncRec entry;
    entry.sCHList = "1,2,5,";
    // Channel 2 has no sSub_CH_IP and is dropped from the result, giving "1,5". The trailing comma
    // is also removed from entry.sCHList itself.
    EXPECT_EQ(Module_PublicFunction::GetIn4CHList(0, entry, 2), "1,5");
    EXPECT_EQ(entry.sCHList, "1,2,5");
}

} // namespace
} // namespace viewer::device
