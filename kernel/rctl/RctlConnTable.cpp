/*
 * Keeps a fixed array of link records indexed by rctlID (index 0 unused), each on either a free or
 * an active list, and each owning a few request slots that move between a free list and two busy
 * lists. The public RCTL_ operations hold lock_, find the link with connOf, which answers only
 * active records, and merely set the fields that describe what the owner wants; nothing here
 * touches the network. rctl_GetRCTLConn takes a free record within its direction's limit, and
 * rctl_RetRCTLConn clears it and returns it with all its slots. Slot lists are guarded by
 * slotLock_, which, where both locks are held, is taken after lock_.
 */
#include "kernel/rctl/RctlConnTable.h"

namespace kernel::rctl {

// One record more than links so that rctlID equals the array index: a=2, up=1, c=1 gives 5
// records, with ids 1..4 on the free list.
RctlConnTable::RctlConnTable(uint16_t a, uint16_t up, uint16_t c)
    : up_(up)
    , down_(uint16_t(a + c))
    , conns_(std::size_t(a) + up + c + 1)
{
    for (std::size_t i = 1; i < conns_.size(); ++i) {
        RCTLConn& r = conns_[i];
        r.rctlID = int32_t(i);
        for (std::size_t s = 0; s < kSlotsPerConn; ++s) {
            r.astFree[s].owner = &r;
            r.astFree[s].index = uint8_t(s);
        }
        rctl_InitVTCMsg(r);
        free_.pushBack(r);
    }
}

void RctlConnTable::rctl_ClearSession(RCTLConn& c)
{
    c.session = RCTLConn::Session {};
}

void RctlConnTable::rctl_ClearSessionKeepErrors(RCTLConn& c)
{
    // The error count survives only when restart is set, so a link being re-established keeps
    // counting; otherwise it returns to 0.
    const uint16_t errors = c.session.ErrCnt;
    rctl_ClearSession(c);
    if (c.restart)
        c.session.ErrCnt = errors;
}

void RctlConnTable::rctl_ClearRefusals(RCTLConn& c)
{
    c.refusals = 0;
    c.retryAt = 0;
}

// Resets every owner setting to its empty value; rctlID, the slots and their lists are left alone.
void RctlConnTable::rctl_ClearConn(RCTLConn& c)
{
    c.state = RCTL_STATE_FREE;
    c.waitFree = c.restart = c.clAck = c.dataAck = 0;
    c.eventLink = 0;
    c.transferOption = c.useMainQueue = 0;
    c.acIP.clear();
    c.user.clear();
    c.pwd.clear();
    c.direction = c.port = c.DestMID = c.CamID = 0;
    c.RemoteID = kNoSession;
    c.chanFlag = 0;
    c.UID = c.chanKind = c.MPMCID = c.DestUserData = c.AudioFormat = 0;
    rctl_ClearRefusals(c);
    rctl_ClearSession(c);
    c.params = RCTL_StreamParams {};
}

// Counts active links of this direction that still have a host; a link whose host was cleared by
// RCTL_DisConnectHost no longer counts. Direction 1 is held to up_, any other to down_: with up=1
// and one audio-post link holding a host, 1 < 1 fails and the next one is refused.
bool RctlConnTable::rctl_CheckConnLimit(uint16_t direction) const
{
    std::size_t count = 0;
    active_.forEach([&](const RCTLConn& c) {
        if (c.direction == direction && !c.acIP.empty())
            ++count;
    });
    return count < (direction == 1 ? up_ : down_);
}

RCTLConn* RctlConnTable::rctl_GetRCTLConn(uint16_t direction)
{
    std::lock_guard g(lock_);
    // The record leaves here cleared and in the DISCONNECTED state; the caller then stores the
    // host.
    RCTLConn* c = free_.front();
    if (!c || !rctl_CheckConnLimit(direction))
        return nullptr;
    free_.erase(*c);
    rctl_ClearConn(*c);
    c->state = RCTL_STATE_DISCONNECTED;
    active_.pushBack(*c);
    return c;
}

bool RctlConnTable::rctl_IsActive(const RCTLConn& c) const
{
    std::lock_guard g(lock_);
    return active_.contains(c);
}

// A record that is not active is ignored, so a second return of the same record has no effect. All
// slots go back to the free list whatever request they held.
void RctlConnTable::rctl_RetRCTLConn(RCTLConn& c)
{
    std::lock_guard g(lock_);
    if (!active_.contains(c))
        return;
    active_.erase(c);
    rctl_ClearConn(c);
    {
        std::lock_guard s(slotLock_);
        c.freelist.clear();
        c.activelist.clear();
        c.SIFActivelist.clear();
        for (rctl_HandleVTCMsg& slot : c.astFree)
            c.freelist.pushBack(slot);
    }
    free_.pushBack(c);
}

// Used by the constructor to put every slot of a record on its free list.
void RctlConnTable::rctl_InitVTCMsg(RCTLConn& c)
{
    std::lock_guard s(slotLock_);
    c.freelist.clear();
    c.activelist.clear();
    c.SIFActivelist.clear();
    for (rctl_HandleVTCMsg& slot : c.astFree)
        c.freelist.pushBack(slot);
}

namespace {
// A slot taken for a new request starts empty: no header word of an earlier command
// reaches the recorder.
void clearSlot(rctl_HandleVTCMsg& s)
{
    s.body = RCTL_CommandBody {};
    s.sifUserData = 0;
    s.sifModule = 0;
    s.responseArrived = s.endArrived = 0;
    s.sifPhase = 0;
    s.sifTransfer = 0;
    s.sifStart = 0;
}
} // namespace

// Returns null when every slot of the link is busy; a taken slot is cleared before it joins the
// busy list.
rctl_HandleVTCMsg* RctlConnTable::takeSlot(RCTLConn& c, SlotList& busy)
{
    std::lock_guard s(slotLock_);
    rctl_HandleVTCMsg* slot = c.freelist.popFront();
    if (slot) {
        clearSlot(*slot);
        busy.pushBack(*slot);
    }
    return slot;
}

rctl_HandleVTCMsg* RctlConnTable::rctl_GetVTCMsg(RCTLConn& c)
{
    return takeSlot(c, c.activelist);
}

rctl_HandleVTCMsg* RctlConnTable::rctl_GetSIFVTCMsg(RCTLConn& c)
{
    return takeSlot(c, c.SIFActivelist);
}

// Answers false for a slot already free, so returning it twice cannot append it to the free list
// twice.
bool RctlConnTable::rctl_RetVTCMsg(rctl_HandleVTCMsg& slot)
{
    std::lock_guard s(slotLock_);
    RCTLConn& c = *slot.owner;
    // erase() unlinks from whatever list holds the node, so ask which list first.
    if (c.activelist.contains(slot))
        c.activelist.erase(slot);
    else if (c.SIFActivelist.contains(slot))
        c.SIFActivelist.erase(slot);
    else
        return false;
    c.freelist.pushBack(slot);
    return true;
}

uint32_t RctlConnTable::slotHandle(const rctl_HandleVTCMsg& s)
{
    // The low two bits hold the slot index plus one, so 0 there never names a slot: rctlID 2, slot
    // 1 gives 2*4 + 1 + 1 = 10.
    return uint32_t(s.owner->rctlID) * 4 + s.index + 1;
}

RCTLConn* RctlConnTable::connOf(int32_t rctlID)
{
    // The range check comes before indexing, and a returned record answers null, so an rctlID kept
    // after its link was freed fails.
    if (rctlID < 1 || std::size_t(rctlID) >= conns_.size())
        return nullptr;
    RCTLConn& c = conns_[std::size_t(rctlID)];
    return active_.contains(c) ? &c : nullptr;
}

const RCTLConn* RctlConnTable::connOf(int32_t rctlID) const
{
    return const_cast<RctlConnTable*>(this)->connOf(rctlID);
}

RCTLConn* RctlConnTable::connFromHandle(uint32_t handle)
{
    std::lock_guard g(lock_);
    // A handle above INT32_MAX would turn negative when cast, so it is refused first.
    return handle > uint32_t(INT32_MAX) ? nullptr : connOf(int32_t(handle));
}

rctl_HandleVTCMsg* RctlConnTable::slotFromHandle(uint32_t handle, bool singleIFrame)
{
    std::lock_guard g(lock_);
    // Decoding handle 10: 10 % 4 = 2 names slot 1 and 10 / 4 = 2 the link. The slot is answered
    // only while it sits on the busy list asked for, so a handle of a finished request, or of the
    // other list, gives null.
    const uint32_t low = handle % 4;
    if (low == 0)
        return nullptr;
    RCTLConn* c = connFromHandle(handle / 4);
    if (!c)
        return nullptr;
    rctl_HandleVTCMsg& slot = c->astFree[low - 1];
    std::lock_guard s(slotLock_);
    const auto& list = singleIFrame ? c->SIFActivelist : c->activelist;
    return list.contains(slot) ? &slot : nullptr;
}

RCTLConn* RctlConnTable::takeForConnect(uint16_t direction)
{
    return rctl_GetRCTLConn(direction);
}

namespace {
// A text that does not fit its field, or holds a NUL, would name another recorder or
// account than the caller meant: refused rather than cut.
bool fitsField(std::string_view text, std::size_t maxChars)
{
    return text.size() <= maxChars && text.find('\0') == std::string_view::npos;
}
bool validHost(std::string_view ip, std::string_view user, std::string_view pwd)
{
    // An empty host is refused; user and password may be empty.
    return !ip.empty() && fitsField(ip, 255) && fitsField(user, 31) && fitsField(pwd, 31);
}

void storeHost(RCTLConn& c, std::string_view ip, uint16_t port, std::string_view user, std::string_view pwd,
    uint8_t clAck, uint8_t dataAck)
{
    // The cuts have no effect after validHost. MaxKDTCap 1 keeps the link single-stream until a
    // capability answer says otherwise, since rctl_IsMulti needs both values to reach 2.
    c.acIP.assign(ip.substr(0, 255));
    c.user.assign(user.substr(0, 31));
    c.pwd.assign(pwd.substr(0, 31));
    c.port = port;
    c.clAck = clAck;
    c.dataAck = dataAck;
    c.restart = 1;
    c.session.MaxKDTCap = 1;
}
} // namespace

int32_t RctlConnTable::RCTL_ConnectHost(std::string_view ip, uint16_t port, std::string_view user,
    std::string_view pwd, uint8_t clAck, uint8_t dataAck, uint8_t transferOption)
{
    // lock_ is held across validation and the take, so the limit count and the stored host change
    // together.
    std::lock_guard g(lock_);
    if (!validHost(ip, user, pwd))
        return -1;
    RCTLConn* c = takeForConnect(0);
    if (!c)
        return -1;
    storeHost(*c, ip, port, user, pwd, clAck, dataAck);
    c->direction = 0;
    c->useMainQueue = 1;
    c->transferOption = transferOption;
    return c->rctlID;
}

int32_t RctlConnTable::RCTL_ConnectHost_AudioPost(std::string_view ip, uint16_t port, std::string_view user,
    std::string_view pwd, uint8_t clAck, uint8_t dataAck)
{
    std::lock_guard g(lock_);
    if (!validHost(ip, user, pwd))
        return -1;
    RCTLConn* c = takeForConnect(1);
    if (!c)
        return -1;
    storeHost(*c, ip, port, user, pwd, clAck, dataAck);
    c->direction = 1;
    c->useMainQueue = 0;
    c->transferOption = 1;
    return c->rctlID;
}

int32_t RctlConnTable::RCTL_ConnectHost_Event(std::string_view ip, uint16_t port, std::string_view user,
    std::string_view pwd, uint8_t clAck, uint8_t dataAck, uint16_t destModule)
{
    std::lock_guard g(lock_);
    if (!validHost(ip, user, pwd))
        return -1;
    // An active event link to the same host is reused, its host and credentials overwritten,
    // rather than a second record being taken.
    RCTLConn* c = active_.findIf([&](const RCTLConn& r) { return r.eventLink == 1 && r.acIP == ip; });
    if (!c)
        c = takeForConnect(0);
    if (!c)
        return -1;
    storeHost(*c, ip, port, user, pwd, clAck, dataAck);
    c->DestMID = destModule;
    c->eventLink = 1;
    c->useMainQueue = 1;
    c->transferOption = 0;
    // A new record has AudioFormat 0 and becomes direction 0; a reused link keeps direction 1
    // while it has an audio format.
    c->direction = c->AudioFormat != 0 ? 1 : 0;
    return c->rctlID;
}

int32_t RctlConnTable::RCTL_DisConnectHost(int32_t rctlID)
{
    std::lock_guard g(lock_);
    RCTLConn* c = connOf(rctlID);
    if (!c)
        return -1;
    // Only the wish changes: the record stays active until rctl_RetRCTLConn, but with its host
    // cleared it no longer counts toward the direction's limit.
    c->acIP.clear();
    c->restart = 0;
    c->transferOption = 0;
    return 0;
}

int32_t RctlConnTable::startCommon(
    RCTLConn& c, uint16_t camera, int32_t cacheId, uint32_t uid, uint16_t direction)
{
    c.CamID = camera;
    // Only the low 16 bits of the cache id are kept: 0x12345 becomes 0x2345.
    c.MPMCID = uint32_t(cacheId) & 0xFFFF;
    c.UID = uid;
    c.session.ErrCnt = 0;
    rctl_ClearRefusals(c);
    c.direction = direction;
    // A link leaving multi mode gets restart set, since single mode replaces it.
    if (c.params.ClientReqMode == kReqModeMulti)
        c.restart = 1;
    c.params = RCTL_StreamParams {};
    c.params.ClientReqMode = kReqModeSingle;
    c.session.MaxKDTCap = 1;
    return 0;
}

int32_t RctlConnTable::RCTL_Live_Start(int32_t rctlID, uint16_t camera, int32_t cacheId)
{
    std::lock_guard g(lock_);
    RCTLConn* c = connOf(rctlID);
    // Camera 0 and a negative cache id are refused before anything changes.
    if (!c || camera == 0 || cacheId < 0)
        return -1;
    return startCommon(*c, camera, cacheId, 0, 0);
}

int32_t RctlConnTable::RCTL_Playback_Start(int32_t rctlID, uint16_t camera, uint32_t uid, int32_t cacheId)
{
    std::lock_guard g(lock_);
    RCTLConn* c = connOf(rctlID);
    if (!c || camera == 0 || uid == 0 || cacheId < 0)
        return -1;
    return startCommon(*c, camera, cacheId, uid, 0);
}

int32_t RctlConnTable::RCTL_AudioPost_Start(
    int32_t rctlID, uint16_t camera, int32_t cacheId, uint32_t audioFormat)
{
    std::lock_guard g(lock_);
    RCTLConn* c = connOf(rctlID);
    if (!c || camera == 0 || cacheId < 0)
        return -1;
    // Keeps the link's current UID; direction 1 marks an audio post.
    startCommon(*c, camera, cacheId, c->UID, 1); // the playback reference stays
    c->AudioFormat = audioFormat;
    c->transferOption = 1;
    return 0;
}

int32_t RctlConnTable::startMulti(
    const RCTL_MultiStreamRequest& r, bool audio, uint32_t audioFormat, int64_t now)
{
    std::lock_guard g(lock_);
    RCTLConn* c = connOf(r.rctlID);
    if (!c || r.CameraNo < 1 || r.CameraNo > 0xFFFF || r.MPMCacheID < 0)
        return -1;
    c->MPMCID = uint32_t(r.MPMCacheID) & 0xFFFF;
    c->UID = 0;
    c->CamID = uint16_t(r.CameraNo);
    c->session.ErrCnt = 0;
    rctl_ClearRefusals(*c);
    if (audio) {
        c->direction = 1;
        c->AudioFormat = audioFormat;
        c->transferOption = 1;
    } else {
        c->direction = 0;
    }
    // Moving from single to multi mode sets restart; a link already in multi mode and at or past
    // CHANNEL_STARTED instead counts a dynamic switch and notes its time.
    if (c->params.ClientReqMode == kReqModeSingle) {
        c->restart = 1;
    } else if (c->state >= RCTL_STATE_CHANNEL_STARTED) {
        ++c->session.DynSelect;
        c->session.DynSelectTime = now;
    }
    c->params.waitMsec = r.waitMsec;
    c->params.height = r.height;
    c->params.width = r.width;
    c->params.bandwidth = r.bandwidth;
    c->params.reserved = 0;
    c->params.Rule = r.Rule;
    c->params.ClientReqMode = kReqModeMulti;
    // A known capability of 2 is kept; any other value becomes 0 so the capability is queried
    // again.
    if (c->session.MaxKDTCap != 2)
        c->session.MaxKDTCap = 0; // ask the recorder again
    return 0;
}

int32_t RctlConnTable::RCTL_Start_MultiStream(const RCTL_MultiStreamRequest& r, int64_t now)
{
    return startMulti(r, false, 0, now);
}

int32_t RctlConnTable::RCTL_Start_MultiStream_AudioPost(
    const RCTL_MultiStreamRequest& r, uint32_t audioFormat, int64_t now)
{
    return startMulti(r, true, audioFormat, now);
}

int32_t RctlConnTable::RCTL_Play_Stop(int32_t rctlID)
{
    std::lock_guard g(lock_);
    RCTLConn* c = connOf(rctlID);
    if (!c)
        return -1;
    // The host is kept, so the link stays wanted while its stream fields are cleared; zeroed
    // params leave the request mode at 0.
    c->CamID = 0;
    c->UID = 0;
    c->AudioFormat = 0;
    c->session.ErrCnt = 0;
    rctl_ClearRefusals(*c);
    c->transferOption = 0;
    c->params = RCTL_StreamParams {};
    return 0;
}

int32_t RctlConnTable::RCTL_GetStatus(int32_t rctlID) const
{
    std::lock_guard g(lock_);
    // An id outside the table answers -1, while a free record inside it answers 0 because connOf
    // returns null for it.
    if (rctlID < 1 || std::size_t(rctlID) >= conns_.size())
        return -1;
    const RCTLConn* c = connOf(rctlID);
    return c ? c->state : 0;
}

int32_t RctlConnTable::RCTL_SetDestModuleID(int32_t rctlID, uint16_t destModule, uint32_t userData)
{
    std::lock_guard g(lock_);
    RCTLConn* c = connOf(rctlID);
    if (!c)
        return -1;
    c->DestMID = destModule;
    c->DestUserData = userData;
    return 0;
}

int32_t RctlConnTable::RCTL_GetFreeConnCount() const
{
    std::lock_guard g(lock_);
    return int32_t(free_.size());
}

} // namespace kernel::rctl
