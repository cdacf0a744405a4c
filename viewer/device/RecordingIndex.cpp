/*
 * Composes the XML commands of the record synchronisation and parses their replies into the shared
 * tables. ParseChannelTimeRange stores each channel's first and last recording times in the KDT
 * list and enrolls channels in the session's ChannelSyncList.
 * Parser_GetChannelDataOfMediaDatabase_XML stores segment data into those enrolled slots and
 * advances RecordSyncState, so a channel must be enrolled before its data can be kept.
 * Parser_GetRecSyncData_XML instead returns the segments as records to its caller. In both session
 * parsers the server index comes from the second comma field of UserData.
 */
#include "viewer/device/RecordingIndex.h"

#include "common/db/Globals.h"
#include "common/devicecmd/CmdDocument.h"
#include "common/devicecmd/XmlDocuments.h"
#include "common/devicecmd/XmlReply.h"
#include "viewer/device/ProSessions.h"

#include <sstream>

namespace Module_XML {

using Module_DB_Access::RecSyncRec;
using viewer::device::ProConnectionTable;

namespace {

// A channel joins the record synchronisation once its first recording lies past this.
constexpr int32_t kFirstRecordFloor = 1000;

// OrlaqPro takes CH elements directly under the parameter node, while other types get them inside
// a CHList. Empty items are skipped, so "1,,3" gives two CH elements.
void addChannels(pugi::xml_node param, std::string_view channelList, std::string_view deviceType)
{
    pugi::xml_node parent = param;
    if (deviceType != "OrlaqPro")
        parent = CmdDocument::addTo(param, "CHList", std::string_view());
    for (const std::string& item : SplitFields(channelList, ','))
        if (!item.empty())
            CmdDocument::addTo(parent, "CH", item);
}

// The result code is the attribute at index 2 of the RESPONSE, the one after the command id.
std::optional<int32_t> resultCode(const pugi::xml_node& response)
{
    return ToInt32(NthAttribute(response, 2).value());
}

} // namespace

std::string Compose_GetChannelInfoOfMediaDatabase_XML(int16_t serverIndex, int16_t channelCount)
{
    // Only servers 0..15 are composed; a count above kMaxChannel gives "". Channels with a camera
    // address are listed 1-based, and UserData carries the server index as field 1, which the
    // reply parsers read back.
    if (serverIndex < 0 || serverIndex > 15 || channelCount > Module_DB_Access::kMaxChannel)
        return {};
    const auto& kdt = Module_DB_Access::KDTList()[static_cast<size_t>(serverIndex)];
    CmdDocument cmd(NvrCommandId::GetChannelInfo);
    cmd.userData("GetChannelInfo," + std::to_string(serverIndex));
    pugi::xml_node list = CmdDocument::addTo(cmd.param(), "CHList", std::string_view());
    for (int i = 0; i < channelCount; ++i)
        if (!kdt.sSub_CH_IP[static_cast<size_t>(i)].empty())
            CmdDocument::addTo(list, "CH", i + 1);
    return cmd.text();
}

std::string Compose_GetRecSync_XML(
    const RecSyncRec& request, std::string_view deviceType, std::string_view userData)
{
    CmdDocument cmd(NvrCommandId::GetRecSegmentData);
    cmd.userData(userData);
    addChannels(cmd.param(), request.sCHList, deviceType);
    cmd.add("BeginTime", request.lBeginTime)
        .add("EndTime", request.lEndTime)
        .add("SegCount", request.iSegCount);
    return std::string(kActionXmlPrefix) + cmd.text();
}

// Renders just the channel elements, without the holder, in raw form and with no self-closing
// tags: "1,2" for OrlaqPro gives two CH elements, and for other types one CHList wrapping them.
std::string TranslateToXMLFormat(std::string_view channelList, std::string_view deviceType)
{
    pugi::xml_document doc;
    pugi::xml_node holder = doc.append_child("P");
    addChannels(holder, channelList, deviceType);
    std::ostringstream out;
    for (pugi::xml_node c = holder.first_child(); c; c = c.next_sibling())
        c.print(out, "", pugi::format_raw | pugi::format_no_empty_element_tags, pugi::encoding_utf8);
    return out.str();
}

// Returns 0 when the reply does not load or its result code is missing or nonzero, otherwise the
// last server index read. Children are handled in order, so a CHList before any UserData is stored
// under server 0.
int16_t ParseChannelTimeRange(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return 0;
    const pugi::xml_node response = FirstResponse(doc);
    const auto ret = resultCode(response);
    if (!ret || *ret != 0)
        return 0;
    int16_t server = 0;
    auto& kdtList = Module_DB_Access::KDTList();
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "UserData") {
            const auto fields = SplitFields(c.text().get(), ',');
            if (fields.size() > 1)
                if (const auto v = ToInt16(fields[1]))
                    server = *v;
        } else if (name == "CHList" && server >= 0 && server <= 15) {
            auto& kdt = kdtList[static_cast<size_t>(server)];
            int32_t n = 0;
            for (const pugi::xml_node& ch : Elements(c)) {
                if (BaseName(ch) != "CH")
                    continue;
                // A CH without a numeric No keeps the previous channel number.
                if (const auto v = ToInt32(ch.attribute("No").value()))
                    n = *v;
                if (n < 1 || n > Module_DB_Access::kMaxChannel)
                    continue;
                const auto index = static_cast<size_t>(n - 1);
                for (const pugi::xml_node& t : Elements(ch)) {
                    const std::string_view tn = BaseName(t);
                    if (tn != "FirstTime" && tn != "LastTime")
                        continue;
                    // A time that is not a number leaves the stored value unchanged.
                    if (const auto v = ToInt32(t.text().get()))
                        (tn == "FirstTime" ? kdt.lSub_CH_FirstRecTime : kdt.lSub_CH_LastRecTime)[index] = *v;
                }
                const int32_t e = Module_PublicFunction::FindProConnection(server);
                // A channel whose first recording lies past the floor and whose server has a
                // session is enrolled. It reuses a trailing slot still at iChannel < 0, such as
                // the empty one from setUp, or appends one, and resets the sync state and connect
                // time.
                if (kdt.lSub_CH_FirstRecTime[index] > kFirstRecordFloor && e >= 0) {
                    auto& entry = ProConnectionTable()[static_cast<size_t>(e)];
                    if (entry.ChannelSyncList.empty() || entry.ChannelSyncList.back().iChannel >= 0)
                        entry.ChannelSyncList.emplace_back();
                    entry.ChannelSyncList.back().iChannel = static_cast<int16_t>(n);
                    entry.RecordSyncState = 0;
                    entry.lConnectTime = 0;
                }
            }
        }
    }
    return server;
}

int16_t Parser_GetChannelDataOfMediaDatabase_XML(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return 0;
    const pugi::xml_node response = FirstResponse(doc);
    int16_t server = 0;
    bool lastPart = true;
    int32_t channel = -1;
    auto entryOf = [&]() -> viewer::device::ProConnectionRec* {
        const int32_t e = Module_PublicFunction::FindProConnection(server);
        return e < 0 ? nullptr : &ProConnectionTable()[static_cast<size_t>(e)];
    };
    auto store = [&](const pugi::xml_node& segData) {
        auto* entry = entryOf();
        if (!entry)
            return;
        const int32_t slot = Module_PublicFunction::SearchSyncStructtureIndex(*entry, channel);
        if (slot >= 0)
            entry->ChannelSyncList[static_cast<size_t>(slot)].sSegData = segData.text().get();
    };
    auto readNo = [&](const pugi::xml_node& ch) {
        if (const auto v = ToInt32(ch.attribute("No").value()))
            channel = *v;
    };
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "UserData") {
            const std::string_view text = c.text().get();
            // A UserData starting with "KDV" ends parsing at once, with no state change.
            if (text.starts_with("KDV"))
                return server;
            const auto fields = SplitFields(text, ',');
            if (fields.size() > 1)
                if (const auto v = ToInt16(fields[1]); v && *v >= 0 && *v <= 15)
                    server = *v;
            // Field 2 marks the part. The reply counts as the last part when it has fewer than
            // three fields or field 2 is 1; a non-numeric field 2 is not last.
            lastPart = fields.size() < 3 || ToInt32(fields[2]) == 1;
            const auto ret = resultCode(response);
            // The result code is checked only when a UserData element is met. A nonzero code sets
            // state 2 and stops before any segment data is stored.
            if (!ret || *ret != 0) {
                if (auto* entry = entryOf())
                    entry->RecordSyncState = 2;
                return server;
            }
        } else if (name == "CHList") {
            for (const pugi::xml_node& ch : Elements(c)) {
                if (BaseName(ch) != "CH")
                    continue;
                readNo(ch);
                for (const pugi::xml_node& seg : Elements(ch))
                    if (BaseName(seg) == "SegData")
                        store(seg);
            }
        } else if (name == "CH") {
            // A CH directly under the response sets the channel for the SegData siblings that
            // follow it.
            readNo(c);
        } else if (name == "SegData") {
            store(c);
        }
    }
    // After the last part, the session's sync state becomes 3.
    if (lastPart)
        if (auto* entry = entryOf())
            entry->RecordSyncState = 3;
    return server;
}

std::optional<std::vector<RecSyncRec>> Parser_GetRecSyncData_XML(std::string_view reply)
{
    pugi::xml_document doc;
    if (!LoadReply(doc, reply))
        return std::nullopt;
    const pugi::xml_node response = FirstResponse(doc);
    if (!response)
        return std::nullopt;
    // A record's channel of "-1" marks it as not yet holding a channel.
    auto blank = [] {
        RecSyncRec r;
        r.sCHList = "-1";
        r.lHandle = 0;
        r.lServer = 0;
        return r;
    };
    std::vector<RecSyncRec> records { blank() };
    int32_t begin = 0, end = 0;
    int16_t count = 0;
    auto number = [](const pugi::xml_node& n) { return ToInt32(n.text().get()); };
    for (const pugi::xml_node& c : Elements(response)) {
        const std::string_view name = BaseName(c);
        if (name == "CHList") {
            for (const pugi::xml_node& ch : Elements(c)) {
                // Each CH inside a CHList starts a new record unless the current one is still
                // blank. After BeginTime 100 and EndTime 200, CHs No=1 and No=2 give two records
                // with 100..200; the first reuses the blank one.
                if (const auto held = ToInt32(records.back().sCHList); held && *held >= 0)
                    records.push_back(blank());
                const auto no = ToInt32(ch.attribute("No").value());
                // Any CH number, time or count that is not numeric rejects the whole reply.
                if (!no)
                    return std::nullopt;
                records.back().sCHList = std::to_string(*no);
                for (const pugi::xml_node& seg : Elements(ch)) {
                    if (BaseName(seg) != "SegData")
                        continue;
                    auto& r = records.back();
                    r.sSegData = seg.text().get();
                    r.lBeginTime = begin;
                    r.lEndTime = end;
                    r.iSegCount = count;
                }
            }
        } else if (name == "CH") {
            const auto v = number(c);
            if (!v)
                return std::nullopt;
            records.back().sCHList = std::to_string(*v);
        } else if (name == "BeginTime" || name == "EndTime") {
            // Top-level times and counts set both the running values, copied into later SegData
            // records, and the current record.
            const auto v = number(c);
            if (!v)
                return std::nullopt;
            (name == "BeginTime" ? begin : end) = *v;
            (name == "BeginTime" ? records.back().lBeginTime : records.back().lEndTime) = *v;
        } else if (name == "SegCount") {
            const auto v = ToInt16(c.text().get());
            if (!v)
                return std::nullopt;
            count = *v;
            records.back().iSegCount = *v;
        } else if (name == "SegData") {
            records.back().sSegData = c.text().get();
        }
    }
    return records;
}

} // namespace Module_XML
