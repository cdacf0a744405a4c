/*
 * Merges recorder replies to an event-log search into the fixed-size result list and decides, per
 * recorder, whether its log has run out. The text reply and the XML reply are checked field by
 * field, their channels turned to count from 0, and each event is put in place by InsertSorted,
 * which keeps the list oldest first with empty entries last. EndTest and Redrawn then update the
 * SearchState's queue entry, the Next flag and the progress count.
 */
#include "viewer/events/EventLogReplies.h"

#include "common/db/KDTInfo.h"
#include "common/devicecmd/ModuleCGI.h"
#include "common/devicecmd/XmlReply.h"
#include "common/time/DateTime.h"

#include <algorithm>
#include <cstdint>

namespace viewer::events::EventLogReplies {

namespace {

using Module_XML::SplitFields;
using Module_XML::ToInt32;

bool validPlace(int server, int channel1)
{
    return server >= 0 && server < Module_DB_Access::kMaxKDT && channel1 >= 1
        && channel1 <= Module_DB_Access::kMaxChannel;
}

// The text after the first newline, up to the next one, without a trailing CR; "OK\r\nA,B\r\n"
// gives "A,B", and a reply without a newline gives nothing.
std::string_view secondLine(std::string_view reply)
{
    const size_t lf = reply.find('\n');
    if (lf == std::string_view::npos)
        return {};
    std::string_view rest = reply.substr(lf + 1);
    rest = rest.substr(0, rest.find('\n'));
    if (!rest.empty() && rest.back() == '\r')
        rest.remove_suffix(1);
    return rest;
}

} // namespace

int16_t EventCodeOfWord(std::string_view word)
{
    return ModuleCGI::EventCodeOfWord(word);
}

void InsertSorted(std::vector<CurrentEventRec>& list, const CurrentEventRec& x)
{
    // Reads from an untouched copy while list is rewritten in place: j walks the old entries and,
    // once x is placed, lags k by one so the rest shift down a slot. With times [10, 30, 0, 0] and
    // x at 20: 10 stays, 20 goes to slot 1, 30 moves to slot 2, slot 3 stays empty. An equal time
    // puts x first; in a full [10, 30], x at 40 is never placed and is dropped.
    const std::vector<CurrentEventRec> copy = list;
    size_t j = 0;
    bool placed = false;
    for (size_t k = 0; k < list.size(); ++k) {
        const CurrentEventRec c = j < copy.size() ? copy[j] : CurrentEventRec {};
        if (c.lTime < x.lTime || placed) {
            if (c.lTime > 0) {
                list[k] = c;
                ++j;
            } else if (!placed) {
                list[k] = x;
                placed = true;
            }
        } else {
            list[k] = x;
            placed = true;
        }
    }
}

bool IsSearchTag(std::string_view tag)
{
    return tag.find(EventLogSearch::kTagWord) != std::string_view::npos;
}

std::optional<SearchTag> ParseSearchTag(std::string_view tag)
{
    // The type field is not read; the start time passes through ToInt32, so it must fit 32 bits.
    const auto fields = SplitFields(tag, ',');
    if (fields.size() < 4)
        return std::nullopt;
    const auto server = ToInt32(fields[1]);
    const auto start = ToInt32(fields[3]);
    if (!server || !start)
        return std::nullopt;
    return SearchTag { *server, *start };
}

bool MergeCgiReply(std::vector<CurrentEventRec>& list, int server, std::string_view reply)
{
    // A reply without "OK" anywhere counts as read with nothing merged.
    if (reply.find("OK") == std::string_view::npos)
        return true;
    for (const std::string& piece : SplitFields(secondLine(reply), ',')) {
        if (piece.find(':') == std::string::npos)
            continue;
        // Each piece is channel:word:year:month:day:hour:minute:second; the six date fields become
        // one stored time.
        const auto f = SplitFields(piece, ':');
        if (f.size() < 8)
            return false;
        std::array<int32_t, 6> n {};
        const auto channel = ToInt32(f[0]);
        if (!channel)
            return false;
        for (size_t i = 0; i < n.size(); ++i) {
            const auto v = ToInt32(f[i + 2]);
            if (!v)
                return false;
            n[i] = *v;
        }
        const auto date = common::time::MakeDateTime({ n[0], n[1], n[2], n[3], n[4], n[5] });
        if (!date)
            return false;
        const int64_t time = common::time::StoredFromDate(*date);
        if (!validPlace(server, *channel) || time < 1 || time > INT32_MAX)
            continue;
        CurrentEventRec rec;
        rec.iServer = static_cast<int16_t>(server);
        rec.iChannel = static_cast<int16_t>(*channel - 1);
        rec.iEventType = EventCodeOfWord(f[1]);
        // The text reply carries no trigger, so -1 is stored.
        rec.iTriggerID = -1;
        rec.lTime = static_cast<int32_t>(time);
        InsertSorted(list, rec);
    }
    return true;
}

XmlOutcome MergeXmlReply(std::vector<CurrentEventRec>& list, int server, std::string_view reply)
{
    pugi::xml_document doc;
    if (!Module_XML::LoadReply(doc, reply) || !doc.document_element())
        return XmlOutcome::Ignored;
    const pugi::xml_node response = Module_XML::FirstResponse(doc);
    if (!response)
        return XmlOutcome::Ignored;
    // A reply without RET counts as success; a non-numeric RET fails and a non-zero one ignores
    // the reply.
    if (const pugi::xml_attribute ret = response.attribute("RET")) {
        const auto code = ToInt32(ret.value());
        if (!code)
            return XmlOutcome::Failed;
        if (*code != 0)
            return XmlOutcome::Ignored;
    }
    for (pugi::xml_node events : response.children("EventList")) {
        for (pugi::xml_node event : events.children("Event")) {
            CurrentEventRec rec;
            rec.iServer = static_cast<int16_t>(server);
            int32_t channel = 0;
            for (pugi::xml_attribute a : event.attributes()) {
                const std::string_view name = a.name();
                if (name != "CH" && name != "Time" && name != "Type" && name != "Index")
                    continue;
                const auto v = ToInt32(a.value());
                if (!v)
                    return XmlOutcome::Failed;
                if (name == "CH")
                    channel = *v;
                else if (name == "Time")
                    rec.lTime = *v;
                else if (name == "Type")
                    rec.iEventType = static_cast<int16_t>(*v);
                else
                    rec.iTriggerID = static_cast<int16_t>(*v);
            }
            if (!validPlace(server, channel) || rec.lTime < 1)
                continue;
            rec.iChannel = static_cast<int16_t>(channel - 1);
            InsertSorted(list, rec);
        }
    }
    return XmlOutcome::Merged;
}

EndOutcome EndTest(SearchState& s, int server)
{
    const auto filled = std::count_if(
        s.results.begin(), s.results.end(), [](const CurrentEventRec& e) { return e.lTime != -1; });
    // The page ends when the results hold only one entry and it is the event at exactly the start
    // time, i.e. nothing came after it. Entries count as filled when their time is not -1.
    const bool end = filled == 1 && !s.results.empty() && s.results.front().lTime == s.lSearchTime;
    const auto entry = std::find_if(s.queue.begin(), s.queue.end(),
        [server](const EventLogSearch::SearchNVRRec& e) { return e.iNVRIndex == server; });
    if (server < 0 || server >= Module_DB_Access::kMaxKDT || entry == s.queue.end())
        return end ? EndOutcome::EndOfLog : EndOutcome::Redraw;
    if (end) {
        entry->iSearchState = EventLogSearch::kStateIdle;
        // Only a search over all recorders (iSearchNVR -1) can keep Next on once a recorder ends,
        // and then only if the shown rows fill the page, lSearchCount + 1 being the grid's row
        // count.
        s.nextEnabled = s.iSearchNVR == -1 && EventLogSearch::NextEnabledFor(s.shownRows, s.lSearchCount + 1);
        return EndOutcome::EndOfLog;
    }
    entry->iSearchState = EventLogSearch::kStateMerged;
    return EndOutcome::Redraw;
}

int RowsShown(const std::vector<CurrentEventRec>& list, int gridRows)
{
    const auto filled
        = std::count_if(list.begin(), list.end(), [](const CurrentEventRec& e) { return e.lTime > 0; });
    return std::min(static_cast<int>(filled), std::max(gridRows - 1, 0));
}

void Redrawn(SearchState& s, int filledRows, int gridRows)
{
    s.shownRows = filledRows;
    s.nextEnabled = EventLogSearch::NextEnabledFor(filledRows, gridRows);
    // Progress moves one step per redraw, capped at progressMax, the queue size set by
    // SetConditions.
    if (s.progress < s.progressMax)
        ++s.progress;
}

} // namespace viewer::events::EventLogReplies
