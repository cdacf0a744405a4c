#pragma once
// The protocol-control sessions with the recorders of the XML families: the table of
// sessions indexed by connection id, their opening and re-opening, the status events and
// the dispatch of replies by command id.
#include "common/db/Globals.h"
#include "viewer/device/DeviceRecords.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::device {

// What the session table needs of the protocol control.
class ProtocolControl {
public:
    virtual ~ProtocolControl() = default;
    virtual void setTimeout(int seconds) = 0;
    virtual int Connect(const std::string& address, int port, const std::string& user,
        const std::string& password, const std::string& application, int flag)
        = 0;
    virtual int Disconnect(int id) = 0;
};

// Connection ids above this are refused instead of growing the table without bound.
inline constexpr int32_t kMaxConnectionId = 65535;

// Lays out one entry per eligible recorder at indexes 0, 1, ... (no session yet).
void SetMyZephyrix(
    std::vector<ProConnectionRec>& table, const Module_DB_Access::KDTArray& kdtList, int32_t nowLocal);
// Opens the sessions of eligible recorders that are down; each lands at its connection id.
void SetProToZephyrix(std::vector<ProConnectionRec>& table, const Module_DB_Access::KDTArray& kdtList,
    ProtocolControl& control, int32_t nowLocal);
int32_t GetProConnectIndex(const std::vector<ProConnectionRec>& table, int32_t connectionId);
void OnNotifyServiceStatus(std::vector<ProConnectionRec>& table, int32_t connectionId, int32_t status);
// False (nothing stored) for a channel outside 1..64 or an unknown session.
bool OnNotifyChannelStatus(const std::vector<ProConnectionRec>& table, Module_DB_Access::KDTArray& kdtList,
    int32_t connectionId, int32_t channel, int32_t status);

} // namespace viewer::device

namespace Module_PublicFunction {

using viewer::device::ProConnectionRec;

int32_t FindProConnection(const std::vector<ProConnectionRec>& table, int32_t serverIndex);
int32_t FindProConnection(int32_t serverIndex);
int32_t SearchSyncStructtureIndex(const ProConnectionRec& entry, int32_t channel);
// The command id of a RESPONSE: 0 for a text that is no document, -1 (logged) when it
// has no numeric second attribute.
int32_t Load_XML_RESPONSE(std::string_view reply);
// Hands a reply of a protocol session, arrived at `replyTime` (UTC seconds), to the parser
// of its command id.
void Zephyrix_OnResponse(int32_t connectionId, std::string_view reply, int64_t replyTime);

} // namespace Module_PublicFunction

namespace ControlPro {
int32_t GetProIndex(int32_t serverIndex);
}
