#pragma once
// The records of the memory channels, shared by the receiving and the sending side.
// Internal to this folder.
#include "kernel/base/RecordPool.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/media/MpStream.h"
#include "kernel/memchan/MemChannel.h"

#include <chrono>
#include <mutex>
#include <utility>
#include <vector>

namespace kernel::memchan {

using namespace kernel::base;
using namespace kernel::media;

inline constexpr const char* kConnectionTag = "VTCMEM Connection";
inline constexpr const char* kChannelTag = "VTCMEM Channel";

// What a sending channel holds while it writes a message, and what it waits for.
struct SendWork {
    bool audioWait = false; // the cache had no audio chain; its notice resumes the pump
    bool videoWait = false; // the same for the video side
    MediaAudioFrame* chain = nullptr; // chain being written
    MediaAudioFrame* link = nullptr; // its link being written
    uint32_t linksLeft = 0;
    MediaVideoFrame* frame = nullptr; // video frame being written
    MediaBuffer* buffer = nullptr; // its buffer being written
    uint32_t buffersLeft = 0;
    void* block = nullptr; // stream block being written
    uint32_t blockLength = 0;
    bool keySeen = false; // frames before the first key frame are not sent
    std::chrono::steady_clock::time_point lastKey {};
    uint32_t lagFrames = 0;
    bool releaseWhenDone = false; // closed mid-message: the message is finished first
};

struct VTCMemChannel : PooledRecord {
    VTCMemConnection* connection = nullptr;
    uint32_t handle = 0;
    uint8_t state = 0; // 0 free, 1 open, 2 stopped, 3 closing
    uint16_t kind = 0;
    int32_t poolId = 0;
    uint8_t side = 0;
    int32_t session = -1; // media session or stream endpoint
    uint8_t ack = 0;
    uint8_t direction = 0;
    uint16_t channelId = 0;
    uint16_t sequence = 0;
    uint8_t option = 0;
    ChannelEventFn onEvent;
    bool writePending = false;
    uint8_t sendBuffer[128] = {};
    VTCMemTransferState xfer = kXferIdle;
    // video being received
    VTC_VideoInfo videoInfo;
    MediaVideoFrame* frame = nullptr;
    MediaBuffer* buffer = nullptr;
    // audio being received
    VTC_AudioInfo audioInfo;
    MediaAudioFrame* chainHead = nullptr;
    MediaAudioFrame* chainTail = nullptr;
    // stream block being received
    void* block = nullptr;
    uint32_t blockLength = 0;
    uint32_t blockFilled = 0;
    uint32_t due = 0; // bytes of the current frame still to come
    bool releaseAfterRead = false; // closed while a read into its records was in flight
    uint32_t maxVideoBytes = kDefaultMaxVideoFrameBytes;
    uint32_t maxAudioBytes = kDefaultMaxAudioFrameBytes;
    VTCMemChannelStats stats;
    // sending side
    SendWork out;
};

struct VTCMemConnection : PooledRecord {
    uint8_t ack = 0;
    uint8_t direction = 0;
    VTCMemIo* io = nullptr;
    ConnectionFaultFn onFault;
    std::mutex mutex; // "ChannelMutex"
    uint8_t rxState = 0; // 0 idle, 1 header, 2 info body, 3 data or skipping, 4 reply being written
    bool readPending = false;
    std::size_t got = 0;
    VTC_FrameHeader header;
    VTCMemChannel* current = nullptr;
    bool rejectDue = false;
    uint64_t skip = 0;
    bool ackAfterSkip = false; // a dropped frame is still confirmed to a waiting sender
    uint8_t buffer[260] = {};
    uint8_t replyBuffer[64] = {};
    VTCMemChannel* channels = nullptr;
    uint32_t channelCount = 0;
    VTCMemConnectionStats stats;
    // Callbacks gathered under the lock and run after it is released.
    std::vector<std::pair<ChannelEventFn, int32_t>> events;
    bool faultDue = false;
    ReceiveFaultReport faultReport;
};

inline bool validConnection(const VTCMemConnection* c)
{
    return checkRecord(c, kConnectionTag) == kSuccess;
}
inline bool validChannel(const VTCMemChannel* ch)
{
    return checkRecord(ch, kChannelTag) == kSuccess && ch->state != 0;
}

// Runs the callbacks gathered while the lock was held.
class Unlocked {
public:
    explicit Unlocked(VTCMemConnection& c)
        : c_(c)
        , lock_(c.mutex)
    {
    }
    ~Unlocked()
    {
        auto events = std::move(c_.events);
        c_.events.clear();
        const bool faultDue = std::exchange(c_.faultDue, false);
        const ReceiveFaultReport report = c_.faultReport;
        ConnectionFaultFn onFault = faultDue ? c_.onFault : ConnectionFaultFn {};
        lock_.unlock();
        for (auto& [fn, code] : events)
            if (fn)
                fn(code);
        if (onFault)
            onFault(report);
    }

private:
    VTCMemConnection& c_;
    std::unique_lock<std::mutex> lock_;
};

inline void report(VTCMemChannel& ch, int32_t event)
{
    ch.connection->events.emplace_back(ch.onEvent, event);
}

// The sending side, called with the connection's lock held.
namespace send {
// The reader session (kind 1) or endpoint (kind 2) a sending channel takes frames from.
int32_t openSession(uint16_t kind, int32_t id, uint8_t side, uint32_t handle, uint16_t moduleId);
void start(VTCMemChannel& ch);
void stop(VTCMemChannel& ch);
bool close(VTCMemChannel& ch); // false: the channel finishes its message before it is released
void release(VTCMemChannel& ch); // gives back what the channel holds
void onWritten(VTCMemChannel& ch);
void onTimer(VTCMemChannel& ch);
void onNotice(VTCMemChannel& ch, uint16_t code);
void onAck(VTCMemChannel& ch, uint16_t sequence);
void onReject(VTCMemChannel& ch, uint16_t sequence);
} // namespace send

void releaseChannel(VTCMemChannel& ch);
// Ends reception on the connection and reports the fault to the owner once.
void stopReceiving(VTCMemConnection& c, ReceiveFault fault);

} // namespace kernel::memchan
