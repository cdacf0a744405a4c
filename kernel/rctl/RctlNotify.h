#pragma once
// Notifications: what a recorder pushes on a link (little-endian), and the client's
// `NotifyMsg` to a link's destination module (machine byte order, like every payload
// between kernel modules).
#include "kernel/mct/MessageCodes.h"
#include "kernel/rctl/RctlCommands.h"
#include "kernel/rctl/RctlError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace kernel::rctl {

// ---- from the recorder ----
inline constexpr uint16_t kNotifyAudioPostEnded = 1;
inline constexpr uint16_t kNotifyRemoteEvent = 2;
inline constexpr std::size_t kRemoteEventOffset = 4;
inline constexpr std::size_t kRemoteEventBytes = 24;

using RemoteEventBytes = std::array<uint8_t, kRemoteEventBytes>;

// Bytes 4 to 27 of a kind-2 notification, decoded.
struct RCTL_RemoteEvent {
    uint32_t time = 0;
    uint32_t unread = 0; // not read by the client
    uint32_t event = 0;
    uint32_t action = 0;
    uint16_t actionChannel = 0;
    uint16_t actionTriggerId = 0;
    uint16_t channel = 0;
    uint16_t triggerId = 0;
    bool operator==(const RCTL_RemoteEvent&) const = default;
};

RCTL_RemoteEvent rctl_DecodeRemoteEvent(const RemoteEventBytes& raw);
RemoteEventBytes rctl_EncodeRemoteEvent(const RCTL_RemoteEvent& ev);

struct RCTL_Notify {
    uint16_t kind = 0;
    RemoteEventBytes raw {}; // kind 2: kept unchanged as the last event
    RCTL_RemoteEvent event; // kind 2: the same, decoded
};

// Kind 1 needs the 2-byte kind, kind 2 all 28 bytes; other kinds are UnknownKind.
RctlResult<RCTL_Notify> rctl_ParseNotify(std::span<const uint8_t> data);
// The recorder's side: 2 bytes for kind 1, 28 for kind 2.
std::vector<uint8_t> rctl_BuildNotify(uint16_t kind, const RCTL_RemoteEvent& ev = {});

// ---- to the destination module ----
inline constexpr std::size_t kNotifyMsgHeadBytes = 12;

// Payload length of a client notification code; 0 for a code that is not one.
std::size_t rctl_NotifyMsgBytes(mct::MessageCode code);

struct NotifyMsg {
    int32_t Result = 0;
    uint32_t UserData = 0;
    int32_t rctlID = 0;
    StreamInfo streamInfo {}; // codes 0x2202 and 0x2206
    RemoteEventBytes lastEvent {}; // code 0x2205
};

// Fills only what the code carries: 12, 44 (stream information) or 36 (last event).
RctlResult<std::vector<uint8_t>> rctl_BuildNotifyMsg(mct::MessageCode code, const NotifyMsg& m);
// Exactly the code's length.
RctlResult<NotifyMsg> rctl_ParseNotifyMsg(mct::MessageCode code, std::span<const uint8_t> payload);

// Reasons of RCTL_Msg_State_Disconnected beside the transfer channel's own codes.
inline constexpr int32_t kReasonClosed = 0;
inline constexpr int32_t kReasonClientTimeout = 256;

} // namespace kernel::rctl
