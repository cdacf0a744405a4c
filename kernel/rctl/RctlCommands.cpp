/*
 * Encodes and decodes the commands a client sends to a recorder and the recorder's answers, as
 * little-endian words at fixed offsets. rctl_MakeCommand fills a command from the caller's
 * arguments by type; rctl_EncodeCommand and rctl_BuildCommand write its 24 or 52 bytes;
 * rctl_ParseCommand reads them back with exact-size checks. The selector functions pick the start,
 * switch or stop type from the audio flag, the UID and the multi mode, and decide whether an
 * answer's stream information is taken. rctl_ParseResponse and rctl_BuildResponse are the two ends
 * of an answer of 24 or 56 bytes.
 */
#include "kernel/rctl/RctlCommands.h"

#include "kernel/rctl/RctlBytes.h"

#include <algorithm>

namespace kernel::rctl {

// The switch names every enumerator; the trailing return covers an integer cast into RctlError
// that matches none of them.
const char* rctlErrorText(RctlError e)
{
    switch (e) {
    case RctlError::None:
        return "ok";
    case RctlError::TooShort:
        return "too short";
    case RctlError::WrongSize:
        return "wrong size";
    case RctlError::TooLong:
        return "too long";
    case RctlError::UnknownCommand:
        return "unknown command type";
    case RctlError::UnknownKind:
        return "unknown notification kind";
    case RctlError::UnknownCode:
        return "unknown notification code";
    case RctlError::BadValue:
        return "value out of range";
    }
    return "unknown error";
}

// The information holds 8 words (32 / 4), so a word index of 8 or more answers 0 instead of
// reading past the array; word 5 reads bytes 20..23.
uint32_t rctl_StreamInfoWord(const StreamInfo& info, std::size_t word)
{
    return word < kStreamInfoBytes / 4 ? le::get32(info.data() + word * 4) : 0;
}

// A linear search over the 14 known types, because the values are not contiguous and a range test
// would accept gaps such as 0x9007.
bool rctl_IsCommandType(uint16_t cmdType)
{
    return std::find(kAllCommandTypes.begin(), kAllCommandTypes.end(), cmdType) != kAllCommandTypes.end();
}

// Relies on the four multi-stream types being the consecutive values 0x907A..0x907D.
bool rctl_IsMultiStreamCommand(uint16_t cmdType)
{
    return cmdType >= RCTL_CMD_MultiStreamStart && cmdType <= RCTL_CMD_MultiStreamAudioPostSwitch;
}

// 0 doubles as "not a command", which rctl_EncodeCommand treats as failure.
std::size_t rctl_CommandLength(uint16_t cmdType)
{
    if (!rctl_IsCommandType(cmdType))
        return 0;
    return rctl_IsMultiStreamCommand(cmdType) ? kMultiCommandBytes : kCommandHeaderBytes;
}

RctlResult<RctlCommand> rctl_MakeCommand(uint16_t cmdType, const CommandArgs& args)
{
    if (!rctl_IsCommandType(cmdType))
        return RctlResult<RctlCommand>::fail(RctlError::UnknownCommand);
    RctlCommand c;
    c.body.CMDType = cmdType;
    c.body.CamID = args.CamID;
    switch (cmdType) {
    // Returns before the UID is copied, so a single I-frame request carries UID 0 and parameter 0.
    case RCTL_CMD_SingleIFrame:
        // The recorder reads only the two time values and the camera.
        c.body.timeA = args.timeA;
        c.body.timeB = args.timeB;
        return RctlResult<RctlCommand>::good(c);
    case RCTL_CMD_AudioPostStart:
    case RCTL_CMD_MultiStreamAudioPostStart:
    case RCTL_CMD_MultiStreamAudioPostSwitch:
        c.body.parameter = args.AudioFormat;
        break;
    case RCTL_CMD_GetCapability:
        // The capability query announces the client's highest capability, 2, as its parameter.
        c.body.parameter = static_cast<uint32_t>(MaxCapInClient);
        break;
    default:
        break;
    }
    c.body.UID = args.UID;
    // The request mode is forced to 2 and reserved to 0 whatever the caller passed; other types
    // keep all-zero params, which the encoder does not send.
    if (rctl_IsMultiStreamCommand(cmdType)) {
        c.params = args.params;
        c.params.ClientReqMode = kReqModeMulti;
        c.params.reserved = 0;
    }
    return RctlResult<RctlCommand>::good(c);
}

// Header layout: timeA 0, timeB 4, parameter 8, UID 12, CMDType 16, CamID 18, reserved 20; multi
// types add seven signed words at 24..51. Nothing is written on failure.
std::size_t rctl_EncodeCommand(const RctlCommand& cmd, std::span<uint8_t> out)
{
    const std::size_t n = rctl_CommandLength(cmd.body.CMDType);
    if (n == 0 || out.size() < n)
        return 0;
    uint8_t* p = out.data();
    le::put32(p + 0, cmd.body.timeA);
    le::put32(p + 4, cmd.body.timeB);
    le::put32(p + 8, cmd.body.parameter);
    le::put32(p + 12, cmd.body.UID);
    le::put16(p + 16, cmd.body.CMDType);
    le::put16(p + 18, cmd.body.CamID);
    le::put32(p + 20, cmd.body.reserved);
    if (n == kMultiCommandBytes) {
        const RCTL_StreamParams& s = cmd.params;
        le::putI32(p + 24, s.ClientReqMode);
        le::putI32(p + 28, s.waitMsec);
        le::putI32(p + 32, s.height);
        le::putI32(p + 36, s.width);
        le::putI32(p + 40, s.bandwidth);
        le::putI32(p + 44, s.reserved);
        le::putI32(p + 48, s.Rule);
    }
    return n;
}

std::vector<uint8_t> rctl_BuildCommand(const RctlCommand& cmd)
{
    // For a type that is not a command the length is 0, so the result is an empty vector.
    std::vector<uint8_t> out(rctl_CommandLength(cmd.body.CMDType));
    rctl_EncodeCommand(cmd, out);
    return out;
}

// The header is decoded before the size check because the type at offset 16 decides the expected
// size: a 52-byte LiveStart fails as TooLong, a 24-byte MultiStreamStart as TooShort.
RctlResult<RctlCommand> rctl_ParseCommand(std::span<const uint8_t> data)
{
    using R = RctlResult<RctlCommand>;
    if (data.size() < kCommandHeaderBytes)
        return R::fail(RctlError::TooShort);
    const uint8_t* p = data.data();
    RctlCommand c;
    c.body.timeA = le::get32(p + 0);
    c.body.timeB = le::get32(p + 4);
    c.body.parameter = le::get32(p + 8);
    c.body.UID = le::get32(p + 12);
    c.body.CMDType = le::get16(p + 16);
    c.body.CamID = le::get16(p + 18);
    c.body.reserved = le::get32(p + 20);
    const std::size_t n = rctl_CommandLength(c.body.CMDType);
    if (n == 0)
        return R::fail(RctlError::UnknownCommand);
    if (data.size() < n)
        return R::fail(RctlError::TooShort);
    if (data.size() > n)
        return R::fail(RctlError::TooLong);
    if (n == kMultiCommandBytes) {
        RCTL_StreamParams& s = c.params;
        s.ClientReqMode = le::getI32(p + 24);
        s.waitMsec = le::getI32(p + 28);
        s.height = le::getI32(p + 32);
        s.width = le::getI32(p + 36);
        s.bandwidth = le::getI32(p + 40);
        s.reserved = le::getI32(p + 44);
        s.Rule = le::getI32(p + 48);
    }
    return R::good(c);
}

bool rctl_IsMulti(int32_t clientReqMode, int32_t maxKDTCap)
{
    // The smaller value decides, so both sides must reach 2: a request mode of 2 with capability 1
    // gives 1, single stream.
    return std::min(clientReqMode, maxKDTCap) == kReqModeMulti;
}

uint16_t rctl_StartCommandType(bool audio, uint32_t UID, bool multi)
{
    // Audio wins over the UID, and any non-zero UID selects playback whatever the multi mode.
    if (audio)
        return multi ? RCTL_CMD_MultiStreamAudioPostStart : RCTL_CMD_AudioPostStart;
    if (UID != 0)
        return RCTL_CMD_PlaybackStart;
    return multi ? RCTL_CMD_MultiStreamStart : RCTL_CMD_LiveStart;
}

std::optional<uint16_t> rctl_SwitchCommandType(bool audio, uint32_t UID, bool multi)
{
    // Without multi mode an audio post has no switch command; a playback switch resends the
    // playback start.
    if (audio)
        return multi ? std::optional<uint16_t>(RCTL_CMD_MultiStreamAudioPostSwitch) : std::nullopt;
    if (UID != 0)
        return RCTL_CMD_PlaybackStart;
    return multi ? RCTL_CMD_MultiStreamSwitch : RCTL_CMD_SwitchChannel;
}

uint16_t rctl_StopCommandType(bool audio, uint32_t currUID)
{
    if (audio)
        return RCTL_CMD_AudioPostStop;
    return currUID != 0 ? RCTL_CMD_PlaybackStop : RCTL_CMD_LiveStop;
}

bool rctl_AnswerCarriesStreamInfo(uint16_t cmdType)
{
    return cmdType == RCTL_CMD_LiveStart || cmdType == RCTL_CMD_AudioPostStart
        || cmdType == RCTL_CMD_SwitchChannel || rctl_IsMultiStreamCommand(cmdType);
}

bool rctl_TakesStreamInfo(uint16_t cmdType, uint32_t slotUID)
{
    // A channel switch carries usable stream information only for a live slot (UID 0); every other
    // type follows rctl_AnswerCarriesStreamInfo.
    if (cmdType == RCTL_CMD_SwitchChannel)
        return slotUID == 0;
    return rctl_AnswerCarriesStreamInfo(cmdType);
}

int32_t rctl_CapabilityFromResult(int32_t result)
{
    // A negative result, a refused query, is read as capability 1, which keeps the link
    // single-stream.
    return result < 0 ? 1 : result;
}

// Result is read from offset 8, CMDType from 16, MemID from 18, and 32 bytes of information from
// 24 when at least 56 bytes arrive. A 40-byte accepted LiveStart answer fails as TooShort; the
// same with Result -1 parses without information.
RctlResult<RCTL_Response> rctl_ParseResponse(std::span<const uint8_t> data)
{
    using R = RctlResult<RCTL_Response>;
    if (data.size() < kCommandHeaderBytes)
        return R::fail(RctlError::TooShort);
    if (data.size() > kMaxRequestData)
        return R::fail(RctlError::TooLong);
    const uint8_t* p = data.data();
    RCTL_Response r;
    r.Result = le::getI32(p + 8);
    r.CMDType = le::get16(p + 16);
    r.MemID = le::get16(p + 18);
    if (data.size() >= kResponseBytesWithInfo) {
        r.hasStreamInfo = true;
        std::copy_n(p + kStreamInfoOffset, kStreamInfoBytes, r.streamInfo.begin());
    } else if (r.Result == 0 && rctl_AnswerCarriesStreamInfo(r.CMDType)) {
        // An accepted start without its stream information would forward stale words.
        return R::fail(RctlError::TooShort);
    }
    return R::good(r);
}

std::vector<uint8_t> rctl_BuildResponse(const RCTL_Response& r)
{
    // Only Result, CMDType and MemID are written; the other header bytes stay 0.
    std::vector<uint8_t> out(r.hasStreamInfo ? kResponseBytesWithInfo : kCommandHeaderBytes);
    le::putI32(out.data() + 8, r.Result);
    le::put16(out.data() + 16, r.CMDType);
    le::put16(out.data() + 18, r.MemID);
    if (r.hasStreamInfo)
        std::copy(r.streamInfo.begin(), r.streamInfo.end(), out.begin() + kStreamInfoOffset);
    return out;
}

} // namespace kernel::rctl
