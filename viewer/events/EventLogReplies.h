#pragma once
// The replies to the event-log search: the brand-1 text reply and the XML RESPONSE to
// 16389, merged one event at a time into the fixed-size result list (oldest first, empty
// entries last), and the end test that tells a page to show from the end of a recorder's
// log. Pure; replies come from the network, so every field is checked.
#include "viewer/events/EventLogSearch.h"

#include <optional>
#include <string_view>
#include <vector>

namespace viewer::events::EventLogReplies {

using device::CurrentEventRec;
using EventLogSearch::SearchState;

// TransferEventStringTiLong: the type code of a brand-1 event word; 0 for any other word.
int16_t EventCodeOfWord(std::string_view word);

// proInsertEventToEventListSortOld: x goes in front of the events of its time or later;
// a full list drops its newest entry, or x itself when it is the newest.
void InsertSorted(std::vector<CurrentEventRec>& list, const CurrentEventRec& x);

// The fields of a brand-1 search tag ("PBSearch,<server>,<type>,<start>").
struct SearchTag {
    int server = -1;
    int64_t startUtc = 0;
};
std::optional<SearchTag> ParseSearchTag(std::string_view tag);
bool IsSearchTag(std::string_view tag);

// UpdateKDT700SearchToEventList. No "OK": nothing merged. A piece that holds no ":" is
// skipped, as is one whose channel is outside 1-64 or whose time is not after 1970; a
// malformed piece ends the reading (false), keeping what was merged.
bool MergeCgiReply(std::vector<CurrentEventRec>& list, int server, std::string_view reply);

enum class XmlOutcome {
    Ignored, // no document, no RESPONSE, or RET not 0: nothing merged, no end test
    Failed, // an attribute that is no number: events before it stay, no end test
    Merged, // the end test follows
};
// proEventListXMLReturn. Events whose channel is outside 1-64, or whose time is below 1,
// are skipped.
XmlOutcome MergeXmlReply(std::vector<CurrentEventRec>& list, int server, std::string_view reply);

// What the end test decided for a recorder's reply.
enum class EndOutcome { Redraw, EndOfLog };
// The end test: one event at exactly the page's start time ends that recorder's search.
// A server outside 0-15 changes nothing.
EndOutcome EndTest(SearchState& s, int server);

// The result grid was redrawn with `filledRows` data rows: CheckNextEnable.
void Redrawn(SearchState& s, int filledRows, int gridRows);

// The data rows a redraw fills: entries with a time above 0, at most gridRows - 1.
int RowsShown(const std::vector<CurrentEventRec>& list, int gridRows);

} // namespace viewer::events::EventLogReplies
