#pragma once
// The client's messages to and from the transfer-channel module: built from and read
// into the channel's own payload records (machine byte order). Every reader checks the
// payload's fixed length first and never trusts a length field beyond the record.
#include "kernel/rctl/RctlCommands.h"
#include "kernel/rctl/RctlError.h"
#include "kernel/rctl/RctlNotify.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kernel::rctl {

inline constexpr std::size_t kMaxHostChars = 255;
inline constexpr std::size_t kMaxUserChars = 31;
inline constexpr std::size_t kMaxPasswordChars = 31;

struct ConnectArgs {
    std::string_view acIP;
    std::string_view user;
    std::string_view pwd;
    uint16_t port = 0;
    uint8_t clAck = 0;
    uint8_t dataAck = 0;
    uint32_t linkHandle = 0;
    uint16_t direction = 0; // 1: up (audio post)
    uint8_t useMainQueue = 0;
    uint8_t transferOption = 0;
};

// VTC_Msg_Connect (524). A text longer than its field is BadValue, never cut.
RctlResult<std::vector<uint8_t>> rctl_BuildConnectMsg(const ConnectArgs& a);
// VTC_Msg_Disconnect (4).
std::vector<uint8_t> rctl_BuildDisconnectMsg(uint16_t RemoteID);
// VTC_Msg_Request (524): the slot's handle, cookie 0, the session and the command.
RctlResult<std::vector<uint8_t>> rctl_BuildRequestMsg(
    uint32_t slotHandle, uint16_t RemoteID, std::span<const uint8_t> command);

inline constexpr uint16_t kChanFlagMediaCache = 1;
inline constexpr uint32_t kChanKindPlayback = 1; // playback or audio post
inline constexpr uint32_t kChanKindLive = 2; // live or multi-stream

struct OpenChannelArgs {
    uint16_t RemoteID = 0;
    uint16_t MemID = 0;
    uint16_t MPMCID = 0;
    uint16_t chanFlag = kChanFlagMediaCache;
    uint32_t chanKind = kChanKindLive;
    uint32_t linkHandle = 0;
};
// VTC_Msg_OpenChannel (16).
std::vector<uint8_t> rctl_BuildOpenChannelMsg(const OpenChannelArgs& a);
// VTC_Msg_StartChannel, VTC_Msg_StopChannel, VTC_Msg_CloseChannel (4).
std::vector<uint8_t> rctl_BuildChannelHandleMsg(uint32_t MemChannID);

struct ConnectResult {
    int32_t result = 0;
    uint32_t linkHandle = 0;
    uint16_t session = 0;
    uint8_t clAck = 0;
    uint8_t dataAck = 0;
};
RctlResult<ConnectResult> rctl_ParseConnectResult(std::span<const uint8_t> payload);

// VTC_Msg_Disconnect_Result, VTC_Msg_Error and the start/stop/close channel results.
struct CodeHandle {
    int32_t code = 0;
    uint32_t handle = 0;
};
RctlResult<CodeHandle> rctl_ParseCodeHandle(std::span<const uint8_t> payload);

struct OpenChannelResult {
    int32_t code = 0;
    uint32_t linkHandle = 0;
    uint32_t MemChannID = 0;
};
RctlResult<OpenChannelResult> rctl_ParseOpenChannelResult(std::span<const uint8_t> payload);

// VTC_Msg_Response (528) with the recorder's answer read from its data.
struct ResponseMessage {
    uint32_t slotHandle = 0;
    uint16_t length = 0; // logged only
    RCTL_Response response;
};
RctlResult<ResponseMessage> rctl_ParseResponseMessage(std::span<const uint8_t> payload);

// VTC_Msg_Data (520) with the recorder's notification read from its data: what
// rctl_Process_Notify acts on.
struct NotifyMessage {
    uint32_t linkHandle = 0;
    RCTL_Notify notify;
};
RctlResult<NotifyMessage> rctl_Process_Notify(std::span<const uint8_t> payload);

// What a VTC_Msg_Error code names and asks of the client.
enum class ErrorTarget : uint8_t {
    None, // logged only
    LinkLost, // 1, 9, 10: the session is lost
    SlotNotSent, // 4, 5, 6: a command was not sent
    MemoryChannel, // 26, 28: the memory channel failed
};
ErrorTarget rctl_ErrorTarget(int32_t code);

} // namespace kernel::rctl
