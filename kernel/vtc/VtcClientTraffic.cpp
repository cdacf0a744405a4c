// Traffic of a connected client session: the control connection's reader, requests and
// responses, data messages, the data channel and buffer transfers, option changes.
#include "kernel/vtc/VtcClient.h"

#include "kernel/mct/MessageCodes.h"
#include "kernel/support/KernelLog.h"

#include <cstring>

namespace kernel::vtc {

using namespace kernel::mct;
namespace mem = kernel::memchan;

namespace {
// Actions passed to sendControl and handed back in the SendItem given to onControlWritten, so that
// finishing each write completes the step it belongs to.
enum : uint8_t {
    kActRequestSent = 2,
    kActResponseAck = 3,
    kActDataAck = 4,
    kActOption = 5,
    kActRefusal = 6,
    kActChannelControl = 7,
};
// Low byte of a channel handle. Transfer handles put kTransferMark plus the slot index in the same
// byte (0x10 to 0x12 for the three accepted slots), so sessionOfChannel and answerBuffer can tell
// the two kinds of handle apart.
constexpr uint32_t kChannelMark = 0xC1;
constexpr uint32_t kTransferMark = 0x10;
} // namespace

// Puts the channel generation in the top byte, the session index in the middle and kChannelMark in
// the low byte; gen 3 on session 5 gives 0x030005C1. The generation rises each time the record is
// reused, so a handle from an earlier channel no longer matches in namesChannel.
uint32_t ClientRole::channelHandle(const VTCSession& s) const
{
    return (uint32_t(s.channel.gen) << 24) | (uint32_t(s.index) << 8) | kChannelMark;
}

// Same layout as channelHandle, but the low byte is kTransferMark plus t's position in
// s.transfers: gen 1, session 5, third slot gives 0x01000512. The pointer difference needs t to be
// an element of s.transfers.
uint32_t ClientRole::transferHandle(const VTCSession& s, const VTCTransfer& t) const
{
    return (uint32_t(t.gen) << 24) | (uint32_t(s.index) << 8)
        | (kTransferMark + uint32_t(&t - s.transfers.data()));
}

// The uint16_t cast keeps bits 8 to 23 and drops the generation byte, so this only finds the
// session; namesChannel checks the full handle later under the session lock.
VTCSession* ClientRole::sessionOfChannel(uint32_t handle)
{
    if ((handle & 0xFF) != kChannelMark)
        return nullptr;
    return lookup(uint16_t(handle >> 8));
}

// ---- reading the control connection ----

class ClientReaderHandler : public ControlHandler {
public:
    // A new handler is built for each feedControl call. It keeps the session generation it saw so
    // that onMessage can refuse messages once the session was closed or reused during the same
    // feed.
    ClientReaderHandler(ClientRole& r, VTCSession& s)
        : r_(r)
        , s_(s)
        , gen_(s.gen)
    {
    }

    // Finds the command a response belongs to. It looks first in the pending request table and
    // records the matching slot in matchedPending for onResponse. Otherwise it uses the
    // connection's outstanding command for that sequence or any earlier one, and returns 0 when
    // neither matches.
    uint8_t commandOf(uint16_t seq) override
    {
        for (std::size_t i = 0; i < s_.pending.size(); ++i)
            if (s_.pending[i].inUse && s_.pending[i].seq == seq) {
                s_.matchedPending = uint8_t(i);
                return s_.pending[i].cls;
            }
        // 0xFF marks no match; onResponse treats any value at or above pending.size() as no slot.
        s_.matchedPending = 0xFF;
        const VTCConnection& c = s_.ctrl;
        if (c.outstandingCmd != 0 && (seq == c.outstandingSeq || seq < c.outstandingSeq))
            return c.outstandingCmd;
        return 0;
    }

    // Refuses a request response, data message or buffer announcement while its record table is
    // full. Records are freed in onControlWritten and returnTransfer, which call
    // continueControlRead to resume a paused feed.
    bool admit(const Header& h, uint8_t command) override
    {
        if (h.type == kTypeResponse && (command == kCmdRequest || command == kCmdRequest51))
            return freeResponse() != nullptr;
        if (h.type == kTypeData)
            return freeData() != nullptr;
        if (h.type == kTypeBufferAnnounce)
            return freeTransfer() != nullptr;
        return true;
    }

    // Gives the destination for buffer data by client transfer id, only for transfers answered
    // with a buffer and not refused. The span covers the size from the announcement.
    std::optional<std::span<uint8_t>> bufferFor(uint16_t id) override
    {
        for (auto& t : s_.transfers)
            if (t.inUse && t.answered && !t.refused && t.clientTransferId == id && t.buffer)
                return std::span<uint8_t>(t.buffer, t.size);
        return std::nullopt;
    }

    bool onMessage(const ControlMessage& m) override
    {
        // A message arriving after the session was freed, or reused under a new generation, is
        // refused.
        if (s_.gen != gen_ || s_.state == kFree)
            return false;
        switch (m.header.type) {
        case kTypeResponse:
            return onResponse(m);
        case kTypeRequestAck:
            // With acknowledgements on, the request slot frees here. Without them,
            // onControlWritten frees it as soon as the request is written.
            if (s_.requestInUse && s_.requestSeq == m.header.value && s_.ctrl.ack)
                s_.requestInUse = false;
            return true;
        case kTypeData:
            return onData(m);
        case kTypeChannelReply:
            onChannelReply(m.header.code, m.header.value);
            return true;
        case kTypeChannelClose:
            onChannelClose(m.field);
            return true;
        case kTypeBufferAnnounce:
            return onAnnounce(m);
        case kTypeBufferData:
            return onBufferData(m);
        default:
            return false;
        }
    }

private:
    // Each finder returns the first free record or nullptr. admit and the handlers both use them,
    // so a message admitted by admit finds a record here.
    ResponseRecord* freeResponse()
    {
        for (auto& r : s_.responses)
            if (!r.inUse)
                return &r;
        return nullptr;
    }
    DataRecord* freeData()
    {
        for (auto& d : s_.dataRecords)
            if (!d.inUse)
                return &d;
        return nullptr;
    }
    VTCTransfer* freeTransfer()
    {
        for (auto& t : s_.transfers)
            if (!t.inUse)
                return &t;
        return nullptr;
    }

    bool onResponse(const ControlMessage& m)
    {
        switch (m.command) {
        case kCmdKeepAlive:
            r_.restartKeepAlive(s_);
            return true;
        case kCmdLogout:
            // The session is closed here. feedControl then sees the generation change and stops
            // using the session.
            r_.closeWithNotice(s_, VTC_Msg_Disconnect_Result, m.header.code);
            return false;
        case kCmdRequest:
        case kCmdRequest51: {
            ResponseRecord* rec = freeResponse();
            // matchedPending was set by commandOf for this same message. A full response table or
            // no pending slot drops the response.
            if (!rec || s_.matchedPending >= s_.pending.size())
                return false;
            PendingResponse& p = s_.pending[s_.matchedPending];
            rec->inUse = true;
            rec->cls = p.cls;
            rec->seq = m.header.value;
            rec->notice = {};
            rec->notice.requesterHandle = s_.requesterHandle;
            rec->notice.requestHandle = p.requestHandle;
            rec->notice.cookie = p.cookie;
            rec->notice.length = uint16_t(m.body.size());
            if (!m.body.empty())
                std::memcpy(rec->notice.data, m.body.data(), m.body.size());
            // Clearing the pending slot lets sendRequest reuse it at once.
            p = {};
            s_.matchedPending = 0xFF;
            const uint16_t code = rec->cls == kCmdRequest51 ? VTC_Msg_Response51 : VTC_Msg_Response;
            // inUse is passed by reference so deliver can free the record itself. The slot index
            // travels with kActResponseAck so onControlWritten frees this record once the
            // acknowledgement is written.
            deliver(rec->inUse, code, &rec->notice, sizeof rec->notice, kTypeResponseAck, rec->seq,
                kActResponseAck, uint32_t(rec - s_.responses.data()));
            return true;
        }
        default: // a late login reply: nothing to do
            return true;
        }
    }

    // Same pattern as responses but with no pending match: each data message holds a record until
    // its acknowledgement is written, or until delivery fails.
    bool onData(const ControlMessage& m)
    {
        DataRecord* rec = freeData();
        if (!rec)
            return false;
        rec->inUse = true;
        rec->seq = m.header.value;
        rec->notice = {};
        rec->notice.requesterHandle = s_.requesterHandle;
        rec->notice.length = uint16_t(m.body.size());
        if (!m.body.empty())
            std::memcpy(rec->notice.data, m.body.data(), m.body.size());
        deliver(rec->inUse, VTC_Msg_Data, &rec->notice, sizeof rec->notice, kTypeDataAck, rec->seq,
            kActDataAck, uint32_t(rec - s_.dataRecords.data()));
        return true;
    }

    // Hands a notice on; acknowledges it when asked to and returns the record once the
    // acknowledgement is written. A notice that cannot be queued is dropped and counted,
    // and its record returns at once, so the reading never stalls on it.
    void deliver(bool& inUse, uint16_t code, const void* payload, std::size_t n, uint8_t ackType,
        uint16_t seq, uint8_t action, uint32_t slot)
    {
        if (!detail::notify(s_.requesterModule, code, payload, n)) {
            ++s_.noticesDropped;
            KLOG(0, 1)
            ("vtc: session %u: notice 0x%04x dropped (queue full)", unsigned(s_.index), unsigned(code));
            inUse = false;
            return;
        }
        // With acknowledgements on, the record stays busy until the ack write completes; otherwise
        // it frees at once.
        if (s_.ctrl.ack)
            r_.sendControl(s_, makeHeaderOnly(ackType, 0, seq), action, slot);
        else
            inUse = false;
    }

    // Only the reply to the control now pending, with the same sequence, is acted on; others are
    // ignored. pendingControl is cleared before acting, so a finishChannel reached through
    // releaseAtOnce sees no pending control and sends no Superseded notice.
    void onChannelReply(uint8_t result, uint16_t seq)
    {
        VTCChannel& ch = s_.channel;
        if (!ch.inUse || ch.pendingControl < 0 || ch.pendingSeq != seq)
            return;
        const int pending = ch.pendingControl;
        ch.pendingControl = -1;
        switch (pending) {
        case kCtlOpen:
            if (ch.state != kChOpening)
                return;
            if (result == 0) {
                ch.state = kChOpen;
                VTCOpenChannelResult p { 0, ch.requesterHandle, r_.channelHandle(s_) };
                detail::notify(s_.requesterModule, VTC_Msg_OpenChannel_Result, p);
            } else {
                // The requester may open again as soon as it reads the refusal: the
                // record is returned before the answer goes out.
                VTCOpenChannelResult p { vtc_code::kChannelRefused, ch.requesterHandle, 0 };
                // Reason 8 is neither 1 nor 2, so finishChannel sends no CloseChannel result and a
                // later close reply does nothing.
                ch.closeReason = 8;
                ch.state = kChClosing;
                releaseAtOnce(ch);
                detail::notify(s_.requesterModule, VTC_Msg_OpenChannel_Result, p);
            }
            return;
        case kCtlStart:
            if (ch.state == kChStarting) {
                ch.state = kChStarted;
                r_.notice(s_, VTC_Msg_StartChannel_Result, result, ch.requesterHandle);
            } else if (ch.state == kChClosing) {
                r_.notice(s_, VTC_Msg_StartChannel_Result,
                    result == 0 ? vtc_code::kChannelClosing : vtc_code::kChannelRefused, ch.requesterHandle);
            }
            return;
        case kCtlStop:
            if (ch.state == kChStopping) {
                // If the memory channel accepted the stop, the state waits in kChStopping until
                // onChannelEvent gets kChannelStopped and answers then.
                if (!ch.mem || mem::VTCMem_StopChannel(ch.mem) != 0) {
                    // The memory channel will not report a stop: finish it here.
                    ch.state = kChOpen;
                    r_.notice(s_, VTC_Msg_StopChannel_Result, result, ch.requesterHandle);
                }
            } else if (ch.state == kChClosing) {
                r_.notice(s_, VTC_Msg_StopChannel_Result,
                    result == 0 ? vtc_code::kChannelClosing : vtc_code::kChannelRefused, ch.requesterHandle);
            }
            return;
        case kCtlClose:
            if (ch.state != kChClosing)
                return;
            // Reason 1 is a close asked for by the requester: the memory channel is closed only
            // after the recorder confirms. Reason 2 is a memory channel error: the record finishes
            // once both the reply and the memory close are in, whichever comes last.
            if (ch.closeReason == 1) {
                requestMemClose(ch);
            } else if (ch.closeReason == 2) {
                ch.closeReplied = true;
                if (ch.memClosed)
                    r_.finishChannel(s_);
            }
            return;
        default:
            return;
        }
    }

    // The recorder closed the channel. While stopping, the close waits for the stop event
    // (closeAfterStop). While closing, only flag 4 is added. In any other state the record is
    // released now and the requester gets an error.
    void onChannelClose(uint16_t id)
    {
        VTCChannel& ch = s_.channel;
        if (!ch.inUse || ch.recorderChannel != id || ch.state == kChFree)
            return;
        if (ch.state == kChStopping) {
            ch.closeAfterStop = true;
            ch.closeReason = 4;
        } else if (ch.state == kChClosing) {
            ch.closeFlags |= 4;
        } else {
            // Copied first because releaseAtOnce may call finishChannel, which resets ch.
            const uint32_t handle = ch.requesterHandle;
            ch.state = kChClosing;
            ch.closeReason = 4;
            ch.closeFlags |= 4;
            releaseAtOnce(ch);
            r_.notice(s_, VTC_Msg_Error, vtc_code::kChannelRefused, handle);
        }
    }

    // With no live memory channel the closed event is raised directly, so both paths end in
    // onChannelEvent's kChannelClosed handling under the same generation check.
    void requestMemClose(VTCChannel& ch)
    {
        ch.memCloseRequested = true;
        if (ch.mem && !ch.memClosed)
            mem::VTCMem_CloseChannel(ch.mem); // reports closed once its record is free
        else
            r_.onChannelEvent(s_, ch.gen, mem::kChannelClosed);
    }

    // For a channel the recorder no longer holds: once its memory channel is closed the
    // record is returned without waiting for a control still being written (that write's
    // completion names the old generation and is ignored).
    void releaseAtOnce(VTCChannel& ch)
    {
        requestMemClose(ch);
        // memClosed is already true only when the closed event ran inside requestMemClose.
        // Otherwise the record finishes later in onChannelEvent or onControlWritten.
        if (ch.inUse && ch.state == kChClosing && ch.memClosed)
            r_.finishChannel(s_);
    }

    // Takes a free transfer and stores the recorder's transfer id and size. answered stays false
    // until answerBuffer, which accepts only unanswered transfers. clientTransferId is kept from
    // returnTransfer.
    bool onAnnounce(const ControlMessage& m)
    {
        VTCTransfer* t = freeTransfer();
        if (!t)
            return false;
        t->inUse = true;
        t->answered = false;
        t->transferId = m.header.value;
        t->size = m.size;
        VTCBufferAnnounceNotice p {};
        p.requesterHandle = s_.requesterHandle;
        p.tag = m.field;
        p.size = m.size;
        p.transferHandle = r_.transferHandle(s_, *t);
        // Refusal uses kActRefusal, so returnTransfer frees the record once the refusal is
        // written.
        if (!detail::notify(s_.requesterModule, VTC_Msg_BufferAnnounce, p)) {
            // Nobody will answer it: refuse it so the recorder does not wait.
            t->answered = true;
            t->refused = true;
            r_.sendControl(s_, makeWithField(kTypeBufferAnswer, 1, t->transferId, 0), kActRefusal,
                uint32_t(t - s_.transfers.data()));
        }
        return true;
    }

    // Matches the transfer by client id as bufferFor does, reports done to the requester with the
    // cookie from answerBuffer, and returns the record. Data for an unknown id is refused.
    bool onBufferData(const ControlMessage& m)
    {
        for (auto& t : s_.transfers)
            if (t.inUse && t.answered && !t.refused && t.clientTransferId == m.field) {
                VTCCodeHandle p { 0, t.cookie };
                detail::notify(s_.requesterModule, VTC_Msg_BufferDone, p);
                r_.returnTransfer(s_, t);
                return true;
            }
        return false;
    }

    // The references are used only for one feed call. feedControl builds the handler on the stack
    // under the session lock.
    ClientRole& r_;
    VTCSession& s_;
    uint32_t gen_;
};

// Only one read is armed at a time, and none while paused or without a socket. The connection
// generation is captured so a completion for a replaced connection does nothing.
void ClientRole::armControlRead(VTCSession& s)
{
    VTCConnection& c = s.ctrl;
    if (c.readArmed || c.readPaused || !c.socket)
        return;
    c.readArmed = true;
    const uint32_t gen = c.gen;
    c.socket->async_read_some(
        asio::buffer(c.rx.data(), c.rx.size()), [this, &s, gen](const asio::error_code& ec, std::size_t n) {
            // The completion takes the session lock, so feedControl, the handler and onControlLost
            // all run under it.
            std::lock_guard lock(s.lock);
            VTCConnection& c = s.ctrl;
            if (c.gen != gen)
                return;
            c.readArmed = false;
            if (ec || n == 0) {
                onControlLost(s);
                return;
            }
            // Each read refills rx from its start. rxPos tracks what the reader consumed, so a
            // paused feed can resume at the unread rest.
            c.rxPos = 0;
            c.rxEnd = n;
            feedControl(s);
        });
}

void ClientRole::feedControl(VTCSession& s)
{
    VTCConnection& c = s.ctrl;
    const uint32_t gen = s.gen;
    ClientReaderHandler handler(*this, s);
    const ReadResult r
        = c.reader.feed(std::span<const uint8_t>(c.rx.data() + c.rxPos, c.rxEnd - c.rxPos), handler);
    // The handler may have closed the session (a logout response), making c and the counts stale.
    if (s.gen != gen)
        return; // the session closed while reading (logout answered)
    c.rxPos += r.consumed;
    switch (r.status) {
    case ReadStatus::Fault:
        onMessageFault(s, c.reader.faultText());
        return;
    // The unread bytes stay in rx from rxPos. armControlRead returns while readPaused is set, so
    // nothing overwrites them until continueControlRead feeds again.
    case ReadStatus::Paused:
        c.readPaused = true;
        return;
    // Arms the next read, which overwrites rx from its start.
    case ReadStatus::NeedMore:
        armControlRead(s);
        return;
    }
}

// Called whenever a record frees. It does nothing unless a feed was paused, so calling it often
// costs nothing.
void ClientRole::continueControlRead(VTCSession& s)
{
    if (!s.ctrl.readPaused || s.state == kFree)
        return;
    s.ctrl.readPaused = false;
    feedControl(s);
}

void ClientRole::onMessageFault(VTCSession& s, const char* why)
{
    // Reading cannot go on past a message it cannot frame: end the session now and say
    // so, rather than wait for the keep-alive count to run out.
    KLOG(0, 1)("vtc: session %u: control connection unreadable: %s", unsigned(s.index), why);
    onControlLost(s);
}

void ClientRole::onControlWritten(VTCSession& s, const detail::SendItem& item)
{
    switch (item.action) {
    case kActRequestSent:
        if (!s.ctrl.ack)
            s.requestInUse = false;
        return;
    case kActResponseAck:
        if (item.arg < s.responses.size())
            s.responses[item.arg].inUse = false;
        continueControlRead(s);
        return;
    case kActDataAck:
        if (item.arg < s.dataRecords.size())
            s.dataRecords[item.arg].inUse = false;
        continueControlRead(s);
        return;
    case kActOption: {
        // The option takes effect only when its message has been written. The stored value, an
        // open memory channel and the requester (result 0) are all updated here.
        s.transferOption = s.optionValue;
        s.optionPending = false;
        if (s.channel.inUse && s.channel.mem && !s.channel.memClosed)
            mem::VTCMem_SetChannelOption(s.channel.mem, s.transferOption);
        VTCSetOptionResult p { s.requesterHandle, s.transferOption, 0, 0 };
        detail::notify(s.optionRequester, VTC_Msg_SetOption_Result, p);
        return;
    }
    case kActRefusal:
        if (item.arg < s.transfers.size())
            returnTransfer(s, s.transfers[item.arg]);
        return;
    case kActChannelControl: {
        VTCChannel& ch = s.channel;
        // item.arg carries the generation the control was sent under. Completions for an earlier
        // channel record do not match and are ignored, which lets releaseAtOnce free the record
        // while a write is still out.
        if (ch.inUse && ch.gen == uint8_t(item.arg) && ch.controlSends > 0) {
            --ch.controlSends;
            // The memory channel closed while this control was being written.
            if (ch.controlSends == 0 && ch.state == kChClosing && ch.memClosed && ch.memCloseRequested)
                finishChannel(s);
        }
        return;
    }
    default:
        return;
    }
}

// Keeps clientTransferId and raises gen, so a handle given out for the old use no longer matches;
// gen 255 wraps to 0. It resumes a paused feed because admit may be waiting for a free transfer.
void ClientRole::returnTransfer(VTCSession& s, VTCTransfer& t)
{
    const uint16_t id = t.clientTransferId;
    const uint8_t gen = t.gen;
    t = {};
    t.clientTransferId = id;
    t.gen = uint8_t(gen + 1);
    continueControlRead(s);
}

// ---- requests ----

void ClientRole::sendRequest(const VTCRequestRecord& r, uint8_t cls, uint16_t from)
{
    // Every failure is answered to the sender from, since the session may not exist.
    VTCSession* sp = lookup(r.session);
    if (!sp) {
        VTCCodeHandle p { vtc_code::kNoSuchSession, r.requestHandle };
        detail::notify(from, VTC_Msg_Error, p);
        return;
    }
    VTCSession& s = *sp;
    std::lock_guard lock(s.lock);
    if (s.state != kConnected) {
        VTCCodeHandle p { vtc_code::kNotConnected, r.requestHandle };
        detail::notify(from, VTC_Msg_Error, p);
        return;
    }
    PendingResponse* slot = nullptr;
    for (auto& p : s.pending)
        if (!p.inUse) {
            slot = &p;
            break;
        }
    // A request already in flight, or a plain request with no pending slot, gives kRequestBusy.
    // kNoResponseSlot51 is used only for a kCmdRequest51 request that finds no slot while no
    // request is in flight.
    if (s.requestInUse || !slot) {
        const int32_t code
            = s.requestInUse || cls == kCmdRequest ? vtc_code::kRequestBusy : vtc_code::kNoResponseSlot51;
        VTCCodeHandle p { code, r.requestHandle };
        detail::notify(from, VTC_Msg_Error, p);
        return;
    }
    const uint16_t seq = s.ctrl.nextSeq();
    *slot = { true, r.requestHandle, seq, cls, r.cookie };
    s.requestInUse = true;
    s.requestSeq = seq;
    // The body is clipped to kMaxBody bytes.
    const std::size_t n = std::min<std::size_t>(r.length, kMaxBody);
    sendControl(
        s, makeWithBody(kTypeRequest, cls, seq, std::span<const uint8_t>(r.data, n)), kActRequestSent);
}

// ---- data channel ----

void ClientRole::openChannel(const VTCOpenChannelRecord& r, uint16_t from)
{
    auto reply = [&](int32_t code) {
        VTCOpenChannelResult p { code, r.requesterChannelHandle, 0 };
        detail::notify(from, VTC_Msg_OpenChannel_Result, p);
    };
    VTCSession* sp = lookup(r.session);
    if (!sp)
        return reply(vtc_code::kChannelNoSession);
    VTCSession& s = *sp;
    std::lock_guard lock(s.lock);
    if (s.state != kConnected)
        return reply(vtc_code::kChannelNotConnected);
    VTCChannel& ch = s.channel;
    // One channel per session; a second open is refused until the record is finished.
    if (ch.inUse)
        return reply(vtc_code::kNoRecord);
    // The generation survives the reset and is captured by the event callback, so events from a
    // later use of the record fail onChannelEvent's check.
    const uint8_t gen = ch.gen;
    ch = {};
    ch.gen = gen;
    ch.inUse = true;
    ch.recorderChannel = r.recorderChannel;
    ch.requesterHandle = r.requesterChannelHandle;
    VTCSession* self = &s;
    const kernel::base::Status st = s.mem
        ? mem::VTCMem_OpenChannel(
            s.mem, r.kind, r.cacheOrStreamId, uint8_t(r.side), r.recorderChannel,
            [this, self, gen](int32_t ev) { onChannelEvent(*self, gen, ev); }, ch.mem)
        : kernel::base::kStatusInvalidOp;
    if (st != 0) {
        ch = {};
        // On failure the generation is raised, so a callback from the failed open would not match.
        ch.gen = uint8_t(gen + 1);
        return reply(vtc_code::kMemChannelFailed);
    }
    // A new memory channel gets the session's current transfer option.
    mem::VTCMem_SetChannelOption(ch.mem, s.transferOption);
    ch.state = kChOpening;
    ch.pendingControl = kCtlOpen;
    ch.pendingSeq = s.ctrl.nextSeq();
    // controlSends counts control writes in flight; onControlWritten lowers it.
    ++ch.controlSends;
    sendControl(s, makeWithField(kTypeChannelControl, kCtlOpen, ch.pendingSeq, ch.recorderChannel),
        kActChannelControl, gen);
}

namespace {
// The whole handle, generation included, must match, so a handle from a finished channel is
// rejected.
bool namesChannel(const VTCSession& s, uint32_t handle, const ClientRole& r)
{
    return s.channel.inUse && s.channel.state != kChFree && r.channelHandle(s) == handle;
}
} // namespace

void ClientRole::startChannel(uint32_t handle, uint16_t from)
{
    changeChannel(handle, from, kCtlStart);
}

void ClientRole::stopChannel(uint32_t handle, uint16_t from)
{
    changeChannel(handle, from, kCtlStop);
}

// Start and stop differ only in the state they leave, the state they need and the answer.
void ClientRole::changeChannel(uint32_t handle, uint16_t from, uint8_t control)
{
    // Start needs kChOpen and stop needs kChStarted. The memory channel is started before the
    // control goes out, but stopped only after the recorder replies (onChannelReply).
    const bool starting = control == kCtlStart;
    VTCSession* sp = sessionOfChannel(handle);
    auto reply = [&](int32_t code, uint32_t h) {
        VTCCodeHandle p { code, h };
        detail::notify(from, starting ? VTC_Msg_StartChannel_Result : VTC_Msg_StopChannel_Result, p);
    };
    if (!sp)
        return reply(vtc_code::kNoOpenChannel, handle);
    VTCSession& s = *sp;
    std::lock_guard lock(s.lock);
    if (!namesChannel(s, handle, *this))
        return reply(vtc_code::kNoOpenChannel, handle);
    VTCChannel& ch = s.channel;
    if (s.state != kConnected)
        return reply(vtc_code::kChannelNotConnected, ch.requesterHandle);
    if (ch.state != (starting ? kChOpen : kChStarted))
        return reply(vtc_code::kWrongChannelState, ch.requesterHandle);
    if (starting && ch.mem && mem::VTCMem_StartChannel(ch.mem) != 0)
        return reply(vtc_code::kMemChannelFailed, ch.requesterHandle);
    ch.state = starting ? kChStarting : kChStopping;
    ch.pendingControl = control;
    ch.pendingSeq = s.ctrl.nextSeq();
    ++ch.controlSends;
    sendControl(s, makeWithField(kTypeChannelControl, control, ch.pendingSeq, ch.recorderChannel),
        kActChannelControl, ch.gen);
}

void ClientRole::closeChannel(uint32_t handle, uint16_t from)
{
    // Handle 0 is answered as no open channel without a lookup.
    VTCSession* sp = handle ? sessionOfChannel(handle) : nullptr;
    auto reply = [&](int32_t code, uint32_t h) {
        VTCCodeHandle p { code, h };
        detail::notify(from, VTC_Msg_CloseChannel_Result, p);
    };
    if (!sp)
        return reply(vtc_code::kNoOpenChannel, handle);
    VTCSession& s = *sp;
    std::lock_guard lock(s.lock);
    if (!namesChannel(s, handle, *this))
        return reply(vtc_code::kNoOpenChannel, handle);
    VTCChannel& ch = s.channel;
    if (s.state != kConnected)
        return reply(vtc_code::kChannelNotConnected, ch.requesterHandle);
    switch (ch.state) {
    case kChOpen:
    case kChStarting:
    case kChStarted:
    case kChStopping:
        // Reason 1 means the recorder's reply closes the memory channel, and finishChannel then
        // answers with lastError.
        ch.closeReason = 1;
        ch.closeFlags |= 1;
        ch.state = kChClosing;
        sendCloseControl(s, ch);
        return;
    case kChClosing:
        // While already closing, a close the requester asked for before (flag 1) gives
        // kWrongChannelState; a close for another reason is reported as no open channel.
        return reply((ch.closeFlags & 1) ? vtc_code::kWrongChannelState : vtc_code::kNoOpenChannel,
            ch.requesterHandle);
    default:
        return reply(vtc_code::kWrongChannelState, ch.requesterHandle);
    }
}

void ClientRole::sendCloseControl(VTCSession& s, VTCChannel& ch)
{
    // A pending start or stop is answered as superseded, because the close replaces pendingControl
    // and its reply would no longer match.
    if (ch.pendingControl == kCtlStart)
        notice(s, VTC_Msg_StartChannel_Result, vtc_code::kSuperseded, ch.requesterHandle);
    else if (ch.pendingControl == kCtlStop)
        notice(s, VTC_Msg_StopChannel_Result, vtc_code::kSuperseded, ch.requesterHandle);
    ch.pendingControl = kCtlClose;
    ch.pendingSeq = s.ctrl.nextSeq();
    ++ch.controlSends;
    sendControl(s, makeWithField(kTypeChannelControl, kCtlClose, ch.pendingSeq, ch.recorderChannel),
        kActChannelControl, ch.gen);
}

void ClientRole::finishChannel(VTCSession& s)
{
    VTCChannel& ch = s.channel;
    if (!ch.inUse)
        return;
    // The record is free before any answer goes out.
    const VTCChannel done = ch;
    ch = {};
    ch.gen = uint8_t(done.gen + 1);
    if (done.pendingControl == kCtlStart)
        notice(s, VTC_Msg_StartChannel_Result, vtc_code::kSuperseded, done.requesterHandle);
    else if (done.pendingControl == kCtlStop)
        notice(s, VTC_Msg_StopChannel_Result, vtc_code::kSuperseded, done.requesterHandle);
    // Only a close asked for by the requester (reason 1) gets a CloseChannel result.
    if (done.closeReason == 1)
        notice(s, VTC_Msg_CloseChannel_Result, done.lastError, done.requesterHandle);
}

void ClientRole::onChannelEvent(VTCSession& s, uint8_t gen, int32_t event)
{
    // The callback comes from the memory channel, so the lock is taken here.
    std::lock_guard lock(s.lock);
    VTCChannel& ch = s.channel;
    if (!ch.inUse || ch.gen != gen)
        return;
    if (event == mem::kChannelStopped) {
        if (ch.state != kChStopping)
            return;
        ch.state = kChOpen;
        notice(s, VTC_Msg_StopChannel_Result, ch.lastError, ch.requesterHandle);
        // closeAfterStop was set by onChannelClose during the stop. The memory channel is closed
        // now, and the record finishes on its closed event.
        if (ch.closeAfterStop) {
            ch.state = kChClosing;
            ch.memCloseRequested = true;
            if (ch.mem)
                mem::VTCMem_CloseChannel(ch.mem);
        }
        return;
    }
    if (event == mem::kChannelClosed) {
        ch.memClosed = true;
        ch.mem = nullptr; // the memory channel gave its record back
        if (ch.state != kChClosing)
            return;
        // Finishes when the close was requested and no control write is in flight; otherwise
        // onControlWritten finishes it after the last write. An error close (reason 2) finishes
        // here once the recorder has replied.
        if (ch.memCloseRequested && ch.controlSends == 0)
            finishChannel(s);
        else if (ch.closeReason == 2 && ch.closeReplied)
            finishChannel(s);
        return;
    }
    // A negative event is a memory channel error. It is kept as lastError, which a later stop or
    // close result reports.
    if (event < 0) {
        ch.lastError = event;
        // Covers the states ordered from kChOpen to kChStopping. The channel closes with reason 2
        // and the requester gets a Superseded error.
        if (ch.state >= kChOpen && ch.state <= kChStopping) {
            notice(s, VTC_Msg_Error, vtc_code::kSuperseded, ch.requesterHandle);
            ch.closeFlags |= 2;
            ch.closeReason = 2;
            ch.state = kChClosing;
            sendCloseControl(s, ch);
        } else if (ch.state == kChClosing) {
            ch.closeFlags |= 2;
        }
    }
}

// ---- buffer transfers and options ----

void ClientRole::answerBuffer(const VTCBufferAnswerRecord& r, uint16_t from)
{
    const uint32_t h = r.transferHandle;
    // The low byte gives the slot: 0x01000512 gives slot 2 on session 5. A low byte below
    // kTransferMark fails the first test, so the wrapped unsigned slot is never used; only slots 0
    // to 2 are accepted.
    const uint32_t slot = (h & 0xFF) - kTransferMark;
    VTCSession* sp = (h & 0xFF) >= kTransferMark && slot < 3 ? lookup(uint16_t(h >> 8)) : nullptr;
    auto fail = [&] {
        VTCCodeHandle p { -1, r.cookie };
        detail::notify(from, VTC_Msg_BufferDone, p);
    };
    if (!sp)
        return fail();
    VTCSession& s = *sp;
    std::lock_guard lock(s.lock);
    VTCTransfer& t = s.transfers[slot];
    // The whole handle is compared again under the lock, so an answer to a returned or reused
    // transfer fails.
    if (!t.inUse || t.answered || transferHandle(s, t) != h || s.state != kConnected)
        return fail();
    t.cookie = r.cookie;
    // A zero buffer address counts as a refusal.
    t.refused = r.refuse != 0 || r.bufferAddress == 0;
    t.answered = true;
    if (t.refused) {
        sendControl(s, makeWithField(kTypeBufferAnswer, 1, t.transferId, 0), kActRefusal, slot);
        return;
    }
    // bufferFor later gives this address and t.size to the reader as the destination.
    t.buffer = reinterpret_cast<uint8_t*>(static_cast<uintptr_t>(r.bufferAddress));
    // Sent with no action, so finishing the write does nothing; the transfer stays in use until
    // onBufferData.
    sendControl(s, makeWithField(kTypeBufferAnswer, 0, t.transferId, t.clientTransferId));
}

void ClientRole::setOption(uint16_t index, uint8_t value, uint16_t from)
{
    auto reply = [&](uint32_t handle, uint8_t v, uint8_t result) {
        VTCSetOptionResult p { handle, v, result, 0 };
        detail::notify(from, VTC_Msg_SetOption_Result, p);
    };
    VTCSession* sp = lookup(index);
    if (!sp)
        return reply(index, 0, vtc_code::kOptionNoSession);
    VTCSession& s = *sp;
    std::lock_guard lock(s.lock);
    if (s.state != kConnected)
        return reply(s.requesterHandle, 0, vtc_code::kOptionNotConnected);
    if (!s.extendedLogin)
        return reply(s.requesterHandle, 1, 1);
    if (value == s.transferOption)
        return reply(s.requesterHandle, s.transferOption, 2);
    // Only one change may be in flight. The value is applied in onControlWritten once the message
    // is written, not here.
    if (s.optionPending)
        return reply(s.requesterHandle, s.transferOption, vtc_code::kOptionPending);
    s.optionValue = value;
    s.optionRequester = from;
    s.optionPending = true;
    sendControl(s, makeSetParam(s.ctrl.nextSeq(), value), kActOption);
}

} // namespace kernel::vtc
