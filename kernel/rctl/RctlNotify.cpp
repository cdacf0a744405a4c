/*
 * Converts between byte layouts and records for a link's notifications. Recorder notifications and
 * remote events use explicit little-endian fields: a 2-byte kind leads, and the event sits at
 * kRemoteEventOffset. Messages sent to owners use native byte order, with Result, UserData and
 * rctlID at offsets 0, 4 and 8, followed by stream info or event bytes depending on the code.
 * rctl_NotifyMsgBytes fixes each code's exact size, and builder and parser both use it, so they
 * agree.
 */
#include "kernel/rctl/RctlNotify.h"

#include "kernel/rctl/RctlBytes.h"

#include <algorithm>
#include <cstring>

namespace kernel::rctl {

// Four 32-bit fields at offsets 0 to 12 are followed by four 16-bit fields at 16 to 22, so the
// event uses the first 24 bytes of raw.
RCTL_RemoteEvent rctl_DecodeRemoteEvent(const RemoteEventBytes& raw)
{
    const uint8_t* p = raw.data();
    RCTL_RemoteEvent e;
    e.time = le::get32(p + 0);
    e.unread = le::get32(p + 4);
    e.event = le::get32(p + 8);
    e.action = le::get32(p + 12);
    e.actionChannel = le::get16(p + 16);
    e.actionTriggerId = le::get16(p + 18);
    e.channel = le::get16(p + 20);
    e.triggerId = le::get16(p + 22);
    return e;
}

RemoteEventBytes rctl_EncodeRemoteEvent(const RCTL_RemoteEvent& e)
{
    RemoteEventBytes raw {};
    uint8_t* p = raw.data();
    le::put32(p + 0, e.time);
    le::put32(p + 4, e.unread);
    le::put32(p + 8, e.event);
    le::put32(p + 12, e.action);
    le::put16(p + 16, e.actionChannel);
    le::put16(p + 18, e.actionTriggerId);
    le::put16(p + 20, e.channel);
    le::put16(p + 22, e.triggerId);
    return raw;
}

// Rejects fewer than 2 bytes or more than kMaxRequestData. An audio-post end needs only the kind,
// while a remote event needs its full event bytes; trailing bytes beyond that are ignored.
RctlResult<RCTL_Notify> rctl_ParseNotify(std::span<const uint8_t> data)
{
    using R = RctlResult<RCTL_Notify>;
    if (data.size() < 2)
        return R::fail(RctlError::TooShort);
    if (data.size() > kMaxRequestData)
        return R::fail(RctlError::TooLong);
    RCTL_Notify n;
    n.kind = le::get16(data.data());
    switch (n.kind) {
    case kNotifyAudioPostEnded:
        return R::good(n);
    case kNotifyRemoteEvent:
        if (data.size() < kRemoteEventOffset + kRemoteEventBytes)
            return R::fail(RctlError::TooShort);
        std::copy_n(data.data() + kRemoteEventOffset, kRemoteEventBytes, n.raw.begin());
        n.event = rctl_DecodeRemoteEvent(n.raw);
        return R::good(n);
    default:
        return R::fail(RctlError::UnknownKind);
    }
}

std::vector<uint8_t> rctl_BuildNotify(uint16_t kind, const RCTL_RemoteEvent& ev)
{
    // Only a remote event carries a body. Every other kind is just the 2-byte kind.
    std::vector<uint8_t> out(kind == kNotifyRemoteEvent ? kRemoteEventOffset + kRemoteEventBytes : 2);
    le::put16(out.data(), kind);
    if (kind == kNotifyRemoteEvent) {
        const RemoteEventBytes raw = rctl_EncodeRemoteEvent(ev);
        std::copy(raw.begin(), raw.end(), out.begin() + kRemoteEventOffset);
    }
    return out;
}

// Returns each owner message's exact size, and 0 for a code that is not one of them, which both
// builder and parser reject as UnknownCode.
std::size_t rctl_NotifyMsgBytes(mct::MessageCode code)
{
    switch (code) {
    case mct::RCTL_Msg_State_Connected:
    case mct::RCTL_Msg_State_Disconnected:
    case mct::RCTL_Msg_AudioPost_Fail:
        return kNotifyMsgHeadBytes;
    case mct::RCTL_Msg_State_Transferring:
    case mct::RCTL_Msg_AudioPost_OK:
        return kNotifyMsgHeadBytes + kStreamInfoBytes;
    case mct::RCTL_Msg_RemoteHostEvent:
        return kNotifyMsgHeadBytes + kRemoteEventBytes;
    default:
        return 0;
    }
}

namespace {
// memcpy writes and reads without alignment requirements, in the host's byte order.
template <class T> void putNative(uint8_t* p, T v)
{
    std::memcpy(p, &v, sizeof v);
}
template <class T> T getNative(const uint8_t* p)
{
    T v;
    std::memcpy(&v, p, sizeof v);
    return v;
}
} // namespace

RctlResult<std::vector<uint8_t>> rctl_BuildNotifyMsg(mct::MessageCode code, const NotifyMsg& m)
{
    using R = RctlResult<std::vector<uint8_t>>;
    const std::size_t n = rctl_NotifyMsgBytes(code);
    if (n == 0)
        return R::fail(RctlError::UnknownCode);
    std::vector<uint8_t> out(n);
    putNative(out.data() + 0, m.Result);
    putNative(out.data() + 4, m.UserData);
    putNative(out.data() + 8, m.rctlID);
    // RemoteHostEvent carries event bytes. The other longer codes carry stream info, and the
    // head-only codes carry nothing more.
    if (code == mct::RCTL_Msg_RemoteHostEvent)
        std::copy(m.lastEvent.begin(), m.lastEvent.end(), out.begin() + kNotifyMsgHeadBytes);
    else if (n > kNotifyMsgHeadBytes)
        std::copy(m.streamInfo.begin(), m.streamInfo.end(), out.begin() + kNotifyMsgHeadBytes);
    return R::good(std::move(out));
}

RctlResult<NotifyMsg> rctl_ParseNotifyMsg(mct::MessageCode code, std::span<const uint8_t> payload)
{
    using R = RctlResult<NotifyMsg>;
    const std::size_t n = rctl_NotifyMsgBytes(code);
    if (n == 0)
        return R::fail(RctlError::UnknownCode);
    // The size must match exactly, so both a shorter and a longer payload are rejected.
    if (payload.size() < n)
        return R::fail(RctlError::TooShort);
    if (payload.size() > n)
        return R::fail(RctlError::TooLong);
    NotifyMsg m;
    m.Result = getNative<int32_t>(payload.data() + 0);
    m.UserData = getNative<uint32_t>(payload.data() + 4);
    m.rctlID = getNative<int32_t>(payload.data() + 8);
    const uint8_t* extra = payload.data() + kNotifyMsgHeadBytes;
    if (code == mct::RCTL_Msg_RemoteHostEvent)
        std::copy_n(extra, kRemoteEventBytes, m.lastEvent.begin());
    else if (n > kNotifyMsgHeadBytes)
        std::copy_n(extra, kStreamInfoBytes, m.streamInfo.begin());
    return R::good(m);
}

} // namespace kernel::rctl
