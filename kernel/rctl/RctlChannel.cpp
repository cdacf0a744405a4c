/*
 * Turns the client's arguments into transfer-channel payload records and reads such records back
 * into the client's result types. Builders value-initialise a record, fill its fields and return
 * its raw bytes; parsers require the exact record size and copy the bytes into a record. For
 * response and data notices they then check the embedded length before passing that slice to
 * rctl_ParseResponse or rctl_ParseNotify.
 */
#include "kernel/rctl/RctlChannel.h"

#include "kernel/vtc/VtcMessages.h"

#include <algorithm>
#include <cstring>

namespace kernel::rctl {

namespace {

template <class Record> std::vector<uint8_t> bytesOf(const Record& r)
{
    // The copy is the record's in-memory layout, padding included, in machine byte order.
    std::vector<uint8_t> out(sizeof r);
    std::memcpy(out.data(), &r, sizeof r);
    return out;
}

// Reads a fixed-size record; WrongSize for any other payload length.
template <class Record> RctlError readRecord(std::span<const uint8_t> payload, Record& r)
{
    if (payload.size() != sizeof r)
        return payload.size() < sizeof r ? RctlError::TooShort : RctlError::WrongSize;
    std::memcpy(&r, payload.data(), sizeof r);
    return RctlError::None;
}

template <std::size_t N> bool copyText(char (&field)[N], std::string_view text, std::size_t maxChars)
{
    // Refuses text over maxChars, text that leaves no room for a terminating NUL in the field, and
    // text with an embedded NUL, so a stored value reads back whole.
    if (text.size() > maxChars || text.size() >= N || text.find('\0') != std::string_view::npos)
        return false;
    // Zero-filling the whole field supplies the terminator and clears every byte after the text.
    std::memset(field, 0, N);
    std::memcpy(field, text.data(), text.size());
    return true;
}

} // namespace

RctlResult<std::vector<uint8_t>> rctl_BuildConnectMsg(const ConnectArgs& a)
{
    using R = RctlResult<std::vector<uint8_t>>;
    vtc::VTCConnectRecord r {};
    if (!copyText(r.host, a.acIP, kMaxHostChars) || !copyText(r.user, a.user, kMaxUserChars)
        || !copyText(r.password, a.pwd, kMaxPasswordChars))
        return R::fail(RctlError::BadValue);
    r.port = a.port;
    r.controlAck = a.clAck;
    r.dataAck = a.dataAck;
    r.requesterHandle = a.linkHandle;
    // Any direction other than 1 sends 0.
    r.up = a.direction == 1 ? 1 : 0;
    r.mainQueue = a.useMainQueue;
    r.transferOption = a.transferOption;
    r.spare = 0;
    return R::good(bytesOf(r));
}

std::vector<uint8_t> rctl_BuildDisconnectMsg(uint16_t RemoteID)
{
    vtc::VTCSessionRecord r {};
    r.session = RemoteID;
    return bytesOf(r);
}

RctlResult<std::vector<uint8_t>> rctl_BuildRequestMsg(
    uint32_t slotHandle, uint16_t RemoteID, std::span<const uint8_t> command)
{
    using R = RctlResult<std::vector<uint8_t>>;
    // Checked before the uint16_t cast below, so the stored length never exceeds kMsgDataBytes.
    if (command.size() > vtc::kMsgDataBytes)
        return R::fail(RctlError::TooLong);
    vtc::VTCRequestRecord r {};
    r.requestHandle = slotHandle;
    r.cookie = 0;
    r.session = RemoteID;
    r.length = static_cast<uint16_t>(command.size());
    // Bytes of data past the command stay zero from the value-initialisation.
    std::copy(command.begin(), command.end(), r.data);
    return R::good(bytesOf(r));
}

std::vector<uint8_t> rctl_BuildOpenChannelMsg(const OpenChannelArgs& a)
{
    vtc::VTCOpenChannelRecord r {};
    r.session = a.RemoteID;
    r.recorderChannel = a.MemID;
    r.cacheOrStreamId = a.MPMCID;
    r.kind = a.chanFlag;
    r.side = a.chanKind;
    r.requesterChannelHandle = a.linkHandle;
    return bytesOf(r);
}

std::vector<uint8_t> rctl_BuildChannelHandleMsg(uint32_t MemChannID)
{
    vtc::VTCChannelHandleRecord r {};
    r.channelHandle = MemChannID;
    return bytesOf(r);
}

RctlResult<ConnectResult> rctl_ParseConnectResult(std::span<const uint8_t> payload)
{
    vtc::VTCConnectResult r {};
    if (const RctlError e = readRecord(payload, r); e != RctlError::None)
        return RctlResult<ConnectResult>::fail(e);
    return RctlResult<ConnectResult>::good(
        { r.result, r.requesterHandle, r.session, r.controlAck, r.dataAck });
}

RctlResult<CodeHandle> rctl_ParseCodeHandle(std::span<const uint8_t> payload)
{
    vtc::VTCCodeHandle r {};
    if (const RctlError e = readRecord(payload, r); e != RctlError::None)
        return RctlResult<CodeHandle>::fail(e);
    return RctlResult<CodeHandle>::good({ r.code, r.handle });
}

RctlResult<OpenChannelResult> rctl_ParseOpenChannelResult(std::span<const uint8_t> payload)
{
    vtc::VTCOpenChannelResult r {};
    if (const RctlError e = readRecord(payload, r); e != RctlError::None)
        return RctlResult<OpenChannelResult>::fail(e);
    return RctlResult<OpenChannelResult>::good({ r.code, r.requesterChannelHandle, r.channelHandle });
}

RctlResult<ResponseMessage> rctl_ParseResponseMessage(std::span<const uint8_t> payload)
{
    using R = RctlResult<ResponseMessage>;
    vtc::VTCResponseNotice n {};
    if (const RctlError e = readRecord(payload, n); e != RctlError::None)
        return R::fail(e);
    // The length comes from the payload, so it is checked against kMsgDataBytes before it sizes
    // the slice passed to rctl_ParseResponse.
    if (n.length > vtc::kMsgDataBytes)
        return R::fail(RctlError::TooLong);
    const auto resp = rctl_ParseResponse(std::span<const uint8_t>(n.data, n.length));
    if (!resp)
        return R::fail(resp.error);
    return R::good({ n.requestHandle, n.length, resp.value });
}

RctlResult<NotifyMessage> rctl_Process_Notify(std::span<const uint8_t> payload)
{
    using R = RctlResult<NotifyMessage>;
    vtc::VTCDataNotice n {};
    if (const RctlError e = readRecord(payload, n); e != RctlError::None)
        return R::fail(e);
    if (n.length > vtc::kMsgDataBytes)
        return R::fail(RctlError::TooLong);
    const auto note = rctl_ParseNotify(std::span<const uint8_t>(n.data, n.length));
    if (!note)
        return R::fail(note.error);
    return R::good({ n.requesterHandle, note.value });
}

ErrorTarget rctl_ErrorTarget(int32_t code)
{
    switch (code) {
    case 1:
    case 9:
    case 10:
        return ErrorTarget::LinkLost;
    case 4:
    case 5:
    case 6:
        return ErrorTarget::SlotNotSent;
    case 26:
    case 28:
        return ErrorTarget::MemoryChannel;
    // Codes not listed, including 0 and negative ones, map to None.
    default:
        return ErrorTarget::None;
    }
}

} // namespace kernel::rctl
