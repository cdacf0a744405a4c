/*
 * Builds the request bodies and CGI paths for recorded-segment, first-record and event-list
 * queries, and parses their replies, as free functions with no shared state. The time helpers turn
 * UTC instants into local day, hour and month starts through the time-zone module, so every range
 * follows its own date's offset. XML replies are loaded through Module_XML and their numbers are
 * read with strictInt. Plain-text replies are split on newlines, commas and colons, and field
 * counts are checked before any field is indexed. The event readers fill a list whose size the
 * caller sets, through place, and a backward list is then reordered by SortByAscending.
 */
#include "viewer/playback/PlaybackRequests.h"

#include "common/devicecmd/ModuleCGI.h"

#include "common/devicecmd/XmlReply.h"
#include "common/time/PublicFunctionTime.h"
#include "common/time/modTimeZone.h"

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace viewer::playback {
namespace {

using common::time::DateFromStored;
using common::time::DateTimeFields;
using common::time::MakeDateTime;
using common::time::SplitDateTime;

// Widens the 32-bit parse to int64_t. Any text that ToInt32 rejects gives nullopt, so callers
// treat it as a missing field rather than as zero.
std::optional<int64_t> strictInt(std::string_view text)
{
    const auto v = Module_XML::ToInt32(text);
    return v ? std::optional<int64_t>(*v) : std::nullopt;
}

// Only channel and wantPicture are reset; time, type and index keep their old values.
// SortByAscending drops such entries because their channel is -1.
void clearList(std::vector<EventEntry>& list)
{
    for (EventEntry& e : list) {
        e.channel = -1;
        e.wantPicture = false;
    }
}

// Places one event when it lies in the hour and the list has room; false when full.
bool place(std::vector<EventEntry>& list, size_t& next, int64_t hourBegin, EventEntry e)
{
    // A full list returns false, and the readers stop at the first false, so events past the cap
    // are never examined.
    if (next >= list.size())
        return false;
    // Out-of-hour times and channels outside 0..63 are skipped but return true, so reading goes
    // on. For example, with hourBegin 7200, an event at 10800 is dropped and one at 10799 is kept.
    if (e.time < hourBegin || e.time >= hourBegin + 3600 || e.channel < 0 || e.channel > 63)
        return true;
    e.wantPicture = true;
    list[next++] = e;
    return true;
}

} // namespace

// A zero date from the conversion is treated as failure rather than split into fields.
std::optional<DateTimeFields> LocalFields(int64_t t)
{
    const auto local = modTimeZone::ConvertUTCToLocal(DateFromStored(t));
    if (local == common::time::kZeroDate)
        return std::nullopt;
    return SplitDateTime(local);
}

// Minutes and seconds are fixed at 0. A date that MakeDateTime rejects yields 0, the same value
// callers read as the zone being unable to answer.
int64_t LocalToUtc(int year, int month, int day, int hour)
{
    const auto local = MakeDateTime({ year, month, day, hour, 0, 0 });
    return local ? modTimeZone::GetUnixTime(*local) : 0;
}

// Splits t into local fields and rebuilds them without the hour, so the start follows that date's
// own offset. A failure in either step gives 0.
int64_t LocalDayStart(int64_t t)
{
    const auto f = LocalFields(t);
    return f ? LocalToUtc(f->year, f->month, f->day) : 0;
}

int64_t LocalHourStart(int64_t t)
{
    const auto f = LocalFields(t);
    return f ? LocalToUtc(f->year, f->month, f->day, f->hour) : 0;
}

int64_t LocalMonthStart(int year, int month)
{
    // Folds months above 12 into later years, so (2024, 13) becomes (2025, 1) and callers can pass
    // month + 1 for December. Months below 1 are passed through unchanged.
    while (month > 12) {
        month -= 12;
        ++year;
    }
    return LocalToUtc(year, month, 1);
}

int SegmentCount(int level, int64_t begin, int64_t end)
{
    if (level == kDay)
        return 24;
    if (level == kHour)
        return 360;
    // Month ranges count days by dividing by 86400 and rounding with nearbyint, which absorbs a
    // 23- or 25-hour day. A 31-day month holding a 23-hour day spans 2674800 s, or 30.96 days,
    // which rounds to 31.
    return static_cast<int>(std::nearbyint(static_cast<double>(end - begin) / 86400.0));
}

std::string ChannelNumbers(const Slots& chans, char separator)
{
    std::string out;
    // Slots holding -1 are skipped and indices are written 1-based, so slots {4, -1, 8, -1} give
    // "5,9".
    for (int16_t ch : chans) {
        if (ch < 0)
            continue;
        if (!out.empty())
            out += separator;
        out += std::to_string(ch + 1);
    }
    return out;
}

std::string XmlChannelList(const Slots& chans)
{
    std::string out = "<CHList>";
    for (int16_t ch : chans) {
        if (ch >= 0)
            out += "<CH>" + std::to_string(ch + 1) + "</CH>";
    }
    return out + "</CHList>";
}

std::vector<std::string> AddToGroupBodies(std::string_view deviceType, int32_t groupId, const Slots& chans)
{
    const std::string head = "<CMD ID=\"20486\" ><Param><GroupID>" + std::to_string(groupId) + "</GroupID>";
    std::vector<std::string> out;
    // Only two device types get bodies: one body listing every used slot, or one body per used
    // slot. Any other type gets an empty vector, and addToGroup then posts nothing.
    if (deviceType == "KDT856") {
        out.push_back(head + XmlChannelList(chans) + "</Param></CMD>");
    } else if (deviceType == "OrlaqPro") {
        for (int16_t ch : chans) {
            if (ch >= 0)
                out.push_back(head + "<CH>" + std::to_string(ch + 1) + "</CH></Param></CMD>");
        }
    }
    return out;
}

std::string SegmentRequestXml(const std::string& channelPart, int64_t begin, int64_t end, int count)
{
    return "<CMD ID=\"28675\"><UserData>SegmentData</UserData><Param>" + channelPart + "<BeginTime>"
        + std::to_string(begin) + "</BeginTime><EndTime>" + std::to_string(end) + "</EndTime><SegCount>"
        + std::to_string(count) + "</SegCount></Param></CMD>";
}

std::string FirstRecordRequestXml(int serverIndex, int maxChannel, const std::vector<bool>& configured)
{
    std::string out = "<CMD ID=\"28680\"><UserData>GetChannelInfo," + std::to_string(serverIndex)
        + "</UserData><Param><CHList>";
    // Stops at the smaller of maxChannel and the size of configured, so a short vector is never
    // read past. Channel numbers are 1-based while configured is indexed from 0.
    for (int ch = 1; ch <= maxChannel && ch <= static_cast<int>(configured.size()); ++ch) {
        if (configured[static_cast<size_t>(ch - 1)])
            out += "<CH>" + std::to_string(ch) + "</CH>";
    }
    return out + "</CHList></Param></CMD>";
}

std::string EventListRequestXml(int64_t time, bool backward, const Slots& chans, int count)
{
    // Order and Direction are always set opposite: backward gives Order 0 and Direction 1, and
    // forward gives 1 and 0.
    return "<CMD ID=\"16389\"><UserData>clsPlayback_EventList</UserData><Param><Time>" + std::to_string(time)
        + "</Time><Order>" + (backward ? "0" : "1") + "</Order><Direction>" + (backward ? "1" : "0")
        + "</Direction>" + XmlChannelList(chans) + "<Count>" + std::to_string(count)
        + "</Count></Param></CMD>";
}

std::string SearchFirstPath(int channelIndex)
{
    return "/system/searchpb.cgi?camera=" + std::to_string(channelIndex + 1)
        + "&start=0&endtime=0&numbofseg=1&ret=ok";
}

std::string SearchEventsPath(const Slots& chans, int64_t time, int count, bool backward)
{
    // The fields come from SplitDateTime of the stored value; unlike LocalFields, no zone
    // conversion is done here.
    const auto fields = SplitDateTime(DateFromStored(time));
    char text[32];
    std::snprintf(text, sizeof text, "%04d:%02d:%02d:%02d:%02d:%02d", fields.year, fields.month, fields.day,
        fields.hour, fields.minute, fields.second);
    return "/system/searcheventpb.cgi?camera=" + ChannelNumbers(chans) + "&searchtime=" + text
        + "&numberofresults=" + std::to_string(count) + "&searchway=" + (backward ? "1" : "0") + "&ret=ok";
}

std::string ReplyUserData(std::string_view xml)
{
    pugi::xml_document doc;
    if (!Module_XML::LoadReply(doc, xml))
        return {};
    std::string out;
    // Every UserData child is read, so the last one wins. Its text is cut at the first comma, so
    // "GetChannelInfo,3" gives "GetChannelInfo".
    for (const auto& child : Module_XML::Elements(Module_XML::FirstResponse(doc))) {
        if (Module_XML::BaseName(child) == "UserData") {
            out = child.text().get();
            if (const auto comma = out.find(','); comma != std::string::npos)
                out.resize(comma);
        }
    }
    return out;
}

SegmentReply ParseSegmentXml(std::string_view xml, const Slots& chans, size_t maxUnits)
{
    SegmentReply r;
    pugi::xml_document doc;
    if (!Module_XML::LoadReply(doc, xml))
        return r;
    const auto response = Module_XML::FirstResponse(doc);
    if (!response)
        return r;
    // RET is read from attribute position 2 of the response. A missing or non-zero value makes a
    // valid but empty reply: ok is true, with no texts and no times.
    const auto ret = strictInt(Module_XML::NthAttribute(response, 2).value());
    if (!ret || *ret != 0) {
        r.ok = true;
        return r;
    }
    auto clip = [&](std::string text) {
        if (text.size() > maxUnits)
            text.resize(maxUnits);
        return text;
    };
    // In the flat form, each SegData goes to the slot chosen by the latest CH element. Before any
    // CH, or when a CH number matches no used slot, the previous slot (initially 0) is reused.
    size_t slot = 0;
    for (const auto& child : Module_XML::Elements(response)) {
        const auto name = Module_XML::BaseName(child);
        if (name == "BeginTime" || name == "EndTime") {
            // A time that is not a number ends parsing with ok still false; texts already read
            // stay in r.
            const auto v = strictInt(child.text().get());
            if (!v)
                return r; // no texts and no next step
            (name == "BeginTime" ? r.begin : r.end) = *v;
        } else if (name == "CHList") {
            // The CHList form fills slots in document order, at most four, and reads each child's
            // SegData whatever its channel number.
            size_t j = 0;
            for (const auto& ch : Module_XML::Elements(child)) {
                if (j >= 4)
                    break;
                r.texts[j++] = clip(ch.child("SegData").text().get());
            }
        } else if (name == "CH") {
            if (const auto n = strictInt(child.text().get())) {
                for (size_t k = 0; k < chans.size(); ++k) {
                    // Reply channels are 1-based, so CH 5 picks the slot holding index 4.
                    if (chans[k] >= 0 && chans[k] + 1 == *n) {
                        slot = k;
                        break;
                    }
                }
            }
        } else if (name == "SegData") {
            r.texts[slot] = clip(child.text().get());
        }
    }
    r.ok = true;
    return r;
}

std::optional<SlotTexts> ParseSegmentText(std::string_view text, size_t maxUnits)
{
    if (text.find("OK") == std::string_view::npos)
        return std::nullopt;
    SlotTexts out;
    const auto lines = Module_XML::SplitFields(text, '\n');
    for (size_t i = 1; i < lines.size() && i <= 4; ++i) {
        const std::string_view line = Module_XML::Trim(lines[i]);
        if (line.size() <= 3)
            continue;
        const auto fields = Module_XML::SplitFields(line, ':');
        // Any malformed line discards every slot, returning four empty texts rather than nullopt.
        if (fields.size() < 8)
            return SlotTexts {};
        const auto f7 = strictInt(fields[7]);
        if (!f7)
            return SlotTexts {};
        // Field 7 picks the field to read: 1000 or more selects field 13, and anything less
        // selects field 15. The line must have more fields than that index.
        const size_t at = *f7 >= 1000 ? 13 : 15;
        if (fields.size() <= at)
            return SlotTexts {};
        std::string units(Module_XML::Trim(fields[at]));
        if (units.size() > maxUnits)
            units.resize(maxUnits);
        out[i - 1] = units;
    }
    return out;
}

std::string ErrorField(std::string_view text)
{
    // For example, "error: busy" gives "busy"; text without a colon gives an empty string.
    const auto fields = Module_XML::SplitFields(text, ':');
    return fields.size() > 1 ? std::string(Module_XML::Trim(fields[1])) : std::string();
}

bool CheckRecordTimeRange(std::string_view xml)
{
    pugi::xml_document doc;
    if (!Module_XML::LoadReply(doc, xml))
        return false;
    const auto response = Module_XML::FirstResponse(doc);
    const auto ret = strictInt(Module_XML::NthAttribute(response, 2).value());
    if (!response || !ret || *ret != 0)
        return false;
    // take keeps the first value it sees, then replaces it only with a smaller positive one. So
    // first and last end as the smallest FirstTime and smallest LastTime over all channels.
    int64_t first = 0;
    int64_t last = 0;
    auto take = [](int64_t& keep, const pugi::xml_node& node) {
        const auto v = strictInt(node.text().get());
        if (!node || !v)
            return;
        if (keep == 0)
            keep = *v;
        else if (*v > 0 && *v < keep)
            keep = *v;
    };
    for (const auto& list : Module_XML::Elements(response)) {
        if (Module_XML::BaseName(list) != "CHList")
            continue;
        for (const auto& ch : Module_XML::Elements(list)) {
            if (Module_XML::BaseName(ch) != "CH")
                continue;
            take(first, ch.child("FirstTime"));
            take(last, ch.child("LastTime"));
        }
    }
    // With FirstTime 100 and 50 and LastTime 900, the values are 50 and 900, so the result is
    // true. Equal values, or both absent (0 and 0), give false.
    return first != last;
}

bool SearchFirstShowsRecording(std::string_view text, int channelIndex)
{
    if (text.find("OK") == std::string_view::npos)
        return false;
    // The whole trimmed reply is one colon-separated record that needs at least 14 fields.
    const auto fields = Module_XML::SplitFields(Module_XML::Trim(text), ':');
    if (fields.size() < 14 || fields[0].size() < 3)
        return false;
    // The channel number is field 0 after its first two characters, 1-based, so channelIndex 2
    // needs number 3. Field 13 must also begin with '1'.
    const auto n = strictInt(std::string_view(fields[0]).substr(2));
    return n && *n - 1 == channelIndex && !fields[13].empty() && fields[13][0] == '1';
}

int32_t EventWordCode(std::string_view word)
{
    return ModuleCGI::EventCodeOfWord(word);
}

void ReadXmlEventList(std::string_view xml, int64_t hourBegin, bool backward, std::vector<EventEntry>& list)
{
    pugi::xml_document doc;
    if (!Module_XML::LoadReply(doc, xml))
        return;
    const auto response = Module_XML::FirstResponse(doc);
    if (!response)
        return;
    // RET is optional here and must parse as 0 only when present. A failed load or a refusal
    // returns before clearList, leaving the list as it was.
    if (const auto ret = response.attribute("RET")) {
        const auto v = strictInt(ret.value());
        if (!v || *v != 0)
            return;
    }
    clearList(list);
    size_t next = 0;
    for (const auto& events : response.children("EventList")) {
        for (const auto& e : events.children("Event")) {
            const auto ch = strictInt(e.attribute("CH").value());
            const auto time = strictInt(e.attribute("Time").value());
            if (!ch || !time)
                continue;
            EventEntry entry;
            // Reply channels are 1-based. Clamping to -1..64 keeps the int16_t cast in range, and
            // place then drops both -1 and 64.
            entry.channel = static_cast<int16_t>(std::clamp<int64_t>(*ch - 1, -1, 64));
            entry.time = *time;
            // A missing Type gives 0 and a missing Index gives -1; Index is clamped so that it
            // fits int16_t.
            entry.type = static_cast<int32_t>(strictInt(e.attribute("Type").value()).value_or(0));
            entry.index = static_cast<int16_t>(
                std::clamp<int64_t>(strictInt(e.attribute("Index").value()).value_or(-1), -1, 32767));
            if (!place(list, next, hourBegin, entry))
                break;
        }
    }
    // The reorder runs only after the whole list is filled, so the cap in place applies to events
    // in reply order.
    if (backward)
        SortByAscending(list);
}

void ReadTextEventList(std::string_view text, int64_t hourBegin, bool backward, std::vector<EventEntry>& list)
{
    // Unlike the XML reader, this one clears the list before any check, so a reply without "OK"
    // leaves it empty.
    clearList(list);
    if (text.find("OK") != std::string_view::npos) {
        const auto lines = Module_XML::SplitFields(text, '\n');
        size_t next = 0;
        if (lines.size() > 1) {
            // Only the second line is read. It holds comma-separated records, each split on colons
            // into channel, event word and six time parts.
            for (const auto& record : Module_XML::SplitFields(Module_XML::Trim(lines[1]), ',')) {
                // Pieces without a colon are skipped. A record with fewer than 8 fields, or with a
                // bad channel or time, stops reading altogether.
                if (record.find(':') == std::string::npos)
                    continue;
                const auto f = Module_XML::SplitFields(record, ':');
                if (f.size() < 8)
                    break;
                const auto ch = strictInt(f[0]);
                // Fields 2 to 7 are joined again with colons, the form NVRTimeToSeconds is given.
                const auto t = Module_PublicFunction::NVRTimeToSeconds(
                    f[2] + ":" + f[3] + ":" + f[4] + ":" + f[5] + ":" + f[6] + ":" + f[7]);
                if (!ch || !t)
                    break;
                EventEntry entry;
                entry.channel = static_cast<int16_t>(std::clamp<int64_t>(*ch - 1, -1, 64));
                entry.time = *t;
                entry.type = EventWordCode(Module_XML::Trim(f[1]));
                if (!place(list, next, hourBegin, entry))
                    break;
            }
        }
    }
    if (backward)
        SortByAscending(list);
}

void SortByAscending(std::vector<EventEntry>& list)
{
    // Keeps entries with a non-zero time and a used channel and stable-sorts them by time, so
    // equal times keep their order. They are written back from the front and the rest are marked
    // empty with channel and time -1. With no such entries, the list is left untouched.
    std::vector<EventEntry> filled;
    for (const EventEntry& e : list) {
        if (e.time != 0 && e.channel >= 0)
            filled.push_back(e);
    }
    if (filled.empty())
        return;
    std::stable_sort(
        filled.begin(), filled.end(), [](const auto& a, const auto& b) { return a.time < b.time; });
    for (size_t i = 0; i < list.size(); ++i) {
        if (i < filled.size()) {
            list[i] = filled[i];
        } else {
            list[i].channel = -1;
            list[i].time = -1;
            list[i].wantPicture = false;
        }
    }
}

std::string PictureName(int serverIndex, int channel, int64_t time)
{
    // Plain concatenation with no separator: server 1, channel 12 and time 500 give "112500".
    return std::to_string(serverIndex) + std::to_string(channel) + std::to_string(time);
}

bool SamePath(std::string_view a, std::string_view b)
{
    // Backslashes become slashes before lexically_normal, so "a\\b\\..\\c" and "a/c" compare
    // equal. An empty a never matches.
    auto norm = [](std::string_view p) {
        std::string s(p);
        std::replace(s.begin(), s.end(), '\\', '/');
        return std::filesystem::path(s).lexically_normal();
    };
    return !a.empty() && norm(a) == norm(b);
}

} // namespace viewer::playback
