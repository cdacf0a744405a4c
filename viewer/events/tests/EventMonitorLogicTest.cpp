// The event monitor's decisions without widgets: type lists, requests, reply parsing and
// the sorted merge, paging, rows and info panel values, the pane's states and the play
// group documents.
#include "viewer/events/EventLogReplies.h"
#include "viewer/events/EventLogSearch.h"
#include "viewer/events/EventMonitorRows.h"
#include "viewer/events/EventPaneState.h"
#include "viewer/events/EventPlayGroups.h"
#include "viewer/events/tests/EventMonitorFixtures.h"

#include "common/db/KDTInfo.h"
#include "common/time/LocalZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

namespace viewer::events {
namespace {

using device::CurrentEventRec;
using Module_DB_Access::KDTInfo;
namespace S = EventLogSearch;
namespace R = EventLogReplies;
namespace Rows = EventMonitorRows;

// Shorthand for the shared fixture; the type defaults to 8193, the brand-1 motion code.
CurrentEventRec ev(int16_t server, int16_t channel, int32_t time, int16_t type = 8193)
{
    return test::Event(server, channel, time, type);
}

// Collects the lTime of every slot in list order, so tests can compare a sorted merge by its times
// alone.
std::vector<int32_t> timesOf(const std::vector<CurrentEventRec>& list)
{
    std::vector<int32_t> out;
    for (const auto& e : list)
        out.push_back(e.lTime);
    return out;
}

// Sets TZ for one test and, on destruction, restores the old value or unsets TZ if none was set.
// tzset and common::time::RefreshZone follow each change, both at the start and at the end.
class ScopedTz {
public:
    explicit ScopedTz(const char* zone)
    {
        // An empty old_ later means TZ was unset, so the destructor removes TZ instead of setting
        // an empty value.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
        common::time::RefreshZone();
    }
    ~ScopedTz()
    {
        if (old_.empty())
            ::unsetenv("TZ");
        else
            ::setenv("TZ", old_.c_str(), 1);
        ::tzset();
        common::time::RefreshZone();
    }

private:
    // TZ as it was before the constructor ran; empty when it was not set.
    std::string old_;
};

// List 0 holds 14 codes, list 1 nine codes starting with 0, and list 3 only 0. EventTypeListOf
// picks list 0 for OrlaqPro and 1 for Kdt856, and for the KDT family it picks 2 or 3 depending on
// the flag.
TEST(EventLogSearchTest, TypeListsAndTheirTexts)
{
    EXPECT_EQ(S::EventTypeList(0).size(), 14u);
    EXPECT_EQ(S::EventTypeList(1), (std::vector<int16_t> { 0, 3002, 3, 2, 1, 2001, 6, 5, 4 }));
    EXPECT_EQ(S::EventTypeList(3), (std::vector<int16_t> { 0 }));
    EXPECT_EQ(S::EventTypeListOf(S::Family::OrlaqPro, false), 0);
    EXPECT_EQ(S::EventTypeListOf(S::Family::Kdt856, false), 1);
    EXPECT_EQ(S::EventTypeListOf(S::FamilyOf("KDT"), true), 2);
    EXPECT_EQ(S::EventTypeListOf(S::FamilyOf("KDT"), false), 3);
    // Every code of every list has a text in its table: combo item n is list entry n.
    for (int list = 0; list < 4; ++list) {
        const auto codes = S::EventTypeList(list);
        // The flag passed to EventTypeTexts is true for lists 0 and 1 and false for lists 2 and 3,
        // which selects the text table that matches the list.
        EXPECT_EQ(S::EventTypeTexts(codes, list < 2).size(), codes.size()) << list;
    }
    const auto kdt = S::EventTypeList(2);
    // Index 4 of list 2 reads Motion Detection, and index 10 of list 0 reads POS.
    EXPECT_EQ(S::EventTypeTexts(kdt, false).at(4), "Motion Detection");
    EXPECT_EQ(S::EventTypeTexts(S::EventTypeList(0), true).at(10), "POS");
}

// KdtTypeOf turns a search-all code into its brand-1 code: 2001 becomes 8193 and 3002 becomes
// 12290. 0, DI 3 and 8193 pass through unchanged, and 4101 and 2011 have no counterpart, so they
// give nullopt.
TEST(EventLogSearchTest, SearchAllCodesAreMappedForBrandOne)
{
    struct Case {
        int16_t code;
        std::optional<int16_t> kdt;
    };
    for (const Case& c : { Case { 0, 0 }, Case { 2001, 8193 }, Case { 3002, 12290 }, Case { 3, 3 },
             Case { 8193, 8193 }, Case { 4101, std::nullopt }, Case { 2011, std::nullopt } })
        EXPECT_EQ(S::KdtTypeOf(c.code), c.kdt) << c.code;
}

// With type 0 the path lists the channels joined by commas. With a type it drops camera and adds
// eventtype instead, and numberofresults carries the count as given. The time fields are
// zero-padded and separated by colons.
TEST(EventLogSearchTest, BrandOneRequestForms)
{
    const std::vector<int> channels { 1, 2, 5 };
    // 2023-05-17 08:15:00 UTC.
    const int64_t t = 1684311300;
    EXPECT_EQ(S::KdtTimeText(t), "2023:05:17:08:15:00");
    EXPECT_EQ(S::KdtSearchPath(channels, t, 23, 0),
        "/system/"
        "searcheventpb.cgi?camera=1,2,5&searchtime=2023:05:17:08:15:00&numberofresults=23&searchway=0&ret="
        "ok");
    EXPECT_EQ(S::KdtSearchPath(channels, t, 23, 8193),
        "/system/"
        "searcheventpb.cgi?searchtime=2023:05:17:08:15:00&numberofresults=23&eventtype=8193&searchway=0&ret="
        "ok");
    // An empty channel list still writes camera= with no value.
    EXPECT_EQ(S::KdtSearchPath({}, t, 5, 0).substr(0, 46), "/system/searcheventpb.cgi?camera=&searchtime=2");
    // The tag joins PBSearch, the server, the type and the raw epoch seconds with commas.
    EXPECT_EQ(S::KdtSearchTag(4, 2001, t), "PBSearch,4,2001,1684311300");
}

// Channels go into a CHList in the order given, and an empty list leaves an empty CHList. A
// TypeList appears only when the type is nonzero.
TEST(EventLogSearchTest, XmlRequestForm)
{
    const std::vector<int> channels { 1, 3 };
    EXPECT_EQ(S::XmlSearchCommand(1000, channels, 0, 20, "EMSearch"),
        "<CMD ID=\"16389\"><UserData>EMSearch</UserData><Param><Time>1000</Time><Order>1</Order>"
        "<Direction>0</Direction><CHList><CH>1</CH><CH>3</CH></CHList><Count>20</Count></Param></CMD>");
    EXPECT_EQ(S::XmlSearchCommand(1000, {}, 2001, 20, "EMSearch"),
        "<CMD ID=\"16389\"><UserData>EMSearch</UserData><Param><Time>1000</Time><Order>1</Order>"
        "<Direction>0</Direction><CHList></CHList><TypeList><Type>2001</Type></TypeList><Count>20</Count>"
        "</Param></CMD>");
}

// With server -1, SetConditions queues each kdt that has an IP and is reachable, in index order,
// so 1 and 5 are queued and 7 is skipped. lSearchCount is one below the 24 passed, and progressMax
// equals the number of queued entries.
TEST(EventLogSearchTest, QueueOfSearchAllAndPaging)
{
    std::array<KDTInfo, 16> kdts {};
    kdts[1].sKDT_IP = "10.0.0.1";
    kdts[1].bKDT_Reachable = true;
    kdts[5].sKDT_IP = "10.0.0.5";
    kdts[5].bKDT_Reachable = true;
    kdts[7].sKDT_IP = "10.0.0.7"; // not reachable
    S::SearchState s;
    S::InitHistory(s, 24);
    // InitHistory makes one slot more than the row count: 24 gives 25 slots.
    EXPECT_EQ(s.results.size(), 25u);
    EXPECT_FALSE(s.nextEnabled); // not before the first page is shown
    S::SetConditions(s, kdts, -1, 5000, 0, 24);
    ASSERT_EQ(s.queue.size(), 2u);
    EXPECT_EQ(s.queue[0].iNVRIndex, 1);
    EXPECT_EQ(s.queue[1].iNVRIndex, 5);
    EXPECT_EQ(s.lSearchCount, 23);
    EXPECT_EQ(s.progressMax, 2);
    EXPECT_EQ(S::RunningEntry(s), 0);

    // Nothing searchable: the placeholder stays and Next asks nothing.
    S::SearchState none;
    S::InitHistory(none, 24);
    S::SetConditions(none, std::array<KDTInfo, 16> {}, -1, 5000, 0, 24);
    EXPECT_EQ(none.queue.size(), 1u);
    EXPECT_EQ(S::RunningEntry(none), -1);
    EXPECT_FALSE(S::NextPage(none));

    // Next starts at the newest entry, even one beyond the grid.
    s.queue[0].iSearchState = 0;
    // Both entries are set to state 0, the same state the EndTestAndNext test uses for a request
    // that was sent.
    s.queue[1].iSearchState = 0;
    s.results[0] = ev(1, 0, 6000);
    s.results[24] = ev(1, 0, 9000);
    // lSearchTime comes from slot 24 at 9000, not slot 0 at 6000. Queue entry 1 goes back to
    // kStateSend, and slot 24 is cleared to lTime -1.
    EXPECT_TRUE(S::NextPage(s));
    EXPECT_EQ(s.lSearchTime, 9000);
    EXPECT_EQ(s.queue[1].iSearchState, S::kStateSend);
    EXPECT_EQ(s.results[24].lTime, -1);
}

// InsertSorted keeps a fixed-size list ascending by time, and the default slots are filled first.
// Once the list is full, an event newer than all others is dropped, and an older one pushes the
// newest out.
TEST(EventLogRepliesTest, SortedInsertOrdersAndDrops)
{
    std::vector<CurrentEventRec> list(4);
    R::InsertSorted(list, ev(0, 0, 30));
    R::InsertSorted(list, ev(0, 0, 10));
    R::InsertSorted(list, ev(0, 1, 20));
    R::InsertSorted(list, ev(0, 2, 20)); // same time: merged later comes first
    EXPECT_EQ(timesOf(list), (std::vector<int32_t> { 10, 20, 20, 30 }));
    // Channel 2, inserted after channel 1 with the same time 20, ends up at index 1, ahead of it.
    EXPECT_EQ(list[1].iChannel, 2);
    R::InsertSorted(list, ev(0, 0, 40)); // full and newest: dropped
    EXPECT_EQ(timesOf(list), (std::vector<int32_t> { 10, 20, 20, 30 }));
    R::InsertSorted(list, ev(0, 0, 5)); // full: the newest falls off
    EXPECT_EQ(timesOf(list), (std::vector<int32_t> { 5, 10, 20, 20 }));
}

// MergeCgiReply merges entries of the form channel:word:time fields, separated by commas, and only
// when OK appears anywhere in the reply. It returns false when an entry is cut off or has a
// non-numeric channel, and stops there.
TEST(EventLogRepliesTest, BrandOneReplies)
{
    struct Case {
        const char* reply;
        bool complete;
        std::vector<int32_t> times;
    };
    const int32_t t1 = 1684311300; // 2023-05-17 08:15:00 UTC
    // Channels 0 and 65 are skipped without failing the reply. In the x case the entry after the
    // bad one, at t1 + 2, is never read.
    const std::vector<Case> cases {
        { "OK\n3:MD:2023:5:17:8:15:0,junk\n", true, { t1 } },
        { "header\n3:MD:2023:5:17:8:15:0\n", true, {} }, // no OK
        { "x\n3:MD:2023:5:17:8:15:0,OK\n", true, { t1 } }, // OK anywhere counts
        { "OK\n0:MD:2023:5:17:8:15:0,65:MD:2023:5:17:8:15:0,2:MD:2023:5:17:8:15:1\n", true, { t1 + 1 } },
        { "OK\n2:MD:2023:5:17:8:15:1,2:MD:2023:5\n", false, { t1 + 1 } },
        { "OK\n2:MD:2023:5:17:8:15:1,x:MD:2023:5:17:8:15:0,1:MD:2023:5:17:8:15:2\n", false, { t1 + 1 } },
    };
    for (const Case& c : cases) {
        std::vector<CurrentEventRec> list(5);
        EXPECT_EQ(R::MergeCgiReply(list, 2, c.reply), c.complete) << c.reply;
        std::vector<int32_t> got;
        for (const auto& e : list)
            if (e.lTime != -1)
                got.push_back(e.lTime);
        EXPECT_EQ(got, c.times) << c.reply;
    }
    std::vector<CurrentEventRec> list(3);
    // Channel text 3 becomes iChannel 2, CUSTOM becomes 12290, and iTriggerID is set to -1.
    R::MergeCgiReply(list, 2, "OK\n3:CUSTOM:2023:5:17:8:15:0\n");
    EXPECT_EQ(list[0].iServer, 2);
    EXPECT_EQ(list[0].iChannel, 2);
    EXPECT_EQ(list[0].iEventType, 12290);
    EXPECT_EQ(list[0].iTriggerID, -1);
    // An unknown word maps to code 0.
    EXPECT_EQ(R::EventCodeOfWord("WHATEVER"), 0);
    // A server outside the 16 kdts adds nothing.
    std::vector<CurrentEventRec> other(3);
    R::MergeCgiReply(other, 16, "OK\n3:MD:2023:5:17:8:15:0\n");
    EXPECT_EQ(other[0].lTime, -1);
}

// MergeXmlReply merges when RET is 0 or absent, and ignores any other RET, non-XML text and a root
// other than RESPONSE. An unreadable CH fails the reply but keeps the events merged before it.
// Channels 0 and 65, a Time of 0 and a missing Time are skipped, and the reply still counts as
// Merged.
TEST(EventLogRepliesTest, XmlReplies)
{
    struct Case {
        const char* reply;
        R::XmlOutcome outcome;
        size_t events;
    };
    const std::vector<Case> cases {
        { R"(<RESPONSE RET="0"><EventList><Event CH="2" Time="100" Type="2001" Index="7"/></EventList></RESPONSE>)",
            R::XmlOutcome::Merged, 1 },
        { R"(<RESPONSE><EventList><Event CH="2" Time="100" Type="2001" Index="7"/></EventList></RESPONSE>)",
            R::XmlOutcome::Merged, 1 },
        { R"(<RESPONSE RET="3"><EventList><Event CH="2" Time="100" Type="1" Index="7"/></EventList></RESPONSE>)",
            R::XmlOutcome::Ignored, 0 },
        { "not xml", R::XmlOutcome::Ignored, 0 },
        { "<OTHER/>", R::XmlOutcome::Ignored, 0 },
        { R"(<RESPONSE><EventList><Event CH="2" Time="100" Type="1"/><Event CH="x" Time="1"/></EventList></RESPONSE>)",
            R::XmlOutcome::Failed, 1 },
        { R"(<RESPONSE><EventList><Event CH="65" Time="100" Type="1"/><Event CH="0" Time="101"/></EventList></RESPONSE>)",
            R::XmlOutcome::Merged, 0 },
        { R"(<RESPONSE><EventList><Event CH="1" Time="0"/><Event CH="1"/></EventList></RESPONSE>)",
            R::XmlOutcome::Merged, 0 },
    };
    for (const Case& c : cases) {
        std::vector<CurrentEventRec> list(4);
        EXPECT_EQ(R::MergeXmlReply(list, 3, c.reply), c.outcome) << c.reply;
        EXPECT_EQ(static_cast<size_t>(std::count_if(
                      list.begin(), list.end(), [](const CurrentEventRec& e) { return e.lTime != -1; })),
            c.events)
            << c.reply;
    }
    // CH 2 is stored as iChannel 1 here as well, and Index becomes iTriggerID.
    std::vector<CurrentEventRec> list(2);
    R::MergeXmlReply(list, 3,
        R"(<RESPONSE><EventList><Event CH="2" Time="100" Type="2001" Index="7"/></EventList></RESPONSE>)");
    EXPECT_EQ(list[0].iServer, 3);
    EXPECT_EQ(list[0].iChannel, 1);
    EXPECT_EQ(list[0].iEventType, 2001);
    EXPECT_EQ(list[0].iTriggerID, 7);
    // Server 16 is outside the 16 kdts, so the reply still counts as Merged but adds no event.
    std::vector<CurrentEventRec> bad(2);
    EXPECT_EQ(R::MergeXmlReply(
                  bad, 16, R"(<RESPONSE><EventList><Event CH="2" Time="100"/></EventList></RESPONSE>)"),
        R::XmlOutcome::Merged);
    EXPECT_EQ(bad[0].lTime, -1);
}

// Server 2 alone is queued. Three results after the start time of 100 make EndTest ask for a
// redraw and mark the entry kStateMerged. Redrawn with 3 rows of a 4-row grid fills every data
// row, so Next turns on.
TEST(EventLogRepliesTest, EndTestAndNext)
{
    std::array<KDTInfo, 16> kdts {};
    kdts[2].sKDT_IP = "10.0.0.2";
    kdts[2].bKDT_Reachable = true;
    S::SearchState s;
    S::InitHistory(s, 4);
    S::SetConditions(s, kdts, 2, 100, 0, 4);
    s.queue[0].iSearchState = 0; // sent
    s.results[0] = ev(2, 0, 100);
    s.results[1] = ev(2, 0, 110);
    s.results[2] = ev(2, 0, 120);
    EXPECT_EQ(R::EndTest(s, 2), R::EndOutcome::Redraw);
    EXPECT_EQ(s.queue[0].iSearchState, S::kStateMerged);
    R::Redrawn(s, R::RowsShown(s.results, 4), 4);
    EXPECT_TRUE(s.nextEnabled); // three data rows filled

    // The next page brings back only its start: the end, Next off, grid kept.
    EXPECT_TRUE(S::NextPage(s));
    // The new search restarts at 120, the newest time shown.
    EXPECT_EQ(s.lSearchTime, 120);
    s.queue[0].iSearchState = 0;
    s.results[0] = ev(2, 0, 120);
    // Only the event at 120 came back, and it is already on screen. EndTest therefore returns
    // EndOfLog and sets the entry to kStateIdle.
    EXPECT_EQ(R::EndTest(s, 2), R::EndOutcome::EndOfLog);
    EXPECT_EQ(s.queue[0].iSearchState, S::kStateIdle);
    EXPECT_FALSE(s.nextEnabled);

    // A page that fills only part of the grid leaves Next off.
    R::Redrawn(s, 2, 4);
    // Two rows fall short of the three data rows of a 4-row grid.
    EXPECT_FALSE(s.nextEnabled);
}

// RowsOf skips the entry with time 0 and the one on channel 64. It keeps the others in list order
// and numbers their items from 1.
TEST(EventMonitorRowsTest, RowsOfTheLists)
{
    std::array<KDTInfo, 16> kdts {};
    kdts[2].bKDT_Reachable = true;
    kdts[2].sSub_CH_Name[11] = "Gate";
    std::array<CurrentEventRec, 4> list { ev(2, 11, 1000, 2001), ev(0, 0, 0), ev(1, 0, 900, 1),
        ev(2, 64, 800) };
    const auto rows = Rows::RowsOf(list, kdts);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].cells[Rows::kColItem], "1");
    // Server and channel are shown one higher, padded to three digits, and followed by the time:
    // server 2, channel 11 and time 1000 give 003012-1000.
    EXPECT_EQ(rows[0].cells[Rows::kColEventId], "003012-1000");
    EXPECT_EQ(rows[0].cells[Rows::kColNvr], "3");
    EXPECT_EQ(rows[0].cells[Rows::kColCh], "12");
    EXPECT_EQ(rows[0].cells[Rows::kColOnline], "ON");
    // The name comes from sSub_CH_Name at the 0-based channel 11. ON reflects that kdts[2] is
    // reachable, and the second row reads OFF because kdts[1] is not.
    EXPECT_EQ(rows[0].cells[Rows::kColName], "Gate");
    EXPECT_EQ(rows[0].cells[Rows::kColType], "2001");
    EXPECT_EQ(rows[1].cells[Rows::kColItem], "2");
    EXPECT_EQ(rows[1].cells[Rows::kColOnline], "OFF");
    // EventOfRow reads the cells back into a 0-based server and channel, the time, the type and
    // the online flag.
    const auto e = Rows::EventOfRow(rows[0].cells);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->server, 2);
    EXPECT_EQ(e->channel, 11);
    EXPECT_EQ(e->time, 1000);
    EXPECT_EQ(e->eventType, 2001);
    EXPECT_TRUE(e->online);
    EXPECT_FALSE(Rows::EventOfRow({})); // an empty row plays nothing
    // The width is 15 per unit less 11550, so 1000 gives 3450.
    EXPECT_EQ(Rows::NameColumnWidth(1000), 1000 * 15 - 11550);
}

// The brand-1 and XML codes for motion share one text number, and so do the two codes for custom.
TEST(EventMonitorRowsTest, KindsOfTheInfoPanel)
{
    struct Case {
        int16_t code;
        int text;
    };
    for (const Case& c : { Case { 8193, 191 }, Case { 2001, 191 }, Case { 12290, 747 }, Case { 3002, 747 },
             Case { 2, 192 }, Case { 2010, 728 }, Case { 4001, 702 }, Case { 2009, 701 } })
        EXPECT_EQ(Rows::KindTextNumber(c.code), c.text) << c.code;
}

TEST(EventMonitorRowsTest, TimesAreReadAtTheEventsInstant)
{
    ScopedTz zone("Europe/Berlin");
    // 2024-07-01 12:00:00 UTC is 14:00 summer time; 2024-01-15 12:00:00 UTC is 13:00 winter
    // time, whatever season the clock is in when they are shown.
    EXPECT_EQ(Rows::LocalTimeWithDst(1719835200), "2024/07/01 14:00:00(DST)");
    EXPECT_EQ(Rows::LocalTimeWithDst(1705320000), "2024/01/15 13:00:00");
    // ListTimeText shows the same local time as LocalTimeWithDst but without the (DST) mark.
    EXPECT_EQ(Rows::ListTimeText(1719835200), "2024/07/01 14:00:00");
    std::array<KDTInfo, 16> kdts {};
    kdts[0].sKDT_Name = "Hall";
    // Server 1 names kdts[0], and server and channel are shown as passed. Index 5 holds the local
    // time, and index 6 is empty when no contact is given.
    const auto v = Rows::PanelValues(1, 2, 8193, 1705320000, kdts, std::nullopt);
    ASSERT_TRUE(v);
    EXPECT_EQ((*v)[0], "1");
    EXPECT_EQ((*v)[1], "Hall");
    EXPECT_EQ((*v)[2], "2");
    EXPECT_EQ((*v)[5], "2024/01/15 13:00:00");
    EXPECT_EQ((*v)[6], "");
    // Server 17 and channel 65 lie past 16 servers and 64 channels, so no values come back.
    EXPECT_FALSE(Rows::PanelValues(17, 1, 0, 0, kdts, std::nullopt));
    EXPECT_FALSE(Rows::PanelValues(1, 65, 0, 0, kdts, std::nullopt));
    // ClearedPanel still fills the contact name and number into indexes 6 and 7, each indented by
    // two spaces.
    const auto cleared = Rows::ClearedPanel(Rows::Contact { "Ann", "123" });
    EXPECT_EQ(cleared[6], "  Ann");
    EXPECT_EQ(cleared[7], "  123");
}

TEST(EventPaneStateTest, PlaybackGoesThroughItsStates)
{
    using namespace EventPane;
    PaneState s;
    RowClicked(s, 0);
    EXPECT_EQ(s.listMode, PlayingCurrent);
    EventChosen(s, 1, 2, 8193, 1000);
    // The play start is three seconds before the event: 1000 gives 997. Tick does nothing until
    // GroupReady; after that it returns DisconnectClean and then ConnectPlayback on the next tick.
    EXPECT_EQ(s.playStart, 997);
    EXPECT_EQ(s.playState, Idle);
    EXPECT_EQ(Tick(s), Step::None);
    GroupReady(s);
    EXPECT_EQ(Tick(s), Step::DisconnectClean);
    EXPECT_EQ(Tick(s), Step::ConnectPlayback);
    EXPECT_EQ(s.playState, WaitPlayback);
    // A refused connection (3) connects again at the next tick, until 1 comes.
    EXPECT_EQ(OnStatus(s, 2111, 3, 2111), StatusAction::Reconnect);
    EXPECT_EQ(Tick(s), Step::ConnectPlayback);
    // A status whose first argument, 2112, differs from the awaited 2111 is ignored. Only a
    // matching status with value 1 sends play.
    EXPECT_EQ(OnStatus(s, 2112, 1, 2111), StatusAction::None);
    EXPECT_EQ(OnStatus(s, 2111, 1, 2111), StatusAction::SendPlay);
    EXPECT_EQ(s.playState, Playing);
}

// With play time 500 the clip still runs 13 s after the first tick and has ended 990 ms later;
// with play time 0 the same holds at 20 s. After the end, showTime is set only for a play time
// above 0, and the pane falls back to StartLive and CurrentView.
TEST(EventPaneStateTest, ClipEndsOnTheMonotonicClock)
{
    using namespace EventPane;
    struct Case {
        int64_t playTime;
        int64_t lastRunningMs;
    };
    for (const Case& c : { Case { 500, 13'000 }, Case { 0, 20'000 } }) {
        PaneState s;
        RowClicked(s, 0);
        s.playState = Playing;
        EXPECT_FALSE(OnPlayTick(s, 1'000, c.playTime).clipEnded); // the clip's time starts
        EXPECT_FALSE(OnPlayTick(s, 1'000 + c.lastRunningMs, c.playTime).clipEnded);
        const auto end = OnPlayTick(s, 1'000 + c.lastRunningMs + 990, c.playTime);
        EXPECT_TRUE(end.clipEnded);
        EXPECT_EQ(end.showTime, c.playTime > 0);
        EXPECT_EQ(s.playState, StartLive);
        EXPECT_EQ(s.listMode, CurrentView);
        EXPECT_EQ(Tick(s), Step::ConnectLive);
        // In StartLive a status of 2112 against 2111 brings the live view up and returns the pane
        // to Idle, whereas during playback the same status was ignored.
        EXPECT_EQ(OnStatus(s, 2112, 1, 2111), StatusAction::LiveUp);
        EXPECT_EQ(s.playState, Idle);
    }
    // A clip of the search results never ends by itself.
    PaneState s;
    RowClicked(s, 1);
    s.playState = Playing;
    OnPlayTick(s, 0, 0);
    // An hour of monotonic time after the first tick the clip is still running.
    EXPECT_FALSE(OnPlayTick(s, 3'600'000, 0).clipEnded);
}

TEST(EventPaneStateTest, LiveSpacingAndIcon)
{
    using namespace EventPane;
    PaneState s;
    EXPECT_TRUE(LiveDue(s, 0));
    LiveStarted(s, 1'000);
    // After a live start at 1000, the next one is refused at 6000 and at 11000 and allowed at
    // 12000.
    EXPECT_FALSE(LiveDue(s, 6'000)); // an event 5 s later
    EXPECT_FALSE(LiveDue(s, 11'000));
    EXPECT_TRUE(LiveDue(s, 12'000));
    s.iconAnimate = true;
    s.iconStep = 1;
    std::vector<int> pictures;
    for (int i = 0; i < 6; ++i)
        pictures.push_back(IconTick(s).value_or(0));
    // Starting from iconStep 1, the icon cycles through pictures 1 to 4 and wraps, so six ticks
    // give 1, 2, 3, 4, 1, 2.
    EXPECT_EQ(pictures, (std::vector<int> { 1, 2, 3, 4, 1, 2 }));
    // ViewSwitched moves to LogView, where IconTick returns no picture.
    ViewSwitched(s);
    EXPECT_EQ(s.listMode, LogView);
    EXPECT_FALSE(IconTick(s));
}

// AddPlaybackChannelBody writes a bare CH for OrlaqPro and a CHList for KDT856. GroupStopTimeText
// writes the date with slashes and the time with colons, with no zero padding.
TEST(EventPlayGroupsTest, Documents)
{
    EXPECT_EQ(RemovePlayGroupBody(5), "<CMD ID=\"20482\" ><Param><GroupID>5</GroupID></Param></CMD>");
    EXPECT_EQ(GetPlayGroupBody(), "<CMD ID=\"20481\" ><Param><KeepAlive>0</KeepAlive></Param></CMD>");
    EXPECT_EQ(AddPlaybackChannelBody("OrlaqPro", 5, 3),
        "<CMD ID=\"20486\" ><Param><GroupID>5</GroupID><CH>3</CH></Param></CMD>");
    EXPECT_EQ(AddPlaybackChannelBody("KDT856", 5, 3),
        "<CMD ID=\"20486\" ><Param><GroupID>5</GroupID><CHList><CH>3</CH></CHList></Param></CMD>");
    // 2012-01-05 08:03:07.
    EXPECT_EQ(GroupStopTimeText(1325750587), "2012/1/5 8:3:7");
}

} // namespace
} // namespace viewer::events
