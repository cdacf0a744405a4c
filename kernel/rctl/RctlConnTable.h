#pragma once
// The remote-control client's table of links and each link's three request slots. The
// table only records what the owner asks for; the main thread that drives each link
// toward it is not here. Handles given to the transfer channel are 32-bit values that
// name a record by index (link: rctlID; slot: rctlID * 4 + slot + 1), checked before use.
#include "kernel/base/IntrusiveList.h"
#include "kernel/rctl/RctlCommands.h"
#include "kernel/rctl/RctlNotify.h"

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::rctl {

inline constexpr int32_t RCTL_STATE_FREE = 0x00;
inline constexpr int32_t RCTL_STATE_DISCONNECTED = 0x10;
inline constexpr int32_t RCTL_STATE_CONNECTING = 0x11;
inline constexpr int32_t RCTL_STATE_DISCONNECTING = 0x12;
inline constexpr int32_t RCTL_STATE_CONNECTED = 0x20;
inline constexpr int32_t RCTL_STATE_CHANNEL_STARTING = 0x21;
inline constexpr int32_t RCTL_STATE_CHANNEL_STOPPING = 0x22;
inline constexpr int32_t RCTL_STATE_QUERYING = 0x23;
inline constexpr int32_t RCTL_STATE_CHANNEL_STARTED = 0x30;
inline constexpr int32_t RCTL_STATE_MEMORY_CONNECTING = 0x31;
inline constexpr int32_t RCTL_STATE_MEMORY_CLOSING = 0x32;
inline constexpr int32_t RCTL_STATE_MEMORY_CONNECTED = 0x40;
inline constexpr int32_t RCTL_STATE_TRANSFER_STARTING = 0x41;
inline constexpr int32_t RCTL_STATE_TRANSFER_STOPPING = 0x42;
inline constexpr int32_t RCTL_STATE_TRANSFERRING = 0x50;
inline constexpr int32_t RCTL_STATE_SWITCHING = 0x51;

inline constexpr uint16_t kNoSession = 0xFFFF;
inline constexpr uint16_t kSessionLostId = 0x0FFF;
inline constexpr std::size_t kSlotsPerConn = 3;

struct RCTLConn;
struct SlotListTag { };
struct ConnListTag { };

// One request slot; its header words are what the recorder receives.
struct rctl_HandleVTCMsg : base::ListNode<rctl_HandleVTCMsg, SlotListTag> {
    RCTL_CommandBody body;
    RCTLConn* owner = nullptr;
    uint32_t sifUserData = 0;
    uint16_t sifModule = 0;
    uint8_t responseArrived = 0;
    uint8_t endArrived = 0;
    uint8_t index = 0;
    // Single I-frame progress: 0 requested, 1 announced, 2 buffer with the channel.
    uint8_t sifPhase = 0;
    uint32_t sifTransfer = 0;
    int64_t sifStart = 0;
};

struct RCTLConn : base::ListNode<RCTLConn, ConnListTag> {
    int32_t rctlID = 0;
    int32_t state = RCTL_STATE_FREE;
    uint8_t waitFree = 0;
    uint8_t restart = 0;
    uint8_t clAck = 0;
    uint8_t dataAck = 0;
    int16_t eventLink = 0;
    uint8_t transferOption = 0;
    uint8_t useMainQueue = 0;
    std::string acIP;
    std::string user;
    std::string pwd;
    uint16_t direction = 0;
    uint16_t port = 0;
    uint16_t DestMID = 0;
    uint16_t RemoteID = kNoSession;
    uint16_t CamID = 0;
    int16_t chanFlag = 0;
    uint32_t UID = 0;
    uint32_t chanKind = 0;
    uint32_t MPMCID = 0;
    uint32_t DestUserData = 0;
    uint32_t AudioFormat = 0;
    // Refusals in a row of a start or of the capability (answered 0), and the time before
    // which the link does not ask again: refused links wait with the reconnect back-off,
    // growing with each refusal, so that a refusing recorder is not asked in a loop.
    uint16_t refusals = 0;
    int64_t retryAt = 0;
    // The session block, cleared as one.
    struct Session {
        std::string currentIP;
        uint32_t currUID = 0;
        int32_t currHeight = 0;
        int32_t currWidth = 0;
        uint16_t currCamID = 0;
        uint16_t ErrCnt = 0;
        uint16_t MemID = 0;
        int16_t currDirection = 0;
        int16_t eventLinkSet = 0;
        uint32_t MemChannID = 0;
        uint32_t currAudioFormat = 0;
        int64_t start = 0;
        int32_t MaxKDTCap = 0;
        int32_t DynSelect = 0;
        int64_t DynSelectTime = 0;
        StreamInfo streamInfo {};
    } session;
    RCTL_StreamParams params;

    std::array<rctl_HandleVTCMsg, kSlotsPerConn> astFree;
    base::IntrusiveList<rctl_HandleVTCMsg, SlotListTag> freelist;
    base::IntrusiveList<rctl_HandleVTCMsg, SlotListTag> activelist;
    base::IntrusiveList<rctl_HandleVTCMsg, SlotListTag> SIFActivelist;
};

// What RCTL_Start_MultiStream takes.
struct RCTL_MultiStreamRequest {
    int32_t rctlID = 0;
    int32_t CameraNo = 0;
    int32_t MPMCacheID = 0;
    int32_t waitMsec = 0;
    int32_t height = 0;
    int32_t width = 0;
    int32_t bandwidth = 0;
    int32_t unused = 0;
    int32_t Rule = 0;
};

class RctlConnTable {
public:
    // DOWN = a + c, N = a + up + c.
    RctlConnTable(uint16_t a, uint16_t up, uint16_t c);
    RctlConnTable(const RctlConnTable&) = delete;
    RctlConnTable& operator=(const RctlConnTable&) = delete;

    std::size_t size() const { return conns_.size() - 1; }
    uint16_t upLimit() const { return up_; }
    uint16_t downLimit() const { return down_; }
    std::recursive_mutex& lock() const { return lock_; }

    // Public operations: rctlID or 0, -1 on refusal.
    int32_t RCTL_ConnectHost(std::string_view ip, uint16_t port, std::string_view user, std::string_view pwd,
        uint8_t clAck, uint8_t dataAck, uint8_t transferOption);
    int32_t RCTL_ConnectHost_AudioPost(std::string_view ip, uint16_t port, std::string_view user,
        std::string_view pwd, uint8_t clAck, uint8_t dataAck);
    int32_t RCTL_ConnectHost_Event(std::string_view ip, uint16_t port, std::string_view user,
        std::string_view pwd, uint8_t clAck, uint8_t dataAck, uint16_t destModule);
    int32_t RCTL_DisConnectHost(int32_t rctlID);
    int32_t RCTL_Live_Start(int32_t rctlID, uint16_t camera, int32_t cacheId);
    int32_t RCTL_Playback_Start(int32_t rctlID, uint16_t camera, uint32_t uid, int32_t cacheId);
    int32_t RCTL_AudioPost_Start(int32_t rctlID, uint16_t camera, int32_t cacheId, uint32_t audioFormat);
    int32_t RCTL_Start_MultiStream(const RCTL_MultiStreamRequest& r, int64_t now);
    int32_t RCTL_Start_MultiStream_AudioPost(
        const RCTL_MultiStreamRequest& r, uint32_t audioFormat, int64_t now);
    int32_t RCTL_Play_Stop(int32_t rctlID);
    int32_t RCTL_GetStatus(int32_t rctlID) const;
    int32_t RCTL_SetDestModuleID(int32_t rctlID, uint16_t destModule, uint32_t userData);
    int32_t RCTL_GetFreeConnCount() const;

    // Internal operations.
    RCTLConn* rctl_GetRCTLConn(uint16_t direction); // method 1
    bool rctl_IsActive(const RCTLConn& c) const; // method 3
    bool rctl_CheckConnLimit(uint16_t direction) const;
    void rctl_RetRCTLConn(RCTLConn& c);
    static void rctl_ClearConn(RCTLConn& c);
    // A new wish of the owner is asked at once.
    static void rctl_ClearRefusals(RCTLConn& c);
    static void rctl_ClearSession(RCTLConn& c);
    // The same, keeping the failure count while a rebuild is asked for (restart set), so
    // that the reconnect back-off grows with repeated failures.
    static void rctl_ClearSessionKeepErrors(RCTLConn& c);
    rctl_HandleVTCMsg* rctl_GetVTCMsg(RCTLConn& c);
    rctl_HandleVTCMsg* rctl_GetSIFVTCMsg(RCTLConn& c);
    bool rctl_RetVTCMsg(rctl_HandleVTCMsg& s);
    void rctl_InitVTCMsg(RCTLConn& c);

    // Handles for the transfer channel, and their checked way back.
    static uint32_t linkHandle(const RCTLConn& c) { return uint32_t(c.rctlID); }
    static uint32_t slotHandle(const rctl_HandleVTCMsg& s);
    RCTLConn* connFromHandle(uint32_t handle);
    // The slot only while it is on one of its record's busy lists.
    rctl_HandleVTCMsg* slotFromHandle(uint32_t handle, bool singleIFrame);

    RCTLConn* connOf(int32_t rctlID); // in use, else nullptr
    const RCTLConn* connOf(int32_t rctlID) const;

    template <class F> void forEachActive(F&& f) { active_.forEach(f); }

private:
    using SlotList = base::IntrusiveList<rctl_HandleVTCMsg, SlotListTag>;
    // A cleared free slot moved onto `busy`, or nullptr when all are taken.
    rctl_HandleVTCMsg* takeSlot(RCTLConn& c, SlotList& busy);
    RCTLConn* takeForConnect(uint16_t direction);
    int32_t startCommon(RCTLConn& c, uint16_t camera, int32_t cacheId, uint32_t uid, uint16_t direction);
    int32_t startMulti(const RCTL_MultiStreamRequest& r, bool audio, uint32_t audioFormat, int64_t now);

    uint16_t up_;
    uint16_t down_;
    std::vector<RCTLConn> conns_; // index 0 unused: rctlID is the index
    base::IntrusiveList<RCTLConn, ConnListTag> free_;
    base::IntrusiveList<RCTLConn, ConnListTag> active_;
    mutable std::recursive_mutex lock_;
    mutable std::mutex slotLock_;
};

} // namespace kernel::rctl
