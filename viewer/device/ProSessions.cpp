/*
 * Keeps the table of protocol sessions with the recorders of the XML families and routes their
 * replies. SetMyZephyrix lays out entries packed from index 0 with no connection, and
 * SetProToZephyrix then connects the eligible recorders whose service is not up, placing each
 * entry at the index equal to its connection id, so the table can hold default entries in the
 * gaps. Status events find an entry by connection id, while the reply parsers find it by server
 * index through FindProConnection on the shared ProConnectionTable. Zephyrix_OnResponse reads a
 * reply's command id and passes the reply to the parser for that id.
 */
#include "viewer/device/ProSessions.h"

#include "common/devicecmd/XmlReply.h"
#include "common/log/Module_Log.h"
#include "viewer/device/EventQuery.h"
#include "viewer/device/RecordingIndex.h"

namespace viewer::device {
namespace {

// Starts a fresh session for the server: query state cleared, each sync list reset to a single
// empty element, connect time set to now. Fields it does not set, such as iServiceStatus, keep
// their previous values.
void setUp(ProConnectionRec& e, int16_t server, int32_t id, int32_t nowLocal)
{
    e.QueryStep = 0;
    e.QueryEndFlag = 0;
    e.QueryID = -1;
    e.EventSyncList = { EmptySyncEvent() };
    e.ChannelSyncList = { EmptyChannelSync() };
    e.lConnectTime = nowLocal;
    e.iServer = server;
    e.lConnectID = id;
}

} // namespace

void SetMyZephyrix(
    std::vector<ProConnectionRec>& table, const Module_DB_Access::KDTArray& kdtList, int32_t nowLocal)
{
    // Drops every previous entry. Slot 0 starts with iServer -1 so the first eligible recorder
    // fills it instead of appending.
    table.assign(1, ProConnectionRec {});
    table[0].iServer = -1;
    table[0].lConnectID = -1;
    for (int16_t i = 0; i < Module_DB_Access::kMaxKDT; ++i) {
        const auto& kdt = kdtList[static_cast<size_t>(i)];
        // Unlike SetProToZephyrix, a KDT856 qualifies here without its event link and without an
        // address.
        const bool eligible
            = (kdt.sKDT_DeviceType == "OrlaqPro" && !kdt.sKDT_IP.empty()) || kdt.sKDT_DeviceType == "KDT856";
        if (!eligible)
            continue;
        // A new entry is appended once the last one is taken: recorders 2 and 5 eligible give
        // entries 0 and 1 with iServer 2 and 5, both with connection id -1.
        if (table.back().iServer >= 0)
            table.emplace_back();
        setUp(table.back(), i, -1, nowLocal);
    }
}

void SetProToZephyrix(std::vector<ProConnectionRec>& table, const Module_DB_Access::KDTArray& kdtList,
    ProtocolControl& control, int32_t nowLocal)
{
    control.setTimeout(60);
    for (int16_t i = 0; i < Module_DB_Access::kMaxKDT; ++i) {
        const auto& kdt = kdtList[static_cast<size_t>(i)];
        const bool eligible = (kdt.sKDT_DeviceType == "KDT856" && kdt.bKDT_ProEventLink)
            || (kdt.sKDT_DeviceType == "OrlaqPro" && !kdt.sKDT_IP.empty());
        if (!eligible)
            continue;
        const int32_t e = Module_PublicFunction::FindProConnection(table, i);
        // A session with a positive service status is left alone. Otherwise the old entry is
        // disconnected by its table index, which equals the connection id for entries placed by
        // this function.
        if (e >= 0 && table[static_cast<size_t>(e)].iServiceStatus > 0)
            continue;
        if (e >= 0)
            control.Disconnect(e);
        const int id = control.Connect(
            kdt.sKDT_IP, kdt.iKDT_VideoPort, kdt.sKDT_UserName, kdt.sKDT_Password, "Tarvex", 0);
        // A negative id is a failed connect; the table is not changed for that recorder.
        if (id < 0)
            continue;
        if (id > kMaxConnectionId) {
            control.Disconnect(id);
            Module_Log::LogError(
                "Form_COM - SetProToZephyrix", "connection id out of range: " + std::to_string(id));
            continue;
        }
        // Grows the table to id + 1: with 3 entries and id 7 the size becomes 8 and slots 3..6 are
        // default entries.
        if (static_cast<size_t>(id) >= table.size())
            table.resize(static_cast<size_t>(id) + 1);
        setUp(table[static_cast<size_t>(id)], i, id, nowLocal);
    }
}

// Linear search; the first entry with that lConnectID wins, and -1 matches the first entry laid
// out by SetMyZephyrix.
int32_t GetProConnectIndex(const std::vector<ProConnectionRec>& table, int32_t connectionId)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].lConnectID == connectionId)
            return static_cast<int32_t>(i);
    return -1;
}

void OnNotifyServiceStatus(std::vector<ProConnectionRec>& table, int32_t connectionId, int32_t status)
{
    const int32_t k = GetProConnectIndex(table, connectionId);
    // An unknown connection id is ignored; the status is narrowed to int16.
    if (k >= 0)
        table[static_cast<size_t>(k)].iServiceStatus = static_cast<int16_t>(status);
}

bool OnNotifyChannelStatus(const std::vector<ProConnectionRec>& table, Module_DB_Access::KDTArray& kdtList,
    int32_t connectionId, int32_t channel, int32_t status)
{
    const int32_t k = GetProConnectIndex(table, connectionId);
    if (k < 0)
        return false;
    const int16_t server = table[static_cast<size_t>(k)].iServer;
    // The server index is checked too, because the entry may still hold -1.
    if (channel < 1 || channel > Module_DB_Access::kMaxChannel || server < 0
        || server >= Module_DB_Access::kMaxKDT) {
        Module_Log::LogError("Form_COM - Zephyrix_OnNotifyChannelStatus",
            "channel " + std::to_string(channel) + " of server " + std::to_string(server) + " out of range");
        return false;
    }
    // Channels are 1-based, so channel n is stored at index n - 1.
    kdtList[static_cast<size_t>(server)].lSub_CH_Status[static_cast<size_t>(channel - 1)] = status;
    return true;
}

} // namespace viewer::device

namespace Module_PublicFunction {

// First entry whose iServer matches, or -1.
int32_t FindProConnection(const std::vector<ProConnectionRec>& table, int32_t serverIndex)
{
    for (size_t i = 0; i < table.size(); ++i)
        if (table[i].iServer == serverIndex)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t FindProConnection(int32_t serverIndex)
{
    return FindProConnection(viewer::device::ProConnectionTable(), serverIndex);
}

int32_t SearchSyncStructtureIndex(const ProConnectionRec& entry, int32_t channel)
{
    for (size_t i = 0; i < entry.ChannelSyncList.size(); ++i)
        if (entry.ChannelSyncList[i].iChannel == channel)
            return static_cast<int32_t>(i);
    return -1;
}

// The command id is read from the attribute at index 1 of the first RESPONSE element.
int32_t Load_XML_RESPONSE(std::string_view reply)
{
    pugi::xml_document doc;
    if (!Module_XML::LoadReply(doc, reply))
        return 0;
    const pugi::xml_node response = Module_XML::FirstResponse(doc);
    const auto id = Module_XML::ToInt32(Module_XML::NthAttribute(response, 1).value());
    if (!response || !id) {
        Module_Log::LogError("Module_PublicFunction - Load_XML_RESPONSE", "reply without a command id");
        return -1;
    }
    return *id;
}

// The connection id is not used. Ids 0 and -1 and any id not listed are dropped, and only
// Parser_GETSearch_Without_ID receives the reply time.
void Zephyrix_OnResponse(int32_t /*connectionId*/, std::string_view reply, int64_t replyTime)
{
    switch (Load_XML_RESPONSE(reply)) {
    case 16385:
        Module_XML::Parser_GetOpenEventQueryID_XML(reply);
        break;
    case 16387:
    case 16388:
        Module_XML::Parser_GetSearchEvent_XML(reply);
        break;
    case 16389:
        Module_XML::Parser_GetEventList_XML(reply);
        break;
    case 16394:
        Module_XML::Parser_GETSearch_Without_ID(reply, replyTime);
        break;
    case 16395:
        Module_XML::Parser_GetCUSTOMEVENTTIME_XML(reply);
        break;
    case 28675:
        Module_XML::Parser_GetChannelDataOfMediaDatabase_XML(reply);
        break;
    case 28680:
        Module_XML::ParseChannelTimeRange(reply);
        break;
    default:
        break;
    }
}

} // namespace Module_PublicFunction

namespace ControlPro {
// Maps a server index to its index in the shared session table, -1 when it has no session.
int32_t GetProIndex(int32_t serverIndex)
{
    return Module_PublicFunction::FindProConnection(serverIndex);
}
} // namespace ControlPro
