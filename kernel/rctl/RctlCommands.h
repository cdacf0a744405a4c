#pragma once
// Commands the remote-control client sends to a recorder inside a transfer-channel
// request, and the recorder's answers. Every multi-byte field is little-endian.
#include "kernel/rctl/RctlError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kernel::rctl {

// Command types (`CMDType`).
inline constexpr uint16_t RCTL_CMD_LiveStart = 0x9003;
inline constexpr uint16_t RCTL_CMD_LiveStop = 0x9004;
inline constexpr uint16_t RCTL_CMD_PlaybackStart = 0x9005;
inline constexpr uint16_t RCTL_CMD_PlaybackStop = 0x9006;
inline constexpr uint16_t RCTL_CMD_SingleIFrame = 0x900D;
inline constexpr uint16_t RCTL_CMD_SwitchChannel = 0x9052;
inline constexpr uint16_t RCTL_CMD_AudioPostStart = 0x9053;
inline constexpr uint16_t RCTL_CMD_AudioPostStop = 0x9054;
inline constexpr uint16_t RCTL_CMD_SetEvent = 0x905A;
inline constexpr uint16_t RCTL_CMD_GetCapability = 0x9079;
inline constexpr uint16_t RCTL_CMD_MultiStreamStart = 0x907A;
inline constexpr uint16_t RCTL_CMD_MultiStreamSwitch = 0x907B;
inline constexpr uint16_t RCTL_CMD_MultiStreamAudioPostStart = 0x907C;
inline constexpr uint16_t RCTL_CMD_MultiStreamAudioPostSwitch = 0x907D;

inline constexpr std::array<uint16_t, 14> kAllCommandTypes
    = { RCTL_CMD_LiveStart, RCTL_CMD_LiveStop, RCTL_CMD_PlaybackStart, RCTL_CMD_PlaybackStop,
          RCTL_CMD_SingleIFrame, RCTL_CMD_SwitchChannel, RCTL_CMD_AudioPostStart, RCTL_CMD_AudioPostStop,
          RCTL_CMD_SetEvent, RCTL_CMD_GetCapability, RCTL_CMD_MultiStreamStart, RCTL_CMD_MultiStreamSwitch,
          RCTL_CMD_MultiStreamAudioPostStart, RCTL_CMD_MultiStreamAudioPostSwitch };

inline constexpr std::size_t kCommandHeaderBytes = 24;
inline constexpr std::size_t kStreamParamBytes = 28;
inline constexpr std::size_t kMultiCommandBytes = kCommandHeaderBytes + kStreamParamBytes;
inline constexpr std::size_t kStreamInfoBytes = 32;
inline constexpr std::size_t kStreamInfoOffset = 24;
inline constexpr std::size_t kResponseBytesWithInfo = kStreamInfoOffset + kStreamInfoBytes;
inline constexpr std::size_t kMaxRequestData = 512; // what one channel request carries

inline constexpr int32_t MaxCapInClient = 2; // highest stream capability the client uses
inline constexpr int32_t kReqModeNone = 0;
inline constexpr int32_t kReqModeSingle = 1;
inline constexpr int32_t kReqModeMulti = 2;

// The 24-byte header first in every command.
struct RCTL_CommandBody {
    uint32_t timeA = 0;
    uint32_t timeB = 0;
    uint32_t parameter = 0;
    uint32_t UID = 0;
    uint16_t CMDType = 0;
    uint16_t CamID = 0;
    uint32_t reserved = 0;
    bool operator==(const RCTL_CommandBody&) const = default;
};

// The 28 bytes behind the header of the four multi-stream commands.
struct RCTL_StreamParams {
    int32_t ClientReqMode = 0;
    int32_t waitMsec = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t bandwidth = 0;
    int32_t reserved = 0;
    int32_t Rule = 0;
    bool operator==(const RCTL_StreamParams&) const = default;
};

// The recorder's stream information, forwarded unread: kept as the bytes received.
using StreamInfo = std::array<uint8_t, kStreamInfoBytes>;
// Word 0 capability (MaxKDTCap), 1/2/4 a logged triple, 3 WaitMsec, 5 DynSelect.
uint32_t rctl_StreamInfoWord(const StreamInfo& info, std::size_t word);

struct RctlCommand {
    RCTL_CommandBody body;
    RCTL_StreamParams params; // sent only by the multi-stream commands
    bool operator==(const RctlCommand&) const = default;
};

// What the link's caller supplies; each command takes only the fields it sets.
struct CommandArgs {
    uint32_t UID = 0;
    uint16_t CamID = 0;
    uint32_t AudioFormat = 0;
    uint32_t timeA = 0;
    uint32_t timeB = 0;
    RCTL_StreamParams params;
};

bool rctl_IsCommandType(uint16_t cmdType);
bool rctl_IsMultiStreamCommand(uint16_t cmdType);
// 24 or 52; 0 for a type that is not a command.
std::size_t rctl_CommandLength(uint16_t cmdType);

// Builds a command by the command table: the parameter is the audio format for the
// audio-post starts and switches, 2 for the capability query and 0 otherwise; the
// time values only in the single I-frame request; unset words are 0.
RctlResult<RctlCommand> rctl_MakeCommand(uint16_t cmdType, const CommandArgs& args);

// Writes the command's bytes into `out`; answers the count written, 0 when `out` is too
// small or the type is not a command.
std::size_t rctl_EncodeCommand(const RctlCommand& cmd, std::span<uint8_t> out);
std::vector<uint8_t> rctl_BuildCommand(const RctlCommand& cmd);
// The recorder's reading of a command: exactly 24 or 52 bytes by its type.
RctlResult<RctlCommand> rctl_ParseCommand(std::span<const uint8_t> data);

// "multi": the smaller of ClientReqMode and MaxKDTCap is 2.
bool rctl_IsMulti(int32_t clientReqMode, int32_t maxKDTCap);
// The command a start, switch or stop sends; nullopt for an audio switch without the
// multi mode, which is rebuilt instead.
uint16_t rctl_StartCommandType(bool audio, uint32_t UID, bool multi);
std::optional<uint16_t> rctl_SwitchCommandType(bool audio, uint32_t UID, bool multi);
uint16_t rctl_StopCommandType(bool audio, uint32_t currUID);

// The recorder's answer as the client reads it.
struct RCTL_Response {
    int32_t Result = 0;
    uint16_t CMDType = 0;
    uint16_t MemID = 0;
    bool hasStreamInfo = false;
    StreamInfo streamInfo {};
    bool operator==(const RCTL_Response&) const = default;
};

// Types whose accepted answer carries stream information.
bool rctl_AnswerCarriesStreamInfo(uint16_t cmdType);
// Whether the client copies the answer's stream information (0x9052 only for live).
bool rctl_TakesStreamInfo(uint16_t cmdType, uint32_t slotUID);
// MaxKDTCap from a capability answer: the result, or 1 when it is negative.
int32_t rctl_CapabilityFromResult(int32_t result);

// At least the 24-byte header; an accepted answer of a type that carries stream
// information needs all 56 bytes. Longer data is fine up to the request limit.
RctlResult<RCTL_Response> rctl_ParseResponse(std::span<const uint8_t> data);
// The recorder's side: 56 bytes with stream information, else 24.
std::vector<uint8_t> rctl_BuildResponse(const RCTL_Response& r);

} // namespace kernel::rctl
