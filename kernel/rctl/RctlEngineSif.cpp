// Single I-frame retrieval over a link's session, without changing the link's state.
// The link's one single I-frame slot goes back to its free list once both the command's
// answer and the end of the transfer have come, when the recorder refuses, or when the
// request stalls before its buffer reached the channel (the time-out).
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlChannel.h"
#include "kernel/rctl/RctlEngine.h"
#include "kernel/support/KernelLog.h"
#include "kernel/vtc/VtcMessages.h"

#include <cstring>

namespace kernel::rctl {

using namespace kernel::mct;
using kernel::support::KLOG_DEBUG;
using kernel::support::KLOG_ERROR;

namespace {
// Progress of a single I-frame request in its slot: the command has been sent, the recorder has
// announced a block, or the requester's buffer has been handed to the channel.
enum : uint8_t { kSifRequested = 0, kSifAnnounced = 1, kSifBufferGiven = 2 };

// Scans the link's slots in astFree for the first one that is also on SIFActivelist, and returns
// null when there is none. The request handler refuses a new request whenever this finds a slot,
// which keeps one request per link.
rctl_HandleVTCMsg* firstSif(RCTLConn& c)
{
    for (rctl_HandleVTCMsg& s : c.astFree)
        if (c.SIFActivelist.contains(s))
            return &s;
    return nullptr;
}

// Copies the payload into the record only when the sizes match exactly. A shorter or longer
// payload is rejected rather than partly read.
template <class Record> bool readExact(std::span<const uint8_t> payload, Record& r)
{
    if (payload.size() != sizeof r)
        return false;
    std::memcpy(&r, payload.data(), sizeof r);
    return true;
}
} // namespace

// Answers a requester with result -1. The callers that have not taken a slot pass 0 as linkRef.
void RctlEngine::sifRefuse(uint16_t module, uint32_t userData, uint32_t linkRef)
{
    RCTL_SIFResponse a;
    a.result = -1;
    a.userData = userData;
    a.linkRef = linkRef;
    if (!sendRecord(MCTL_GetSingleIFrame_Response_Msg, module, a))
        KLOG(0, KLOG_ERROR)("RCTL_ERR single I-frame answer to %d not sent", module);
}

// Tells the requester whatever it still waits for, then returns the slot. Before any announcement
// it gets a refused response. After one, it gets a failed buffer response, and an announced
// transfer is first refused to the recorder if the link is still at least CONNECTED. If the end
// has already arrived, nothing more is sent.
void RctlEngine::sifFail(RCTLConn& c, rctl_HandleVTCMsg& slot)
{
    if (slot.endArrived) {
        // The requester has its answer already; only the command's answer is missing.
    } else if (slot.sifPhase == kSifRequested) {
        sifRefuse(slot.sifModule, slot.sifUserData, RctlConnTable::linkHandle(c));
    } else {
        if (slot.sifPhase == kSifAnnounced && c.state >= RCTL_STATE_CONNECTED) {
            // Release the recorder's transfer nobody will take.
            kernel::vtc::VTCBufferAnswerRecord a {};
            a.refuse = 1;
            a.transferHandle = slot.sifTransfer;
            sendRecord(VTC_Msg_BufferAnswer, cfg_.vtcModule, a);
        }
        RCTL_SIFBufferResponse a;
        a.result = -1;
        a.userData = slot.sifUserData;
        sendRecord(MCTL_GetSingleIFrame_Buffer_Response_Msg, slot.sifModule, a);
    }
    t_.rctl_RetVTCMsg(slot);
}

// Fails the active request once rctl_TimedOut reports that cfg_.sifTimeoutMs has passed since
// sifStart.
void RctlEngine::sifTimeouts(RCTLConn& c, int64_t now)
{
    rctl_HandleVTCMsg* slot = firstSif(c);
    if (!slot || !rctl_TimedOut(slot->sifStart, now, cfg_.sifTimeoutMs))
        return;
    // A buffer the channel holds is released only by the channel (its end or the loss of
    // the session), never by the clock: the requester must keep it until then.
    if (slot->sifPhase == kSifBufferGiven && !slot->endArrived)
        return;
    KLOG(0, KLOG_ERROR)("RCTL_ERR single I-frame time-out rctlID=%d phase=%d", c.rctlID, slot->sifPhase);
    sifFail(c, *slot);
}

void RctlEngine::rctl_GetSingleIFrameRequest(uint16_t source, std::span<const uint8_t> payload)
{
    RCTL_SIFRequest q;
    if (!readExact(payload, q)) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_GetSingleIFrameRequest ju16ParamSize=%zu", payload.size());
        return;
    }
    RCTLConn* c = t_.connOf(q.HostID);
    if (!c) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_GetSingleIFrameRequest error HostID=%d", q.HostID);
        return sifRefuse(source, q.userData, 0);
    }
    // The camera must lie between 1 and t_.size(), and the link must be at least CONNECTED.
    if (c->state < RCTL_STATE_CONNECTED || q.camera == 0 || q.camera > t_.size()) {
        KLOG(0, KLOG_ERROR)
        ("RCTL_ERR rctl_GetSingleIFrameRequest error rtclID=%d HostID=%d Connstate=%x", c->rctlID, q.HostID,
            c->state);
        return sifRefuse(source, q.userData, 0);
    }
    if (firstSif(*c)) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_GetSingleIFrameRequest error SIF processing rtclID=%d", c->rctlID);
        return sifRefuse(source, q.userData, 0);
    }
    rctl_HandleVTCMsg* slot = t_.rctl_GetSIFVTCMsg(*c);
    if (!slot) {
        KLOG(0, KLOG_ERROR)
        ("RCTL_ERR rctl_GetSingleIFrameRequest error no free Handle VTC msg rtclID=%d", c->rctlID);
        return sifRefuse(source, q.userData, 0);
    }
    CommandArgs args;
    args.CamID = q.camera;
    args.timeA = q.timeA;
    args.timeB = q.timeB;
    const auto cmd = rctl_MakeCommand(RCTL_CMD_SingleIFrame, args);
    slot->body = cmd.value.body;
    slot->sifModule = source;
    slot->sifUserData = q.userData;
    slot->sifStart = clock_();
    slot->sifPhase = kSifRequested;
    std::array<uint8_t, kCommandHeaderBytes> bytes {};
    const std::size_t n = rctl_EncodeCommand(cmd.value, bytes);
    const auto msg = rctl_BuildRequestMsg(
        RctlConnTable::slotHandle(*slot), c->RemoteID, std::span<const uint8_t>(bytes.data(), n));
    // When building or sending the request fails, the slot is returned before the refusal, so the
    // link can take the next request.
    if (!msg || !send(VTC_Msg_Request, cfg_.vtcModule, msg.value)) {
        KLOG(0, KLOG_ERROR)
        ("RCTL_ERR rctl_GetSingleIFrameRequest MCT_SendMessage fail rtclID=%d from %d to %d", c->rctlID,
            cfg_.selfModule, cfg_.vtcModule);
        t_.rctl_RetVTCMsg(*slot);
        return sifRefuse(source, q.userData, 0);
    }
}

// Handles the recorder's announcement of a block for the active request. It is accepted only in
// kSifRequested, which moves the slot to kSifAnnounced. The requester then gets a success response
// carrying the size, tag and transfer handle, and is expected to name a buffer next.
void RctlEngine::rctl_Process_Buffer_Request(std::span<const uint8_t> payload)
{
    kernel::vtc::VTCBufferAnnounceNotice n {};
    if (!readExact(payload, n)) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Process_Buffer_Request ju16ParamSize=%zu", payload.size());
        return;
    }
    RCTLConn* c = t_.connFromHandle(n.requesterHandle);
    rctl_HandleVTCMsg* slot = c ? firstSif(*c) : nullptr;
    if (!slot || slot->sifPhase != kSifRequested) {
        // Nobody asked for this block (or it is a second one): refuse it, so that the
        // recorder and the channel do not hold it.
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Process_Buffer_Request pointer error ");
        kernel::vtc::VTCBufferAnswerRecord a {};
        a.refuse = uint32_t(-1);
        a.transferHandle = n.transferHandle;
        sendRecord(VTC_Msg_BufferAnswer, cfg_.vtcModule, a);
        return;
    }
    slot->sifPhase = kSifAnnounced;
    slot->sifTransfer = n.transferHandle;
    RCTL_SIFResponse a;
    a.result = 0;
    a.userData = slot->sifUserData;
    a.size = n.size;
    a.tag = n.tag;
    a.transferHandle = n.transferHandle;
    a.linkRef = RctlConnTable::linkHandle(*c);
    KLOG(0, KLOG_DEBUG)
    ("rctl_Process_Buffer_Request needsize=%u rctlID=%d RemoteID=%d", n.size, c->rctlID, c->RemoteID);
    // If the requester cannot be told, sifFail refuses the announced transfer to the recorder and
    // frees the slot.
    if (!sendRecord(MCTL_GetSingleIFrame_Response_Msg, slot->sifModule, a))
        sifFail(*c, *slot);
}

// Passes the requester's buffer answer for the announced transfer on to the recorder, with the
// slot handle as the cookie. A failed send ends the request through sifFail.
void RctlEngine::rctl_GetSingleIFrameBufferRequest(uint16_t source, std::span<const uint8_t> payload)
{
    RCTL_SIFBufferRequest q;
    if (!readExact(payload, q)) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_GetSingleIFrameBufferRequest ju16ParamSize=%zu", payload.size());
        return;
    }
    RCTLConn* c = t_.connFromHandle(q.linkRef);
    if (!c)
        return;
    rctl_HandleVTCMsg* slot = firstSif(*c);
    // Only the requester that was told of this transfer may name a buffer for it.
    if (!slot || slot->sifPhase != kSifAnnounced || slot->sifModule != source
        || slot->sifTransfer != q.transferHandle) {
        KLOG(0, KLOG_ERROR)
        ("RCTL_ERR rctl_GetSingleIFrameBufferRequest error SIF processing rctlID=%d "
         "RemoteID=%d Connstate=%x",
            c->rctlID, c->RemoteID, c->state);
        return;
    }
    kernel::vtc::VTCBufferAnswerRecord a {};
    const bool refused = q.refuse != 0 || q.bufferAddress == 0;
    // A zero buffer address counts as a refusal. The requester's own refuse value is passed on, or
    // 1 if it gave none. Example: refuse 0 with address 0 becomes refuse 1 with address 0.
    a.refuse = refused ? (q.refuse != 0 ? q.refuse : 1) : 0;
    a.bufferAddress = refused ? 0 : q.bufferAddress;
    a.transferHandle = q.transferHandle;
    a.cookie = RctlConnTable::slotHandle(*slot);
    KLOG(0, KLOG_DEBUG)
    ("rctl_GetSingleIFrameBufferRequest srcMID=%d rctlID=%d RemoteID=%d", source, c->rctlID, c->RemoteID);
    if (!sendRecord(VTC_Msg_BufferAnswer, cfg_.vtcModule, a)) {
        sifFail(*c, *slot);
        return;
    }
    if (refused) {
        // The channel sends no end for a refused block: this is its end.
        slot->endArrived = 1;
        // The slot goes back only when both the command's answer and the end are in, whichever
        // comes last.
        if (slot->responseArrived)
            t_.rctl_RetVTCMsg(*slot);
        return;
    }
    slot->sifPhase = kSifBufferGiven;
}

// Handles the end of a transfer into the given buffer. It is accepted once, and only in
// kSifBufferGiven. It reports success or failure to the requester and frees the slot if the
// command's answer has also arrived.
void RctlEngine::rctl_Process_End(std::span<const uint8_t> payload)
{
    const auto r = rctl_ParseCodeHandle(payload);
    rctl_HandleVTCMsg* slot = r ? t_.slotFromHandle(r.value.handle, true) : nullptr;
    if (!slot || slot->sifPhase != kSifBufferGiven || slot->endArrived) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Process_End error ");
        return;
    }
    RCTL_SIFBufferResponse a;
    // Any non-zero end code is reported to the requester as -1.
    a.result = r.value.code == 0 ? 0 : -1;
    a.userData = slot->sifUserData;
    sendRecord(MCTL_GetSingleIFrame_Buffer_Response_Msg, slot->sifModule, a);
    slot->endArrived = 1;
    if (slot->responseArrived)
        t_.rctl_RetVTCMsg(*slot);
}

// Marks the command's answer as arrived. A -1 result before the buffer was given ends the request
// through sifFail. After the buffer is given, the slot waits for the end. Otherwise the slot goes
// back only if the end came first.
void RctlEngine::sifOnResponse(RCTLConn& c, rctl_HandleVTCMsg& slot, const RCTL_Response& r)
{
    slot.responseArrived = 1;
    if (r.Result == -1 && slot.sifPhase != kSifBufferGiven) {
        KLOG(0, KLOG_DEBUG)("single I-frame refused by the recorder rctlID=%d", c.rctlID);
        sifFail(c, slot);
        return;
    }
    if (slot.endArrived)
        t_.rctl_RetVTCMsg(slot);
}

} // namespace kernel::rctl
