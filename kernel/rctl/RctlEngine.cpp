/*
 * Drives each link record in use toward what its owner asked for, one step at a time. `pass`
 * snapshots the table's active list and runs `step` on each record with a fresh clock reading.
 * `step` compares the wish (acIP, direction, CamID, UID, AudioFormat, size) with the running
 * session and either tears down a layer or builds the next one. Each request builds a message,
 * sends it to `vtcModule` through `MCT_SendMessage`, moves the record to a waiting state and
 * stamps `session.start`, so the matching timeout counts from the send. Commands carry a slot
 * taken from the table, which is handed back if the send fails.
 */
#include "kernel/rctl/RctlEngine.h"

#include "kernel/mct/MessageFramework.h"
#include "kernel/rctl/RctlChannel.h"
#include "kernel/support/KernelLog.h"

#include <array>
#include <chrono>

namespace kernel::rctl {

using namespace kernel::mct;
using kernel::support::KLOG_DEBUG;
using kernel::support::KLOG_ERROR;
using kernel::support::KLOG_INFO;

// Uses the steady clock, so changes to wall-clock time neither stretch nor cut the back-off and
// timeout waits measured against these stamps.
int64_t rctl_SteadyMs()
{
    const auto t = std::chrono::steady_clock::now().time_since_epoch();
    // +1 keeps a real stamp away from 0, which means "long ago".
    return std::chrono::duration_cast<std::chrono::milliseconds>(t).count() + 1;
}

// `clock_` is initialised from `cfg_` after `cfg_` has been moved in, which works only because
// `cfg_` is declared before `clock_`.
RctlEngine::RctlEngine(RctlConnTable& table, RctlEngineConfig config)
    : t_(table)
    , cfg_(std::move(config))
    , clock_(cfg_.clock ? cfg_.clock : RctlClock(rctl_SteadyMs))
{
    // Reserving the table size once means `pass` does not allocate, because the active list never
    // holds more records than the table.
    order_.reserve(t_.size());
}

bool RctlEngine::send(uint16_t code, uint16_t destination, std::span<const uint8_t> payload)
{
    const int rc = MCT_SendMessage(
        cfg_.selfModule, code, 0, destination, 0, 0, payload.data(), uint32_t(payload.size()));
    // Only the low byte of the framework's return code decides success; higher bits are ignored.
    return (rc & 0xFF) == 0;
}

void RctlEngine::sendNotify(RCTLConn& c, uint16_t code, int32_t result)
{
    // A record with no destination module has no one to notify, so it is skipped silently.
    if (c.DestMID == 0)
        return;
    NotifyMsg m;
    m.Result = result;
    m.UserData = c.DestUserData;
    m.rctlID = c.rctlID;
    m.streamInfo = c.session.streamInfo;
    m.lastEvent = lastEvent_;
    const auto bytes = rctl_BuildNotifyMsg(code, m);
    // A failed notify is only logged; the record's state is left as it was.
    if (!bytes || !send(code, c.DestMID, bytes.value))
        KLOG(0, KLOG_ERROR)
    ("RCTL_ERR rctl_SendNotifyMessage  error rctlID=%d,RemoteID=%d Msg=%u from %d to %d", c.rctlID,
        c.RemoteID, unsigned(code), cfg_.selfModule, c.DestMID);
}

// ---- the pass and the step ----

bool RctlEngine::pass()
{
    // Holds the table lock for the whole pass, so the owner's calls cannot change a record between
    // its checks and its request.
    std::lock_guard g(t_.lock());
    bool acted = false;
    // Collect first: a step may free its record, which moves it to the free list.
    order_.clear();
    t_.forEachActive([&](RCTLConn& c) { order_.push_back(&c); });
    for (RCTLConn* c : order_)
        acted = step(*c, clock_()) || acted;
    return acted;
}

bool RctlEngine::unchanged(const RCTLConn& c) const
{
    // A zero CamID makes this false, so clearing the camera tears the channel down instead of
    // keeping it.
    return c.acIP == c.session.currentIP && c.direction == uint16_t(c.session.currDirection) && c.CamID != 0
        && c.CamID == c.session.currCamID && c.UID == c.session.currUID
        && c.AudioFormat == c.session.currAudioFormat;
}

bool RctlEngine::reselectionDue(RCTLConn& c, int64_t now)
{
    // Fires once per selection: for example, with DynSelectTime 5000 it fires on the first call
    // with now above 5000 + kReselectMs, and clearing DynSelect keeps it from firing again until
    // DynSelect is set anew.
    const bool due = c.session.DynSelect > 0 && now - c.session.DynSelectTime > kReselectMs;
    if (due)
        c.session.DynSelect = 0;
    return due;
}

void RctlEngine::timeoutLink(RCTLConn& c, int64_t now)
{
    // With no IP left, the owner has let the link go, so the record is freed instead of being
    // rebuilt.
    if (c.acIP.empty()) {
        KLOG(0, KLOG_INFO)
        ("TimeOut rctlID=%d,RemoteID=%d state from %d to 0 and release", c.rctlID, c.RemoteID, c.state);
        sendNotify(c, RCTL_Msg_State_Disconnected, kReasonClientTimeout);
        freeLink(c);
        return;
    }
    KLOG(0, KLOG_INFO)
    ("TimeOut rctlID=%d,RemoteID=%d state from %d to %d now %lld", c.rctlID, c.RemoteID, c.state,
        RCTL_STATE_DISCONNECTED, static_cast<long long>(now));
    // Sets restart and keeps the error count, so the DISCONNECTED step reconnects only after a
    // back-off that grows with repeated timeouts.
    c.restart = 1;
    RctlConnTable::rctl_ClearSessionKeepErrors(c);
    c.state = RCTL_STATE_DISCONNECTED;
    sendNotify(c, RCTL_Msg_State_Disconnected, kReasonClientTimeout);
}

bool RctlEngine::step(RCTLConn& c, int64_t now)
{
    // Stalled single I-frame requests are checked on every pass, whatever the link's state.
    sifTimeouts(c, now);
    const int64_t wait = rctl_WaitMs(c.restart != 0);
    // Setting restart makes the teardown that follows rebuild the link rather than leave it idle.
    auto processingError = [&] {
        KLOG(0, KLOG_ERROR)
        ("RCTL_ERR RCTL_STATE_PROCESSING_ERR state=%x rctlID=%d,RemoteID=%d CamID=%d", c.state, c.rctlID,
            c.RemoteID, c.CamID);
        c.restart = 1;
    };
    switch (c.state) {
    case RCTL_STATE_DISCONNECTED:
        if (c.acIP.empty()) {
            KLOG(0, KLOG_DEBUG)
            ("acIP is 0 and state is disconnected, free rctlID=%d,RemoteID=%d", c.rctlID, c.RemoteID);
            freeLink(c);
            return true;
        }
        // Caps the error count before the back-off check, so the wait stops growing at
        // kMaxBackoffStep.
        c.session.ErrCnt = std::min<uint16_t>(c.session.ErrCnt, kMaxBackoffStep);
        // A reconnect needs all three conditions: a rebuild was asked for, the back-off since the
        // last try has passed, and no refusal wait is pending.
        if (c.restart && rctl_ReconnectDue(c.session.start, now, c.session.ErrCnt)
            && rctl_RetryDue(c.retryAt, now)) {
            c.restart = 0;
            rctl_ConnectHost(c, now);
            return true;
        }
        return false;
    case RCTL_STATE_CONNECTING:
        // Connecting waits kWaitLongMs instead of the usual wait, and a timeout here goes through
        // timeoutLink, not a disconnect, because no session exists yet.
        if (!rctl_TimedOut(c.session.start, now, kWaitLongMs))
            return false;
        timeoutLink(c, now);
        return true;
    case RCTL_STATE_DISCONNECTING:
        if (!rctl_TimedOut(c.session.start, now, wait))
            return false;
        timeoutLink(c, now);
        return true;
    case RCTL_STATE_CONNECTED:
        if (c.acIP.empty())
            return rctl_DisconnectHost(c, now);
        // Teardown checks come first; the event link, the capability and the channel are handled
        // afterwards, one request per step.
        if (c.restart || c.acIP != c.session.currentIP || c.direction != uint16_t(c.session.currDirection)) {
            c.restart = 1;
            return rctl_DisconnectHost(c, now);
        }
        if (c.eventLink != c.session.eventLinkSet)
            return rctl_SetEventConnect(c, now);
        // A MaxKDTCap of 0 means the capability is not known yet; it is asked for only once any
        // refusal wait in retryAt has passed.
        if (c.session.MaxKDTCap == 0)
            return rctl_RetryDue(c.retryAt, now) && rctl_GetKDTCapability(c, now);
        if (c.CamID > 0)
            return rctl_ConnectChannel(c, now);
        return false;
    case RCTL_STATE_CHANNEL_STARTING:
    case RCTL_STATE_CHANNEL_STOPPING:
    case RCTL_STATE_QUERYING:
    case RCTL_STATE_MEMORY_CONNECTING:
    case RCTL_STATE_MEMORY_CLOSING:
        // These waiting states all have a session, so the disconnect below passes its CONNECTED
        // check.
        if (!rctl_TimedOut(c.session.start, now, wait))
            return false;
        processingError();
        return rctl_DisconnectHost(c, now);
    case RCTL_STATE_CHANNEL_STARTED:
        if (c.acIP.empty())
            return rctl_DisconnectChannel(c, now);
        // A zero MemID leaves nothing to open, so the channel is rebuilt.
        if (c.restart || !unchanged(c) || c.session.MemID == 0) {
            c.restart = 1;
            return rctl_DisconnectChannel(c, now);
        }
        return rctl_Connect_Memory(c, now);
    case RCTL_STATE_MEMORY_CONNECTED:
        if (c.acIP.empty())
            return rctl_Destroy_MemoryChannel(c, now);
        if (c.restart || !unchanged(c)) {
            c.restart = 1;
            return rctl_Destroy_MemoryChannel(c, now);
        }
        return rctl_Start_MemoryTransfer(c, now);
    case RCTL_STATE_TRANSFER_STARTING:
    case RCTL_STATE_TRANSFER_STOPPING:
        if (!rctl_TimedOut(c.session.start, now, wait))
            return false;
        processingError();
        return rctl_Destroy_MemoryChannel(c, now);
    case RCTL_STATE_TRANSFERRING: {
        if (c.acIP.empty())
            return rctl_Destroy_MemoryChannel(c, now);
        // Unlike unchanged(), the camera is not compared here, so a camera change can be switched
        // in place below without tearing the link down.
        const bool sameLink = c.acIP == c.session.currentIP
            && c.direction == uint16_t(c.session.currDirection) && c.CamID != 0 && c.UID == c.session.currUID
            && c.AudioFormat == c.session.currAudioFormat;
        if (c.restart || !sameLink) {
            c.restart = 1;
            return rctl_Stop_MemoryTransfer(c, now);
        }
        if (c.CamID != c.session.currCamID || c.params.width != c.session.currWidth
            || c.params.height != c.session.currHeight) {
            // Direction 1 links are not switched in place; they are stopped and rebuilt.
            if (c.session.currDirection == 1) {
                c.restart = 1;
                return rctl_Stop_MemoryTransfer(c, now);
            }
            // Called only to clear a pending reselection, since the switch about to be sent makes
            // it redundant; the result is discarded.
            reselectionDue(c, now);
            return rctl_Switch_Channel_Request(c, now);
        }
        // A capability of 2 or more allows periodic reselection on the same stream.
        if (c.session.MaxKDTCap >= 2 && reselectionDue(c, now))
            return rctl_Switch_Channel_Request(c, now);
        return false;
    }
    case RCTL_STATE_SWITCHING:
        if (!rctl_TimedOut(c.session.start, now, wait))
            return false;
        processingError();
        return rctl_Stop_MemoryTransfer(c, now);
    default:
        KLOG(0, KLOG_ERROR)("No define state=%d", c.state);
        return false;
    }
}

// ---- links and slots ----

void RctlEngine::resetSlots(RCTLConn& c)
{
    // A single I-frame requester still waiting is told it failed before the slot goes.
    for (rctl_HandleVTCMsg& slot : c.astFree)
        if (c.SIFActivelist.contains(slot))
            sifFail(c, slot);
    // The check above reads SIFActivelist, so it must run before the slots are reset.
    t_.rctl_InitVTCMsg(c);
}

void RctlEngine::freeLink(RCTLConn& c)
{
    // Slots go first, so waiting requesters are told before the record returns to the free list.
    resetSlots(c);
    t_.rctl_RetRCTLConn(c);
}

void RctlEngine::releaseAll()
{
    // Works from a snapshot, like pass, while the list is changed under the lock.
    std::lock_guard g(t_.lock());
    std::vector<RCTLConn*> order;
    t_.forEachActive([&](RCTLConn& c) { order.push_back(&c); });
    const int64_t now = clock_();
    for (RCTLConn* c : order) {
        // With acIP cleared, later steps free each record once its session is gone.
        c->acIP.clear();
        c->waitFree = 1;
        // 31 is 0x1F, so only records at CONNECTED (0x20) or beyond are sent a disconnect.
        if (c->state > 31)
            rctl_DisconnectHost(*c, now);
    }
}

int RctlEngine::busyLinks()
{
    std::lock_guard g(t_.lock());
    int n = 0;
    // Counts every state above DISCONNECTED (0x10): connecting, disconnecting, and every state
    // that holds a session.
    t_.forEachActive([&](const RCTLConn& c) { n += c.state > RCTL_STATE_DISCONNECTED ? 1 : 0; });
    return n;
}

// ---- requests ----

bool RctlEngine::rctl_ConnectHost(RCTLConn& c, int64_t now)
{
    if (c.acIP.empty()) {
        KLOG(0, KLOG_ERROR)
        ("rctl_ConnectHost No server IP specified rctlID=%d,RemoteID=%d,state=%x ", c.rctlID, c.RemoteID,
            c.state);
        return false;
    }
    if (c.state != RCTL_STATE_DISCONNECTED) {
        KLOG(0, KLOG_ERROR)
        ("rctl_ConnectHost Already connected rctlID=%d,RemoteID=%d,state=%x ", c.rctlID, c.RemoteID, c.state);
        return false;
    }
    ConnectArgs a;
    a.acIP = c.acIP;
    a.user = c.user;
    a.pwd = c.pwd;
    a.port = c.port;
    a.clAck = c.clAck;
    a.dataAck = c.dataAck;
    a.linkHandle = RctlConnTable::linkHandle(c);
    a.direction = c.direction;
    a.useMainQueue = c.useMainQueue;
    a.transferOption = c.transferOption;
    auto msg = rctl_BuildConnectMsg(a);
    // The state is set before sending and restored to DISCONNECTED on failure.
    c.state = RCTL_STATE_CONNECTING;
    const bool sent = msg && send(VTC_Msg_Connect, cfg_.vtcModule, msg.value);
    // The message holds the password: wipe the copy before it is freed.
    std::fill(msg.value.begin(), msg.value.end(), uint8_t(0));
    // The stamp also on failure, so that the next try waits for the back-off.
    c.session.start = now;
    if (!sent) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_ConnectHost send fail rctlID=%d", c.rctlID);
        c.state = RCTL_STATE_DISCONNECTED;
        // restart makes the DISCONNECTED step try again once the back-off from the new stamp has
        // passed.
        c.restart = 1;
        return false;
    }
    // A new connection starts with fresh slots, so requesters still waiting from the old session
    // are failed first.
    resetSlots(c);
    return true;
}

bool RctlEngine::rctl_DisconnectHost(RCTLConn& c, int64_t now)
{
    // States below CONNECTED (0x10 to 0x12) have no session on the remote side to close.
    if (c.state < RCTL_STATE_CONNECTED) {
        KLOG(0, KLOG_INFO)
        ("rctl_DisconnectHost Not connected rctlID=%d,RemoteID=%d,state=%x ", c.rctlID, c.RemoteID, c.state);
        return false;
    }
    const auto msg = rctl_BuildDisconnectMsg(c.RemoteID);
    // If the send fails the state stays as it is, so a later step can try the teardown again.
    if (!send(VTC_Msg_Disconnect, cfg_.vtcModule, msg)) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_DisconnectHost send fail rctlID=%d", c.rctlID);
        return false;
    }
    c.state = RCTL_STATE_DISCONNECTING;
    // The session block is cleared as soon as the disconnect is sent; the error count survives for
    // the back-off.
    RctlConnTable::rctl_ClearSessionKeepErrors(c);
    c.session.start = now;
    return true;
}

bool RctlEngine::sendCommand(RCTLConn& c, uint16_t cmdType, int32_t waitState, int64_t now)
{
    rctl_HandleVTCMsg* slot = t_.rctl_GetVTCMsg(c);
    // With all three slots busy, nothing changes, and the caller's step asks again on a later
    // pass.
    if (!slot) {
        KLOG(0, KLOG_DEBUG)
        ("RCTL_ERR no free prctl_HandleVTCMsg rctlID=%d,RemoteID=%d,state=%x ", c.rctlID, c.RemoteID,
            c.state);
        return false;
    }
    CommandArgs args;
    args.UID = c.UID;
    args.CamID = c.CamID;
    args.AudioFormat = c.AudioFormat;
    args.params = c.params;
    const auto cmd = rctl_MakeCommand(cmdType, args);
    bool sent = false;
    if (cmd) {
        // The slot keeps the command that was sent, so the answer is matched against what was
        // actually requested.
        slot->body = cmd.value.body;
        std::array<uint8_t, kMultiCommandBytes> bytes {};
        const std::size_t n = rctl_EncodeCommand(cmd.value, bytes);
        const auto msg = rctl_BuildRequestMsg(
            RctlConnTable::slotHandle(*slot), c.RemoteID, std::span<const uint8_t>(bytes.data(), n));
        // An encoding of zero bytes counts as a failed send.
        sent = n > 0 && msg && send(VTC_Msg_Request, cfg_.vtcModule, msg.value);
    }
    if (!sent) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR command 0x%x send fail rctlID=%d", cmdType, c.rctlID);
        t_.rctl_RetVTCMsg(*slot);
        return false;
    }
    // State and stamp change only after a successful send, so a failure leaves the record where it
    // was.
    c.state = waitState;
    c.session.start = now;
    return true;
}

bool RctlEngine::rctl_SetEventConnect(RCTLConn& c, int64_t now)
{
    // The event setting and the capability query share the QUERYING wait state.
    return c.state >= RCTL_STATE_CONNECTED && sendCommand(c, RCTL_CMD_SetEvent, RCTL_STATE_QUERYING, now);
}

bool RctlEngine::rctl_GetKDTCapability(RCTLConn& c, int64_t now)
{
    return c.state >= RCTL_STATE_CONNECTED
        && sendCommand(c, RCTL_CMD_GetCapability, RCTL_STATE_QUERYING, now);
}

bool RctlEngine::rctl_ConnectChannel(RCTLConn& c, int64_t now)
{
    if (c.state < RCTL_STATE_CONNECTED)
        return false;
    // Multi mode depends on both the client's request mode and the recorder's capability;
    // direction 1 picks its own command family.
    const bool multi = rctl_IsMulti(c.params.ClientReqMode, c.session.MaxKDTCap);
    const uint16_t type = rctl_StartCommandType(c.session.currDirection == 1, c.UID, multi);
    if (!sendCommand(c, type, RCTL_STATE_CHANNEL_STARTING, now))
        return false;
    // The size is recorded when the request is sent, so the TRANSFERRING check compares later
    // wishes against what was asked.
    c.session.currWidth = c.params.width;
    c.session.currHeight = c.params.height;
    return true;
}

bool RctlEngine::rctl_DisconnectChannel(RCTLConn& c, int64_t now)
{
    if (c.state < RCTL_STATE_CONNECTED)
        return false;
    const uint16_t type = rctl_StopCommandType(c.session.currDirection == 1, c.session.currUID);
    // The stop names the running stream, not the wish.
    const uint16_t camWish = c.CamID;
    const uint32_t uidWish = c.UID;
    // sendCommand encodes c.CamID and c.UID, so the running stream's values are swapped in for the
    // send and the wish is restored afterwards, even on failure.
    c.CamID = c.session.currCamID;
    c.UID = c.session.currUID;
    const bool ok = sendCommand(c, type, RCTL_STATE_CHANNEL_STOPPING, now);
    c.CamID = camWish;
    c.UID = uidWish;
    if (ok) {
        // Clearing MemID and MemChannID stops a later CHANNEL_STARTED step from opening the old
        // memory.
        c.session.MemID = 0;
        c.session.MemChannID = 0;
    }
    return ok;
}

bool RctlEngine::sendChannelRequest(RCTLConn& c, uint16_t code, int32_t waitState, int64_t now)
{
    // The request carries only the session's memory channel handle.
    if (!send(code, cfg_.vtcModule, rctl_BuildChannelHandleMsg(c.session.MemChannID))) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR channel request 0x%x send fail rctlID=%d", code, c.rctlID);
        return false;
    }
    c.state = waitState;
    c.session.start = now;
    return true;
}

bool RctlEngine::rctl_Connect_Memory(RCTLConn& c, int64_t now)
{
    if (c.state < RCTL_STATE_CHANNEL_STARTED)
        return false;
    OpenChannelArgs a;
    a.RemoteID = c.RemoteID;
    a.MemID = c.session.MemID;
    // MPMCID is cut to its low 16 bits.
    a.MPMCID = uint16_t(c.MPMCID);
    a.chanFlag = kChanFlagMediaCache;
    a.chanKind = c.chanKind;
    a.linkHandle = RctlConnTable::linkHandle(c);
    if (!send(VTC_Msg_OpenChannel, cfg_.vtcModule, rctl_BuildOpenChannelMsg(a))) {
        KLOG(0, KLOG_ERROR)("RCTL_ERR rctl_Connect_Memory send fail rctlID=%d", c.rctlID);
        return false;
    }
    c.state = RCTL_STATE_MEMORY_CONNECTING;
    c.session.start = now;
    return true;
}

bool RctlEngine::rctl_Start_MemoryTransfer(RCTLConn& c, int64_t now)
{
    // Transfer can start only once the memory channel is connected.
    if (c.state < RCTL_STATE_MEMORY_CONNECTED) {
        KLOG(0, KLOG_ERROR)
        ("rctl_Start_MemoryTransfer Memory not connected rctlID=%d state=%x", c.rctlID, c.state);
        return false;
    }
    return sendChannelRequest(c, VTC_Msg_StartChannel, RCTL_STATE_TRANSFER_STARTING, now);
}

bool RctlEngine::rctl_Stop_MemoryTransfer(RCTLConn& c, int64_t now)
{
    // Stopping needs an active transfer, that is TRANSFERRING (0x50) or SWITCHING (0x51).
    if (c.state < RCTL_STATE_TRANSFERRING) {
        KLOG(0, KLOG_ERROR)("rctl_Stop_MemoryTransfer error ,Memory is not transferred rctlID=%d", c.rctlID);
        return false;
    }
    return sendChannelRequest(c, VTC_Msg_StopChannel, RCTL_STATE_TRANSFER_STOPPING, now);
}

bool RctlEngine::rctl_Destroy_MemoryChannel(RCTLConn& c, int64_t now)
{
    // Any state from MEMORY_CONNECTED up has a memory channel to close.
    if (c.state < RCTL_STATE_MEMORY_CONNECTED) {
        KLOG(0, KLOG_ERROR)("rctl_Destroy_MemoryChannel Memory already disconnected rctlID=%d", c.rctlID);
        return false;
    }
    return sendChannelRequest(c, VTC_Msg_CloseChannel, RCTL_STATE_MEMORY_CLOSING, now);
}

bool RctlEngine::rctl_Switch_Channel_Request(RCTLConn& c, int64_t now)
{
    // Switching is sent only while the stream is transferring.
    if (c.state < RCTL_STATE_TRANSFERRING)
        return false;
    const bool multi = rctl_IsMulti(c.params.ClientReqMode, c.session.MaxKDTCap);
    const auto type = rctl_SwitchCommandType(c.session.currDirection == 1, c.UID, multi);
    if (!type) {
        // An audio post without the multi mode cannot switch: rebuild it.
        c.restart = 1;
        return rctl_Stop_MemoryTransfer(c, now);
    }
    if (!sendCommand(c, *type, RCTL_STATE_SWITCHING, now))
        return false;
    // As when starting, the requested size is recorded so the next step does not ask for the same
    // switch again.
    c.session.currWidth = c.params.width;
    c.session.currHeight = c.params.height;
    return true;
}

} // namespace kernel::rctl
