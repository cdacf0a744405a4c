/*
 * Builds and steps an event-log search over one or all recorders. The device family picks the list
 * of event-type codes offered, whose texts come from one of two tables, and KdtTypeOf maps
 * first-table codes to the codes KDT recorders use. SetConditions fills the queue and page size,
 * NextPage starts the following page from the newest result, and a request is either a CGI path
 * with a search tag or an XML GetEventList command. EventLogReplies shares SearchState, merging
 * replies and marking queue entries.
 */
#include "viewer/events/EventLogSearch.h"

#include "common/db/KDTInfo.h"
#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/time/DateTime.h"

#include <algorithm>
#include <array>
#include <cstdio>

namespace viewer::events::EventLogSearch {

namespace {

// A type code's text in the XML table and in the KDT table; a null pointer means that table has no
// text for the code.
struct TypeText {
    int16_t code;
    const char* xml; // first table
    const char* kdt; // second table
};

constexpr std::array<TypeText, 19> kTypeTexts { {
    { 0, "ALL Event Type", "ALL Event Type" },
    { 1, "DI Open", "DI Open" },
    { 2, "DI Close", "DI Close" },
    { 3, "DI Change", "DI Change" },
    { 4, "NVR DI Open", nullptr },
    { 5, "NVR DI Close", nullptr },
    { 6, "NVR DI Change", nullptr },
    { 2001, "Motion Detection", nullptr },
    { 2002, "Treat Detection", nullptr },
    { 2003, "Object Loss", nullptr },
    { 2004, "Tripewire Detection", nullptr },
    { 2007, "Object Counting", nullptr },
    { 2008, "Unattended Detection", nullptr },
    { 2011, "Face Counting", nullptr },
    { 3002, "Custom Event", nullptr },
    { 4001, "Manual Recording", nullptr },
    { 4101, "POS", nullptr },
    { 8193, nullptr, "Motion Detection" },
    { 12290, nullptr, "Custom Event" },
} };

} // namespace

Family FamilyOf(std::string_view deviceType)
{
    if (deviceType == "OrlaqPro")
        return Family::OrlaqPro;
    if (deviceType == "KDT856")
        return Family::Kdt856;
    return Family::Kdt;
}

std::vector<int16_t> EventTypeList(int list)
{
    switch (list) {
    case 0:
        return { 0, 3002, 3, 2, 1, 2011, 4001, 2001, 2007, 2003, 4101, 2002, 2004, 2008 };
    case 1:
        return { 0, 3002, 3, 2, 1, 2001, 6, 5, 4 };
    case 2:
        return { 0, 1, 2, 3, 8193, 12290 };
    default:
        return { 0 };
    }
}

int EventTypeListOf(Family family, bool nEventSupport)
{
    switch (family) {
    case Family::OrlaqPro:
        return 0;
    case Family::Kdt856:
        return 1;
    case Family::Kdt:
        break;
    }
    // A KDT without nEventSupport gets list 3, which holds only code 0.
    return nEventSupport ? 2 : 3;
}

std::vector<std::string> EventTypeTexts(std::span<const int16_t> codes, bool firstTable)
{
    std::vector<std::string> out;
    for (int16_t code : codes) {
        const auto it = std::find_if(
            kTypeTexts.begin(), kTypeTexts.end(), [code](const TypeText& t) { return t.code == code; });
        // Codes not in the table, and codes without text in the chosen table, are dropped, so the
        // result can be shorter than codes; list 2 with the first table gives four texts, since
        // 8193 and 12290 have none there.
        if (it == kTypeTexts.end())
            continue;
        if (const char* text = firstTable ? it->xml : it->kdt)
            out.emplace_back(text);
    }
    return out;
}

std::optional<int16_t> KdtTypeOf(int16_t code)
{
    switch (code) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 8193:
    case 12290:
        // Codes 0-3 and the KDT codes are the same in both; 2001 and 3002 map to their KDT codes;
        // any other code has none.
        return code;
    case 2001:
        return int16_t { 8193 };
    case 3002:
        return int16_t { 12290 };
    default:
        return std::nullopt;
    }
}

void InitHistory(SearchState& s, int gridRows)
{
    s.lSearchTime = -1;
    s.queue.assign(1, SearchNVRRec {});
    // One entry more than the grid's rows, at least two; e.g. 10 rows give 11 entries.
    s.results.assign(static_cast<size_t>(std::max(gridRows, 1)) + 1, CurrentEventRec {});
    s.nextEnabled = false;
    s.shownRows = 0;
    s.progress = 0;
    s.progressMax = 1;
}

bool Searchable(const Module_DB_Access::KDTInfo& slot)
{
    return !slot.sKDT_IP.empty() && slot.bKDT_Reachable;
}

void SetConditions(SearchState& s, std::span<const Module_DB_Access::KDTInfo> kdts, int server,
    int64_t startUtc, int16_t eventType, int gridRows)
{
    s.iSearchNVR = server;
    std::vector<SearchNVRRec> queue;
    if (server < 0) {
        // A negative server queues every searchable slot below kMaxKDT; a given server is queued
        // when in range, without the Searchable check.
        for (size_t k = 0; k < kdts.size() && k < static_cast<size_t>(Module_DB_Access::kMaxKDT); ++k)
            if (Searchable(kdts[k]))
                queue.push_back({ static_cast<int16_t>(k), kStateSend, 0 });
    } else if (server < static_cast<int>(kdts.size()) && server < Module_DB_Access::kMaxKDT) {
        queue.push_back({ static_cast<int16_t>(server), kStateSend, 0 });
    }
    if (queue.empty())
        queue.push_back(SearchNVRRec {});
    s.queue = std::move(queue);
    s.lSearchTime = startUtc;
    s.iSearchEventType = eventType;
    // A page asks for the grid's data rows, one less than its row count.
    s.lSearchCount = std::max(gridRows - 1, 0);
    s.progressMax = static_cast<int>(s.queue.size());
}

int RunningEntry(const SearchState& s)
{
    for (size_t i = 0; i < s.queue.size(); ++i)
        if (s.queue[i].iSearchState != kStateIdle)
            return static_cast<int>(i);
    return -1;
}

bool NextPage(SearchState& s)
{
    s.lSearchTime = 0;
    // Results run oldest first, so the last entry with a time above 0 is the newest and becomes
    // the next start time; 0 when none is filled.
    for (auto it = s.results.rbegin(); it != s.results.rend(); ++it)
        if (it->lTime > 0) {
            s.lSearchTime = it->lTime;
            break;
        }
    std::fill(s.results.begin(), s.results.end(), CurrentEventRec {});
    s.progress = 0;
    bool any = false;
    // Each entry with a recorder index of 0 or more is sent again, including ones whose log had
    // ended.
    for (SearchNVRRec& e : s.queue)
        if (e.iNVRIndex >= 0) {
            e.iSearchState = kStateSend;
            any = true;
        }
    s.nextEnabled = false;
    return any;
}

bool NextEnabledFor(int filledRows, int gridRows)
{
    // The page is full when every data row is filled; e.g. a 10-row grid needs 9.
    return gridRows > 1 && filledRows >= gridRows - 1;
}

std::vector<int> SearchChannels(const Module_DB_Access::KDTInfo& slot)
{
    std::vector<int> out;
    // Channels count from 1 and are kept only when their sub-channel IP is set, up to
    // iKDT_Maxchannel clamped to 0-kMaxChannel.
    const int max = std::clamp<int>(slot.iKDT_Maxchannel, 0, Module_DB_Access::kMaxChannel);
    for (int c = 0; c < max; ++c)
        if (!slot.sSub_CH_IP[static_cast<size_t>(c)].empty())
            out.push_back(c + 1);
    return out;
}

std::string KdtTimeText(int64_t utc)
{
    const auto f = common::time::SplitDateTime(common::time::DateFromStored(utc));
    char buf[32];
    std::snprintf(
        buf, sizeof buf, "%04d:%02d:%02d:%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
    return buf;
}

std::string KdtSearchTag(int server, int16_t eventType, int64_t startUtc)
{
    // The fields are the tag word, server, event type and start; ParseSearchTag reads positions 1
    // and 3.
    return std::string(kTagWord) + "," + std::to_string(server) + "," + std::to_string(eventType) + ","
        + std::to_string(startUtc);
}

std::string KdtSearchPath(std::span<const int> channels, int64_t startUtc, int32_t count, int16_t eventType)
{
    const std::string t = KdtTimeText(startUtc);
    const std::string n = std::to_string(count);
    // With a specific event type the camera list is left out; for all types the channels are
    // joined with commas, e.g. {1, 3} gives camera=1,3.
    if (eventType != 0)
        return "/system/searcheventpb.cgi?searchtime=" + t + "&numberofresults=" + n
            + "&eventtype=" + std::to_string(eventType) + "&searchway=0&ret=ok";
    std::string cameras;
    for (int c : channels) {
        if (!cameras.empty())
            cameras += ',';
        cameras += std::to_string(c);
    }
    return "/system/searcheventpb.cgi?camera=" + cameras + "&searchtime=" + t + "&numberofresults=" + n
        + "&searchway=0&ret=ok";
}

std::string XmlSearchCommand(int64_t startUtc, std::span<const int> channels, int16_t eventType,
    int32_t count, std::string_view userData)
{
    Module_XML::CmdDocument cmd(Module_XML::NvrCommandId::GetEventList);
    cmd.userData(userData);
    // Elements appear in the order added: Time, Order, Direction, CHList, TypeList when the type
    // is not 0, then Count. CHList is added even with no channels.
    cmd.add("Time", startUtc).add("Order", 1).add("Direction", 0);
    pugi::xml_node list = Module_XML::CmdDocument::addTo(cmd.param(), "CHList", std::string_view());
    for (int c : channels)
        Module_XML::CmdDocument::addTo(list, "CH", c);
    if (eventType != 0) {
        pugi::xml_node types = Module_XML::CmdDocument::addTo(cmd.param(), "TypeList", std::string_view());
        Module_XML::CmdDocument::addTo(types, "Type", eventType);
    }
    cmd.add("Count", count);
    return cmd.text();
}

} // namespace viewer::events::EventLogSearch
