// What the client does with each answer of the transfer channel.
#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlChannel.h"
#include "kernel/rctl/RctlEngine.h"
#include "kernel/support/KernelLog.h"
#include "kernel/vtc/VtcMessages.h"

namespace kernel::rctl {

using namespace kernel::mct;
using kernel::support::KLOG_DEBUG;
using kernel::support::KLOG_ERROR;
using kernel::support::KLOG_WARNING;

// Dispatches one incoming message by its code while holding the table's lock for the whole
// handler, so each handler reads and changes link and slot state with no other thread in between.
// It returns true for every code that has a handler, even when that handler then drops a malformed
// payload. For any other code it logs and returns false. Only the two single I-frame request codes
// pass the sender's module on, because their replies go back to that module.
bool RctlEngine::handle(uint16_t code, uint16_t source, std::span<const uint8_t> payload)
{
    // The guard lives until the function returns, so replies and notifications that handlers send
    // are also sent with the lock held.
    std::lock_guard g(t_.lock());
    switch (code) {
    case VTC_Msg_Response:
        rct_Send_Response(payload);
        return true;
    case VTC_Msg_Data:
        rctl_Process_Notify(payload);
        return true;
    case VTC_Msg_OpenChannel_Result:
        rctl_Connect_Memory_Response(payload);
        return true;
    case VTC_Msg_StartChannel_Result:
    case VTC_Msg_StopChannel_Result:
    case VTC_Msg_CloseChannel_Result:
        rctl_ChannelResult(code, payload);
        return true;
    case VTC_Msg_Connect_Result:
        rctl_ConnectHost_Response(payload);
        return true;
    case VTC_Msg_Disconnect_Result:
        rctl_DisConnectHost_Response(payload);
        return true;
    case VTC_Msg_Error:
        rctl_Error_Information(payload);
        return true;
    case VTC_Msg_BufferAnnounce:
        rctl_Process_Buffer_Request(payload);
        return true;
    case VTC_Msg_BufferDone:
        rctl_Process_End(payload);
        return true;
    case MCTL_GetSingleIFrame_Request_Msg:
        rctl_GetSingleIFrameRequest(source, payload);
        return true;
    case MCTL_GetSingleIFrame_Buffer_Request_Msg:
        rctl_GetSingleIFrameBufferRequest(source, payload);
        return true;
    default:
        KLOG(0, KLOG_ERROR)("No handle Msg=%d", code);
        return false;
    }
}

namespace {
// These are the command types whose answer, in the starting state, completes a channel start. The
// switch types are handled separately because they are answered in the switching state.
bool isStartType(uint16_t t)
{
    return t == RCTL_CMD_LiveStart || t == RCTL_CMD_MultiStreamStart || t == RCTL_CMD_PlaybackStart
        || t == RCTL_CMD_AudioPostStart || t == RCTL_CMD_MultiStreamAudioPostStart;
}
// These are the command types whose answer, in the stopping state, either ends a stop or rolls it
// back.
bool isStopType(uint16_t t)
{
    return t == RCTL_CMD_LiveStop || t == RCTL_CMD_PlaybackStop || t == RCTL_CMD_AudioPostStop;
}
} // namespace

// Handles the answer to a command that was sent from a slot. It first finds the slot by its
// handle, then hands single I-frame answers to sifOnResponse. For other answers it moves the
// link's state according to the pair of answered type and current state. Every non-single answer
// that reaches a slot returns that slot to its list at the end, whether the answer was used or
// dropped.
void RctlEngine::rct_Send_Response(std::span<const uint8_t> payload)
{
    const auto msg = rctl_ParseResponseMessage(payload);
    if (!msg) {
        KLOG(0, KLOG_ERROR)
        ("RCTL_ERR rct_Send_Response ju16ParamSize=%zu %s", payload.size(), rctlErrorText(msg.error));
        return;
    }
    const RCTL_Response& r = msg.value.response;
    // The second argument picks the single I-frame slots instead of the regular ones, so a handle
    // is looked up among the kind of slot its command type uses.
    rctl_HandleVTCMsg* slot = t_.slotFromHandle(msg.value.slotHandle, r.CMDType == RCTL_CMD_SingleIFrame);
    if (!slot) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rct_Send_Response prctl_HandleVTCMsg error maybe be destroy");
        return;
    }
    RCTLConn& c = *slot->owner;
    KLOG(0, KLOG_DEBUG)
    ("rct_Send_Response rctlID=%d,RemoteID=%d,VTCDataSize=%d,CMDType=%d,Result=%d", c.rctlID, c.RemoteID,
        msg.value.length, r.CMDType, r.Result);
    // This branch returns before rctl_RetVTCMsg because a single I-frame slot also waits for the
    // end of its transfer. sifOnResponse decides when that slot goes back.
    if (r.CMDType == RCTL_CMD_SingleIFrame) {
        sifOnResponse(c, *slot, r);
        return;
    }
    // An answer counts only for the command the link waits on (the type sent in this
    // slot, in the state that waits for it); a late answer must not move a link that has
    // fallen back meanwhile.
    const uint16_t t = r.CMDType;
    const bool sentHere = slot->body.CMDType == t;
    // Stream info is refreshed only for a command sent from this slot that carries it. A failed
    // answer, or a successful one without info, clears it, so an earlier stream's description is
    // not kept.
    if (sentHere && rctl_TakesStreamInfo(t, slot->body.UID)) {
        if (r.Result == 0 && r.hasStreamInfo)
            c.session.streamInfo = r.streamInfo;
        else
            c.session.streamInfo = StreamInfo {};
    }
    // Audio-post answers also tell the owner of success or failure. MultiStreamAudioPostSwitch is
    // a switch type, so it reaches onSwitchAnswer with audio set.
    const bool audio = t == RCTL_CMD_AudioPostStart || t == RCTL_CMD_MultiStreamAudioPostStart
        || t == RCTL_CMD_MultiStreamAudioPostSwitch;
    if (!sentHere) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rct_Send_Response CMDType=%d does not match the slot", t);
    } else if (isStartType(t) && c.state == RCTL_STATE_CHANNEL_STARTING) {
        onStartAnswer(c, r, slot->body, audio);
    } else if (t == RCTL_CMD_PlaybackStart && c.state == RCTL_STATE_SWITCHING) {
        // A PlaybackStart answered while switching is treated as a full start. Success therefore
        // sets CHANNEL_STARTED rather than TRANSFERRING, and no audio notification is sent.
        onStartAnswer(c, r, slot->body, false); // a playback camera change restarts the stream
    } else if ((t == RCTL_CMD_SwitchChannel || t == RCTL_CMD_MultiStreamSwitch
                   || t == RCTL_CMD_MultiStreamAudioPostSwitch)
        && c.state == RCTL_STATE_SWITCHING) {
        onSwitchAnswer(c, r, slot->body, audio);
    } else if (isStopType(t) && c.state == RCTL_STATE_CHANNEL_STOPPING) {
        // A successful stop clears the session but keeps its error counters, and the link returns
        // to CONNECTED. A refused stop puts the link back to CHANNEL_STARTED.
        if (r.Result == 0) {
            RctlConnTable::rctl_ClearSessionKeepErrors(c);
            c.session.currentIP = c.acIP;
            c.session.start = 0;
            c.state = RCTL_STATE_CONNECTED;
        } else {
            c.state = RCTL_STATE_CHANNEL_STARTED;
        }
    } else if (t == RCTL_CMD_SetEvent && c.state == RCTL_STATE_QUERYING) {
        if (r.Result == 0)
            c.session.eventLinkSet = 1;
        c.state = RCTL_STATE_CONNECTED;
        KLOG(0, KLOG_DEBUG)
        ("SetEventResponse rctlID=%d,RemoteID=%d result=%d", c.rctlID, c.RemoteID, r.Result);
    } else if (t == RCTL_CMD_GetCapability && c.state == RCTL_STATE_QUERYING) {
        c.session.MaxKDTCap = rctl_CapabilityFromResult(r.Result);
        c.state = RCTL_STATE_CONNECTED;
        // A capability of 0 is treated as a refusal, so the next attempt is delayed by the
        // backoff.
        if (c.session.MaxKDTCap == 0)
            noteRefusal(c, "capability 0");
        KLOG(0, KLOG_DEBUG)
        ("KDT Capabiliy rctlID=%d,RemoteID=%d result=%d Cap=%d", c.rctlID, c.RemoteID, r.Result,
            c.session.MaxKDTCap);
    } else {
        // Any other pairing is logged and dropped, for example an answer for a state the link has
        // since left. The slot is still returned below.
        KLOG(0, KLOG_ERROR)("RCTL_ERR rct_Send_Response CMDType=%d in state=%x dropped", t, c.state);
    }
    t_.rctl_RetVTCMsg(*slot);
}

// Schedules the link's next attempt. The wait is computed from the current refusal count, and only
// then does the count grow, capped at kMaxBackoffStep. Example: the first refusal waits
// rctl_BackoffMs(0), the second waits rctl_BackoffMs(1), and from the cap onward every wait is
// rctl_BackoffMs(kMaxBackoffStep).
void RctlEngine::noteRefusal(RCTLConn& c, const char* what)
{
    const int64_t wait = rctl_BackoffMs(c.refusals);
    c.retryAt = clock_() + wait;
    if (c.refusals < kMaxBackoffStep)
        ++c.refusals;
    KLOG(0, KLOG_WARNING)
    ("RCTL refused (%s) rctlID=%d,RemoteID=%d next try in %lld ms", what, c.rctlID, c.RemoteID,
        static_cast<long long>(wait));
}

// On failure, flags a restart, drops the link back to CONNECTED and schedules a backoff. On
// success, clears the refusal count, records which camera and UID now run, and moves the link to
// CHANNEL_STARTED. Those values come from the command that was sent, not from the owner's current
// wish. Audio starts also tell the owner with AudioPost_OK or AudioPost_Fail.
void RctlEngine::onStartAnswer(RCTLConn& c, const RCTL_Response& r, const RCTL_CommandBody& sent, bool audio)
{
    KLOG(0, KLOG_DEBUG)
    ("start response=%d,ErrCnt=%d rctlID=%d,RemoteID=%d", r.Result, c.session.ErrCnt, c.rctlID, c.RemoteID);
    if (r.Result != 0) {
        c.restart = 1;
        c.state = RCTL_STATE_CONNECTED;
        noteRefusal(c, "start");
        if (audio)
            sendNotify(c, RCTL_Msg_AudioPost_Fail, 0);
        return;
    }
    RctlConnTable::rctl_ClearRefusals(c);
    // The answer may come after the owner changed its wish (a stop, another camera): what
    // runs now is what the command asked for, and a later stop must name that.
    c.session.currUID = sent.UID;
    c.session.currCamID = sent.CamID;
    // Audio posts and any command with a non-zero UID count as playback. A UID of 0 without audio
    // counts as live.
    c.chanKind = (audio || sent.UID != 0) ? kChanKindPlayback : kChanKindLive;
    c.chanFlag = 1;
    // This MemID is cleared again when the memory channel's close succeeds in rctl_ChannelResult.
    c.session.MemID = r.MemID;
    c.session.start = 0;
    c.state = RCTL_STATE_CHANNEL_STARTED;
    if (audio) {
        c.session.currAudioFormat = sent.parameter;
        sendNotify(c, RCTL_Msg_AudioPost_OK, 0);
    }
}

// Sets TRANSFERRING before looking at the result, so a refused switch also leaves the link
// TRANSFERRING, with restart flagged and a backoff scheduled. The camera and start values change
// only on success.
void RctlEngine::onSwitchAnswer(RCTLConn& c, const RCTL_Response& r, const RCTL_CommandBody& sent, bool audio)
{
    c.state = RCTL_STATE_TRANSFERRING;
    if (r.Result != 0) {
        c.restart = 1;
        noteRefusal(c, "switch");
        if (audio)
            sendNotify(c, RCTL_Msg_AudioPost_Fail, 0);
        return;
    }
    c.session.currCamID = sent.CamID;
    c.session.start = 0;
    if (audio) {
        // Only an audio switch changes the UID, channel kind, flag and format. A video switch
        // keeps them and just reports Transferring.
        c.session.currUID = sent.UID;
        c.chanKind = kChanKindPlayback;
        c.chanFlag = 1;
        c.session.currAudioFormat = sent.parameter;
        sendNotify(c, RCTL_Msg_AudioPost_OK, 0);
    } else {
        sendNotify(c, RCTL_Msg_State_Transferring, 0);
    }
}

// Handles a recorder notification on an established link. An audio-post end clears the audio
// format and reports AudioPost_Fail to the owner. Any other parsed kind keeps the raw event bytes
// in lastEvent_ and then sends RemoteHostEvent.
void RctlEngine::rctl_Process_Notify(std::span<const uint8_t> payload)
{
    // The qualified name selects the namespace-level parser. Unqualified, the name would resolve
    // to this member function itself.
    const auto msg = kernel::rctl::rctl_Process_Notify(payload);
    if (!msg) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Process_Notify no define message (%s)", rctlErrorText(msg.error));
        return;
    }
    RCTLConn* c = t_.connFromHandle(msg.value.linkHandle);
    if (!c) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Process_Notify pointer error %u", msg.value.linkHandle);
        return;
    }
    if (msg.value.notify.kind == kNotifyAudioPostEnded) {
        c->session.currAudioFormat = 0;
        sendNotify(*c, RCTL_Msg_AudioPost_Fail, 0);
    } else {
        lastEvent_ = msg.value.notify.raw;
        sendNotify(*c, RCTL_Msg_RemoteHostEvent, 0);
    }
}

// Applies a connect result only while the link is CONNECTING. A result for a link that has moved
// on is stale: if it succeeded, the session it opened is closed at once with a Disconnect, and a
// failure needs nothing. In CONNECTING, a failure goes to DISCONNECTED with restart set. A success
// copies the session id and ack values and reports Connected.
void RctlEngine::rctl_ConnectHost_Response(std::span<const uint8_t> payload)
{
    const auto r = rctl_ParseConnectResult(payload);
    if (!r) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_ConnectHost_Response ju16ParamSize=%zu", payload.size());
        return;
    }
    RCTLConn* cp = t_.connFromHandle(r.value.linkHandle);
    if (!cp) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_ConnectHost_Response pointer error %u", r.value.linkHandle);
        return;
    }
    RCTLConn& c = *cp;
    const bool ok = r.value.result == 0;
    if (c.state != RCTL_STATE_CONNECTING) {
        if (ok) {
            KLOG(0, KLOG_ERROR)("rctl_ConnectHost_Response rctlID=%d prevReq and do disconnect", c.rctlID);
            send(VTC_Msg_Disconnect, cfg_.vtcModule, rctl_BuildDisconnectMsg(r.value.session));
        } else {
            KLOG(0, KLOG_ERROR)("rctl_ConnectHost_Response rctlID=%d prevReq and do nothing", c.rctlID);
        }
        return;
    }
    if (!ok) {
        KLOG(0, KLOG_ERROR)
        ("RCTL_ERR rctl_ConnectHost_Response rctlID=%d,RemoteID=%d state=%x respResult=%d", c.rctlID,
            c.RemoteID, c.state, r.value.result);
        c.state = RCTL_STATE_DISCONNECTED;
        c.restart = 1;
        // A kNoRecord failure changes the state but is not reported to the owner.
        if (r.value.result != kernel::vtc::vtc_code::kNoRecord)
            sendNotify(c, RCTL_Msg_State_Disconnected, r.value.result);
        return;
    }
    c.session.currentIP = c.acIP;
    c.RemoteID = r.value.session;
    c.clAck = r.value.clAck;
    c.dataAck = r.value.dataAck;
    c.session.start = 0;
    // ErrCnt survives a reconnect that was flagged as a restart, so errors keep adding up across
    // retries.
    if (!c.restart)
        c.session.ErrCnt = 0;
    c.session.currDirection = int16_t(c.direction);
    c.state = RCTL_STATE_CONNECTED;
    sendNotify(c, RCTL_Msg_State_Connected, 0);
}

// Accepted only in DISCONNECTING. A non-zero code puts the link back to CONNECTED without telling
// the owner. Success resets ErrCnt unless the link is restarting, and reports Disconnected with
// kReasonClosed.
void RctlEngine::rctl_DisConnectHost_Response(std::span<const uint8_t> payload)
{
    const auto r = rctl_ParseCodeHandle(payload);
    if (!r) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_DisConnectHost_Response ju16ParamSize=%zu", payload.size());
        return;
    }
    RCTLConn* c = t_.connFromHandle(r.value.handle);
    if (!c || c->state != RCTL_STATE_DISCONNECTING) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_DisConnectHost_Response pointer error %u", r.value.handle);
        return;
    }
    if (r.value.code != 0) {
        c->state = RCTL_STATE_CONNECTED;
        return;
    }
    c->state = RCTL_STATE_DISCONNECTED;
    c->session.start = 0;
    if (!c->restart)
        c->session.ErrCnt = 0;
    // Clearing the capability means no value from the old session remains after the next connect.
    c->session.MaxKDTCap = 0;
    sendNotify(*c, RCTL_Msg_State_Disconnected, kReasonClosed);
}

// Accepted only in MEMORY_CONNECTING. Success records the memory channel id and moves the link to
// MEMORY_CONNECTED. Failure sets restart, falls back to CHANNEL_STARTED and calls
// rctl_DisconnectChannel with the current time.
void RctlEngine::rctl_Connect_Memory_Response(std::span<const uint8_t> payload)
{
    const auto r = rctl_ParseOpenChannelResult(payload);
    if (!r) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Connect_Memory_Response ju16ParamSize=%zu", payload.size());
        return;
    }
    RCTLConn* c = t_.connFromHandle(r.value.linkHandle);
    if (!c || c->state != RCTL_STATE_MEMORY_CONNECTING) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Connect_Memory_Response pointer error %u", r.value.linkHandle);
        return;
    }
    if (r.value.code == 0) {
        c->session.MemChannID = r.value.MemChannID;
        c->session.start = 0;
        c->session.ErrCnt = 0;
        c->state = RCTL_STATE_MEMORY_CONNECTED;
        return;
    }
    c->restart = 1;
    // The state is set first, so rctl_DisconnectChannel sees the link as CHANNEL_STARTED rather
    // than MEMORY_CONNECTING.
    c->state = RCTL_STATE_CHANNEL_STARTED;
    rctl_DisconnectChannel(*c, clock_());
}

// Handles the three memory-channel results with one rule: each is accepted only in the state that
// waits for it. Start waits in TRANSFER_STARTING, stop in TRANSFER_STOPPING and close in
// MEMORY_CLOSING. On failure the link goes to MEMORY_CONNECTED, TRANSFERRING or MEMORY_CONNECTED.
// On success it goes to TRANSFERRING, MEMORY_CONNECTED or CHANNEL_STARTED, in the same order.
void RctlEngine::rctl_ChannelResult(uint16_t code, std::span<const uint8_t> payload)
{
    const auto r = rctl_ParseCodeHandle(payload);
    if (!r) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR channel result 0x%x ju16ParamSize=%zu", code, payload.size());
        return;
    }
    RCTLConn* c = t_.connFromHandle(r.value.handle);
    // Any code other than start or stop is treated as the close result. handle routes only these
    // three codes here.
    const int32_t waits = code == VTC_Msg_StartChannel_Result ? RCTL_STATE_TRANSFER_STARTING
        : code == VTC_Msg_StopChannel_Result                  ? RCTL_STATE_TRANSFER_STOPPING
                                                              : RCTL_STATE_MEMORY_CLOSING;
    if (!c || c->state != waits) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR channel result 0x%x pointer error %u", code, r.value.handle);
        return;
    }
    const bool ok = r.value.code == 0;
    if (code == VTC_Msg_StartChannel_Result) {
        if (!ok) {
            c->state = RCTL_STATE_MEMORY_CONNECTED;
            return;
        }
        c->session.start = 0;
        c->state = RCTL_STATE_TRANSFERRING;
        sendNotify(*c, RCTL_Msg_State_Transferring, 0);
    } else if (code == VTC_Msg_StopChannel_Result) {
        if (!ok) {
            c->state = RCTL_STATE_TRANSFERRING;
            return;
        }
        c->session.start = 0;
        c->state = RCTL_STATE_MEMORY_CONNECTED;
    } else {
        if (!ok) {
            c->state = RCTL_STATE_MEMORY_CONNECTED;
            return;
        }
        c->session.MemID = 0;
        c->session.MemChannID = 0;
        c->session.start = 0;
        if (!c->restart)
            c->session.ErrCnt = 0;
        c->state = RCTL_STATE_CHANNEL_STARTED;
    }
}

// Clears the session while keeping its error counts, then reports Disconnected with the error code
// while the link is still valid. A link with an empty acIP is then freed. Any other link has its
// slots reset and is left DISCONNECTED, with restart set and RemoteID set to kSessionLostId.
void RctlEngine::loseSession(RCTLConn& c, int32_t code)
{
    RctlConnTable::rctl_ClearSessionKeepErrors(c);
    sendNotify(c, RCTL_Msg_State_Disconnected, code);
    if (c.acIP.empty()) {
        KLOG(0, KLOG_WARNING)
        ("ErrorCode %d and set state be free rctlID=%d,RemoteID=%d", code, c.rctlID, c.RemoteID);
        freeLink(c);
        return;
    }
    KLOG(0, KLOG_WARNING)
    ("ErrorCode %d and set state be disconneced and reconnect again rctlID=%d,RemoteID=%d", code, c.rctlID,
        c.RemoteID);
    resetSlots(c);
    c.restart = 1;
    c.state = RCTL_STATE_DISCONNECTED;
    c.RemoteID = kSessionLostId;
}

// rctl_ErrorTarget classifies the code, and the class also decides what the handle names. For
// LinkLost and MemoryChannel the handle names a link; for SlotNotSent it names a slot. A code of
// class None is only logged.
void RctlEngine::rctl_Error_Information(std::span<const uint8_t> payload)
{
    const auto r = rctl_ParseCodeHandle(payload);
    if (!r) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Error_Information ju16ParamSize=%zu", payload.size());
        return;
    }
    const int32_t code = r.value.code;
    KLOG(0, KLOG_WARNING)("rctl_Error_Information ErrorCode=%d", code);
    switch (rctl_ErrorTarget(code)) {
    case ErrorTarget::LinkLost: {
        RCTLConn* c = t_.connFromHandle(r.value.handle);
        if (!c) {
            KLOG(0, KLOG_ERROR)
            ("RCTL_ERR rctl_Error_Information ErrorCode=%d pointer error %u", code, r.value.handle);
            return;
        }
        loseSession(*c, code);
        return;
    }
    case ErrorTarget::SlotNotSent: {
        rctl_HandleVTCMsg* slot = t_.slotFromHandle(r.value.handle, false);
        // The handle is looked up first among regular slots, then among single I-frame slots.
        // single is true only when the second lookup found it, and such a slot goes to sifFail.
        const bool single = !slot && (slot = t_.slotFromHandle(r.value.handle, true)) != nullptr;
        if (!slot) {
            KLOG(0, KLOG_ERROR)
            ("RCTL_ERR rctl_Error_Information ErrorCode=%d pointer error %u", code, r.value.handle);
            return;
        }
        RCTLConn& c = *slot->owner;
        if (single) {
            // The requester must not wait for a command that never left.
            sifFail(c, *slot);
            return;
        }
        // An unsent regular command counts one error and flags a restart. The slot is not returned
        // here.
        ++c.session.ErrCnt;
        c.restart = 1;
        KLOG(0, KLOG_WARNING)("ErrorCode=%d rctlID=%d,RemoteID=%d", code, c.rctlID, c.RemoteID);
        return;
    }
    case ErrorTarget::MemoryChannel: {
        RCTLConn* c = t_.connFromHandle(r.value.handle);
        if (!c) {
            KLOG(0, KLOG_ERROR)
            ("RCTL_ERR rctl_Error_Information ErrorCode=%d pointer error %u", code, r.value.handle);
            return;
        }
        // A memory-channel error clears the camera and MemID and flags a restart. The link's state
        // is left unchanged.
        c->session.currCamID = 0;
        c->session.MemID = 0;
        c->restart = 1;
        KLOG(0, KLOG_WARNING)("ErrorCode=%d rctlID=%d,RemoteID=%d", code, c->rctlID, c->RemoteID);
        return;
    }
    case ErrorTarget::None:
        return;
    }
}

} // namespace kernel::rctl
