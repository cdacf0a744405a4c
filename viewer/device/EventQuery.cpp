/*
 * Builds the XML requests of a recorder's event search and reads their replies into the device
 * globals. Each request carries a UserData text, by default a keyword and the server index joined
 * by a comma, which the parsers split again to find the server. With a query id, the open reply
 * stores the id in the server's protocol session, and the search reply fills that server's
 * ProEventSyncTable list. The search without an id takes its position from the session's own
 * EventSyncList. Two further parsers correct a current-event time and rebuild the recorder-event
 * list.
 */
#include "viewer/device/EventQuery.h"

#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/ProSessions.h"

#include <array>
#include <optional>

namespace Module_XML {

using viewer::device::ProConnectionTable;
using viewer::device::ProEventSyncTable;
using viewer::device::SyncEventRec;

namespace {

std::string userData(std::string_view keyword, int16_t server)
{
    // Example: keyword EVENTQUERY_OPEN and server 3 give "EVENTQUERY_OPEN,3"; serverOf reads the 3
    // back from the second field.
    return std::string(keyword) + "," + std::to_string(server);
}

// The first RESPONSE of an accepted reply (result code 0); empty otherwise.
pugi::xml_node acceptedResponse(pugi::xml_document& doc, std::string_view reply)
{
    // A reply that does not load, or whose first RESPONSE has anything but the number 0 as its
    // attribute at index 2, yields a null node.
    if (!LoadReply(doc, reply))
        return {};
    const pugi::xml_node response = FirstResponse(doc);
    const auto ret = ToInt32(NthAttribute(response, 2).value());
    return ret && *ret == 0 ? response : pugi::xml_node {};
}

// The server index in the second comma field of a UserData text; nullopt when it is
// missing, no number or outside 0..15.
std::optional<int16_t> serverOf(std::string_view text)
{
    // Example: "EVENTQUERY_SEARCH,3" gives 3, while "EVENTQUERY_SEARCH,16" or a text without a
    // comma gives nullopt, so the 16-entry ProEventSyncTable is never indexed out of range.
    const auto fields = SplitFields(text, ',');
    if (fields.size() < 2)
        return std::nullopt;
    const auto v = ToInt16(fields[1]);
    if (!v || *v < 0 || *v > 15)
        return std::nullopt;
    return v;
}

// Reads an EventList into one server's list (one empty slot when it has no event).
bool readEventList(const pugi::xml_node& eventList, std::vector<SyncEventRec>& list)
{
    // The list is replaced before the first item, so a read that fails midway keeps the items read
    // so far and a partly written slot.
    list = { viewer::device::EmptySyncEvent() };
    for (const pugi::xml_node& item : Elements(eventList)) {
        // Only the first slot starts at channel -1; when the first item has no CH, or any item a
        // negative CH, the next item writes into the same slot.
        if (list.back().iChannel >= 0)
            list.emplace_back();
        SyncEventRec& slot = list.back();
        for (pugi::xml_attribute a = item.first_attribute(); a; a = a.next_attribute()) {
            const std::string_view name = BaseName(a);
            if (name == "CH" || name == "Index") {
                const auto v = ToInt16(a.value());
                if (!v)
                    return false;
                (name == "CH" ? slot.iChannel : slot.iEventIndex) = *v;
            } else if (name == "Time" || name == "Type") {
                const auto v = ToInt32(a.value());
                if (!v)
                    return false;
                (name == "Time" ? slot.lTime : slot.lEventType) = *v;
            }
        }
    }
    return true;
}

} // namespace

std::string Compose_OpenEventQueryID_XML(int16_t serverIndex)
{
    CmdDocument cmd(NvrCommandId::OpenEventQuery);
    cmd.userData(userData("EVENTQUERY_OPEN", serverIndex));
    return cmd.text();
}

std::string Compose_CloseEventQueryID_XML(int16_t serverIndex, int16_t queryId)
{
    CmdDocument cmd(NvrCommandId::CloseEventQuery);
    cmd.userData(userData("EVENTQUERY_CLOSE", serverIndex)).add("QueryID", queryId);
    return cmd.text();
}

std::string Compose_GetSearchEventList_XML(int16_t serverIndex, int16_t queryId, int32_t beginTime,
    int32_t endTime, std::string_view channelList, std::string_view typeList, int16_t count)
{
    CmdDocument cmd(NvrCommandId::SearchEventList);
    cmd.userData(userData("EVENTQUERY_SEARCH", serverIndex));
    cmd.add("Order", 0).add("QueryID", queryId).add("BeginTime", beginTime).add("EndTime", endTime);
    // Returns an empty string when addElements fails for the channel or the type list, so callers
    // must treat an empty command as not built.
    if (!CmdDocument::addElements(CmdDocument::addTo(cmd.param(), "CHList", std::string_view()), channelList)
        || !CmdDocument::addElements(
            CmdDocument::addTo(cmd.param(), "TypeList", std::string_view()), typeList))
        return {};
    cmd.add("Count", count);
    return cmd.text();
}

std::string Compose_GetNextEventList_XML(int16_t serverIndex, int16_t queryId, int16_t count)
{
    CmdDocument cmd(NvrCommandId::NextEventList);
    cmd.userData(userData("EVENTQUERY_NEXT", serverIndex)).add("QueryID", queryId).add("Count", count);
    return cmd.text();
}

std::string Form_Main_Get_Init_Search_XML(int16_t serverIndex, int32_t beginTime, int32_t endTime,
    std::string_view channelList, std::string_view typeList, int16_t count, int16_t condition,
    std::string_view userDataText)
{
    CmdDocument cmd(NvrCommandId::SearchEventWithoutID);
    // A caller's own UserData replaces the default; Parser_GETSearch_Without_ID still reads the
    // server from its second comma field and stops when that is missing or out of range.
    cmd.userData(userDataText.empty() ? userData("EVENTQUERY_NOID", serverIndex) : std::string(userDataText));
    cmd.add("Order", 1).add("BeginTime", beginTime).add("EndTime", endTime);
    if (!CmdDocument::addElements(CmdDocument::addTo(cmd.param(), "CHList", std::string_view()), channelList)
        || !CmdDocument::addElements(
            CmdDocument::addTo(cmd.param(), "TypeList", std::string_view()), typeList))
        return {};
    cmd.add("Count", count).add("Condition", condition);
    SyncEventRec current;
    current.iChannel = 0;
    // Condition 1 starts from the first entry of the session's EventSyncList and 2 from its last,
    // and a missing session or an empty list gives an empty string. Any other condition sends
    // time, channel, type and index 0. With only the empty slot, the channel sent is -1.
    if (condition == 1 || condition == 2) {
        const int32_t e = Module_PublicFunction::FindProConnection(serverIndex);
        if (e < 0)
            return {};
        const auto& list = ProConnectionTable()[static_cast<size_t>(e)].EventSyncList;
        if (list.empty())
            return {};
        current = condition == 1 ? list.front() : list.back();
    }
    cmd.add("CurrentTime", current.lTime).add("CurrentCH", current.iChannel);
    cmd.add("CurrentType", current.lEventType).add("CurrentIndex", current.iEventIndex);
    return cmd.text();
}

int16_t Parser_GetOpenEventQueryID_XML(std::string_view reply)
{
    pugi::xml_document doc;
    const pugi::xml_node response = acceptedResponse(doc, reply);
    // The server stays 0 until UserData is read, so an early return for a bad reply gives the same
    // value as server 0.
    int16_t server = 0;
    int32_t entry = 0;
    auto& table = ProConnectionTable();
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "UserData") {
            const auto s = serverOf(c.text().get());
            if (!s)
                return server;
            server = *s;
            entry = Module_PublicFunction::FindProConnection(server);
            if (entry < 0)
                return server;
        } else if (name == "QueryID") {
            // A QueryID that comes before any UserData is stored in entry 0 of the table.
            const auto id = ToInt16(c.text().get());
            if (!id || static_cast<size_t>(entry) >= table.size())
                return server;
            // The driver sends the search next when the step is -1: one search follows
            // each accepted open reply.
            table[static_cast<size_t>(entry)].QueryID = *id;
            table[static_cast<size_t>(entry)].QueryStep = -1;
        }
    }
    return server;
}

int16_t Parser_GetSearchEvent_XML(std::string_view reply)
{
    pugi::xml_document doc;
    const pugi::xml_node response = acceptedResponse(doc, reply);
    int16_t server = 0;
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "UserData") {
            const auto s = serverOf(c.text().get());
            if (!s)
                return server;
            server = *s;
        } else if (name == "EventList") {
            const int32_t e = Module_PublicFunction::FindProConnection(server);
            // A block with fewer elements than kEventBlockSize marks the end of the query; the
            // flag is set before the list is read, so it stays set even when reading fails.
            if (Elements(c).size() < kEventBlockSize && e >= 0)
                ProConnectionTable()[static_cast<size_t>(e)].QueryEndFlag = -1;
            if (!readEventList(c, ProEventSyncTable()[static_cast<size_t>(server)].EventSyncList))
                return server;
        }
    }
    return server;
}

void Parser_GETSearch_Without_ID(std::string_view reply, int64_t replyTime)
{
    pugi::xml_document doc;
    const pugi::xml_node response = acceptedResponse(doc, reply);
    // A rejected reply, or one whose RESPONSE has no child element, changes nothing.
    if (!FirstElement(response))
        return;
    const auto now = static_cast<int32_t>(replyTime);
    int16_t server = 0;
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "UserData") {
            const auto s = serverOf(c.text().get());
            if (!s)
                return;
            server = *s;
            // The reply time is stamped as soon as the server is known, so it is kept even when
            // the event list that follows cannot be read.
            ProEventSyncTable()[static_cast<size_t>(server)].lNoIDReplyTime = now;
        } else if (name == "EventList") {
            if (!readEventList(c, ProEventSyncTable()[static_cast<size_t>(server)].EventSyncList))
                return;
        }
    }
}

void Parser_GetCUSTOMEVENTTIME_XML(std::string_view reply)
{
    pugi::xml_document doc;
    const pugi::xml_node response = acceptedResponse(doc, reply);
    if (!response)
        return;
    std::optional<std::array<int32_t, 4>> key; // server, channel, trigger, time
    int32_t recorderTime = 0;
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "UserData") {
            // Fields after the keyword: server, channel, trigger, time; example: "K,2,5,7,1000"
            // looks up server 2, channel 5, trigger 7 at time 1000. Fewer than five fields or a
            // non-number leaves the list unchanged.
            const auto fields = SplitFields(c.text().get(), ',');
            if (fields.size() < 5)
                return;
            std::array<int32_t, 4> k {};
            for (size_t i = 0; i < 4; ++i) {
                const auto v = ToInt32(fields[i + 1]);
                if (!v)
                    return;
                k[i] = *v;
            }
            key = k;
        } else if (name == "Time") {
            const auto v = ToInt32(c.text().get());
            if (!v)
                return;
            recorderTime = *v;
        }
    }
    if (!key)
        return;
    // Only the first matching entry is changed, and it keeps its place in the list. Without a Time
    // element it gets time 0. The 16-bit fields are widened for the comparison, so a key outside
    // 16 bits never matches.
    for (auto& e : viewer::device::MyCurrentEventList()) {
        if (e.iTriggerID == (*key)[2] && e.iServer == (*key)[0] && e.iChannel == (*key)[1]
            && e.lTime == (*key)[3]) {
            e.lTime = recorderTime;
            return;
        }
    }
}

int16_t Parser_GetEventList_XML(std::string_view reply)
{
    auto& events = viewer::device::RecorderEventList();
    // The list is reset before parsing, so a rejected reply leaves one empty record with lTime -1.
    events.assign(1, viewer::device::CurrentEventRec {});
    pugi::xml_document doc;
    const pugi::xml_node response = acceptedResponse(doc, reply);
    int16_t server = 0;
    bool first = true;
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "UserData") {
            const std::string_view text = c.text().get();
            // A UserData of exactly KDV returns 0 before any event is read; otherwise UserData
            // must be a bare server number 0..15, not the comma form.
            if (text == "KDV")
                return 0;
            const auto v = ToInt16(text);
            if (!v || *v < 0 || *v > 15)
                return server;
            server = *v;
        } else if (name == "EventList") {
            for (const pugi::xml_node& ev : Elements(c)) {
                if (BaseName(ev) != "Event")
                    continue;
                // The first Event fills the record left by the reset and each later one appends a
                // record; children not named Event are skipped.
                if (!first)
                    events.emplace_back();
                first = false;
                auto& rec = events.back();
                rec.iServer = server;
                for (pugi::xml_attribute a = ev.first_attribute(); a; a = a.next_attribute()) {
                    const std::string_view an = BaseName(a);
                    if (an == "Time") {
                        const auto v = ToInt32(a.value());
                        if (!v)
                            return server;
                        rec.lTime = *v;
                    } else if (an == "CH" || an == "Type" || an == "Index") {
                        // Index goes into iTriggerID; a non-number attribute stops parsing with
                        // the record partly filled.
                        const auto v = ToInt16(a.value());
                        if (!v)
                            return server;
                        (an == "CH" ? rec.iChannel : an == "Type" ? rec.iEventType : rec.iTriggerID) = *v;
                    }
                }
            }
        }
    }
    return server;
}

} // namespace Module_XML
