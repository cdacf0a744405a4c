#pragma once
// Memory-pool streams: fixed-capacity queues of frame slots with one writer and up to
// 16 readers. No operation waits: "nothing now" (result 1) registers the endpoint for a
// notification to its own module, and its thread retries when the notification arrives.
#include "kernel/base/IntrusiveList.h"

#include <cstdint>
#include <functional>
#include <mutex>

namespace kernel::media {

inline constexpr int kMpStreamCount = 384; // ids 1..384
inline constexpr int kMpEndpointCount = 1088; // ids 1..1088
inline constexpr int kMpMaxReaders = 16;

// Notification codes of plain streams.
inline constexpr uint16_t kMpNoticeWriterRoom = 0x111F;
inline constexpr uint16_t kMpNoticeReaderFrame = 0x1120;

// Results of MP_GetFrame / MP_PutFrame beyond 0 and the negative errors.
inline constexpr int32_t kMpNothingNow = 1;
inline constexpr int32_t kMpTooBig = 2;
inline constexpr int32_t kMpAlreadyHolding = 3;
inline constexpr int32_t kMpNotHeld = 4;
inline constexpr int32_t kMpNothingHeld = 5;
inline constexpr int32_t kMpReclaimed = 8;
inline constexpr int32_t kMpStillQueued = 16;
inline constexpr int32_t kMpFreed = 32;

// Sends a notification: (module id, code, user value) -> 0 when queued. The kernel's
// message framework is plugged in here; without a sink nothing is queued and codes stay
// pending.
using MpNotifySink = std::function<int32_t(uint16_t moduleId, uint16_t code, uint32_t userValue)>;
void MP_SetNotifySink(MpNotifySink sink);

struct MpStream;
struct MpEndpoint;

struct MpFrameSlot : kernel::base::ListNode<MpFrameSlot> {
    void* data = nullptr; // the slot buffer, or the caller's record on slot-size-0 streams
    uint32_t publishSec = 0;
    uint32_t publishMs = 0;
    uint16_t state = 0; // 0 free, 1 writer-held, 2 queued, 3 dropped
    uint16_t readerCount = 0;
    uint32_t frameCount = 0;
    uint32_t bufferCount = 0;
    uint32_t size = 0;
};

struct MpNotifyNode : kernel::base::ListNode<MpNotifyNode> {
    void* list = nullptr; // the MpNodeList the node waits on, if any
    uint16_t moduleId = 0; // 0: no notifications
    uint16_t pendingCode = 0;
    uint32_t userValue = 0;
};

struct MpEndpoint : kernel::base::ListNode<MpEndpoint> {
    int32_t id = 0;
    uint16_t state = 0; // 0 free, 256 writer, 384 reader, 392 reader holding a frame
    uint8_t oriented = 0;
    uint8_t startFlag = 0;
    uint32_t heldFrames = 0;
    uint32_t heldBuffers = 0;
    uint8_t moved = 0;
    uint8_t keyWait = 0;
    MpNotifyNode node;
    MpFrameSlot* current = nullptr;
    MpFrameSlot* next = nullptr;
    MpStream* stream = nullptr;
};

inline constexpr uint16_t kMpEndpointFree = 0;
inline constexpr uint16_t kMpEndpointWriter = 256;
inline constexpr uint16_t kMpEndpointReader = 384;
inline constexpr uint16_t kMpEndpointReading = 392;

// Each record is on at most one list of its kind at a time (free, held, queued, ...).
using MpSlotList = kernel::base::IntrusiveList<MpFrameSlot>;
using MpEndpointList = kernel::base::IntrusiveList<MpEndpoint>;
using MpNodeList = kernel::base::IntrusiveList<MpNotifyNode>;

enum class MpWaitFor { Slot, Record };

// The points at which a stream's owner may change its behaviour. All run with the stream
// mutex held. The plain behaviour is this class's; the media pools derive from it.
class MpStreamHooks {
public:
    virtual ~MpStreamHooks() = default;
    virtual void positionReader(MpStream& s, MpEndpoint& reader, uint8_t startFlag);
    virtual void fillSlot(MpStream& s, MpFrameSlot& slot, void*& data, uint32_t size);
    virtual void accountPublish(MpStream& s, MpEndpoint& writer, MpFrameSlot& slot);
    virtual void freeFrame(MpStream& s, MpEndpoint* writer, MpFrameSlot& slot);
    virtual void handOff(MpStream& s, MpFrameSlot& slot);
    virtual void dropOnReclaim(MpStream& s, MpFrameSlot& oldest, MpFrameSlot& candidate);
    virtual void registerReaderWait(MpStream& s, MpEndpoint& reader);
    virtual void registerWriterWait(MpStream& s, MpEndpoint& writer, MpWaitFor what);
    virtual int32_t sendPending(MpEndpoint& ep);
    virtual int32_t wakeWriters(MpStream& s);
};

struct MpStream : kernel::base::ListNode<MpStream> {
    int32_t id = 0;
    MpFrameSlot* slots = nullptr; // slotCount records
    MpSlotList freeSlots;
    MpSlotList writerSlots;
    MpSlotList queue; // oldest first
    MpSlotList dropped;
    MpEndpointList readers;
    MpEndpointList writers;
    std::mutex mutex;
    uint16_t kind = 0; // 0 free, 16 created
    uint16_t slotCount = 0;
    uint32_t slotSize = 0;
    uint32_t totalSize = 0;
    MpNodeList waitingWriters;
    MpStreamHooks* hooks = nullptr;
    uint32_t reclaimedFrames = 0; // frames taken from the queue unread by a reclaim
};

int32_t MP_Init();
int32_t MP_Deinit();
int32_t MP_CreateStream(uint32_t slotSize, uint16_t slotCount);
int32_t MP_DestroyStream(int32_t streamId);
int32_t MP_OpenStream(int32_t streamId, uint8_t oriented, uint8_t kind);
int32_t MP_OpenStreamNotify(int32_t streamId, uint8_t oriented, uint8_t startFlag, uint8_t kind,
    uint16_t moduleId, uint32_t userValue);
int32_t MP_CloseStream(int32_t endpointId);
// Writer: size in = bytes wanted; data in = the caller's record on slot-size-0 streams,
// out = where to write. Reader: size out = frame size, data out = the frame.
int32_t MP_GetFrame(int32_t endpointId, uint32_t& size, void*& data);
int32_t MP_PutFrame(int32_t endpointId, void* data);
int32_t MP_ReleaseFrame(int32_t endpointId, void* data);
int32_t MP_ClearStream(int32_t streamId);

// For the media pools, which build their caches from streams.
namespace mp_internal {
MpStream* stream(int32_t streamId); // a created stream or null
MpEndpoint* endpoint(int32_t endpointId); // an open endpoint or null
void setHooks(int32_t streamId, MpStreamHooks* hooks);
MpStreamHooks& plainHooks();
std::mutex& nodeMutex(); // guards notification nodes and waiting lists
int32_t send(MpNotifyNode& node); // 0 queued; the caller holds nodeMutex
void takeNodeOffList(MpNotifyNode& node); // caller holds nodeMutex
void appendNode(MpNodeList& list, MpNotifyNode& node); // caller holds nodeMutex
void freeQueuedSlot(MpStream& s, MpFrameSlot& slot); // out of queue or dropped list, to free
void clearSlot(MpFrameSlot& slot);
bool started();
} // namespace mp_internal

} // namespace kernel::media
