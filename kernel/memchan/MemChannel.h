#pragma once
// Memory channels: the media side of a data connection. A receiving channel rebuilds each
// received frame straight inside the media pools (a video frame as a chain of MediaBuffers,
// an audio or data frame as a chain of MediaAudioFrames, a stream block in a memory-pool
// stream slot) and publishes it there for the decoders, the AVI writer and audio playback.
// A sending channel reads what a writer published into a media cache (or a memory-pool
// stream) and writes it to the connection, one whole message at a time, straight from the
// pool records.
//
// The layer owns no thread: the owner (the transfer channel) lends it an I/O service and
// forwards that service's completions, the media pools' notices and its timers. Every
// entry point takes the connection's lock; callbacks run with it released.
#include "kernel/memchan/FrameFormat.h"

#include <cstdint>
#include <functional>
#include <span>

namespace kernel::memchan {

struct VTCMemConnection;
struct VTCMemChannel;

// What the owner does on the data connection. read and write start an operation and
// return kStatusPending; the completion must come later, through VTCMem_OnReadComplete or
// VTCMem_OnWriteComplete, never from inside the call.
class VTCMemIo {
public:
    virtual ~VTCMemIo() = default;
    // Up to into.size() bytes; the completion tells how many arrived (0: connection ended).
    virtual Status read(std::span<uint8_t> into) = 0;
    virtual Status write(const void* request, std::span<const uint8_t> bytes) = 0;
    // Ends the outstanding read and write; no completion may arrive after it returns, since
    // the records they were reading into go back to the pools.
    virtual void cancel() = 0;
    // Calls VTCMem_OnTimer(channel) after `ms` milliseconds.
    virtual void armTimer(VTCMemChannel& channel, uint32_t ms) = 0;
};

inline constexpr uint8_t kDirectionSend = 1; // PC to recorder
inline constexpr uint8_t kDirectionReceive = 2; // recorder to PC
inline constexpr uint16_t kChannelKindCache = 1;
inline constexpr uint16_t kChannelKindStream = 2;

// Events to a channel's owner.
inline constexpr int32_t kChannelStopped = 2;
inline constexpr int32_t kChannelClosed = 3;
inline constexpr int32_t kChannelRejected = -5;

// Why reception stopped on a data connection. Reported to the owner once, so it can end
// the data connection and tell its session instead of leaving it silent.
enum class ReceiveFault {
    None,
    BadMagic, // a header did not start with 0x0E0F
    UnknownType, // a message type this side cannot size
    BadInfoLength, // a video or audio header whose length is not 46 or 18
    ChannelFailure, // the media pools refused a frame, or more bytes came than announced
    IoFailure, // a read or write could not be started
};
const char* receiveFaultText(ReceiveFault fault);

struct ReceiveFaultReport {
    ReceiveFault fault = ReceiveFault::None;
    uint64_t streamOffset = 0; // bytes received on the connection before the fault
    VTC_FrameHeader header; // the header being handled
};

using ConnectionFaultFn = std::function<void(const ReceiveFaultReport&)>;
using ChannelEventFn = std::function<void(int32_t event)>;

enum VTCMemTransferState : uint8_t {
    kXferIdle = 0,
    kXferReady = 1,
    kXferWaitCache = 5, // sending: neither side of the cache has a frame now
    kXferReceiving = 6,
    kXferSendingAck = 7,
    kXferWaitStreamBuffer = 11,
    kXferWaitVideoFrame = 12,
    kXferWaitMediaBuffer = 13,
    kXferWaitAudioFrame = 14,
    kXferWaitAudioPublish = 15,
    // sending: a message's header (and info body), then its bytes, then its acknowledgement
    kXferStreamHeader = 50,
    kXferStreamData = 51,
    kXferStreamAck = 52,
    kXferAudioHeader = 66,
    kXferAudioData = 67,
    kXferAudioAck = 68,
    kXferVideoHeader = 82,
    kXferVideoData = 83,
    kXferVideoAck = 84,
};

// Frames larger than this are skipped whole and counted, never cut; a frame that needs
// more records than its pool holds at all is skipped the same way.
inline constexpr uint32_t kDefaultMaxVideoFrameBytes = 16u << 20;
inline constexpr uint32_t kDefaultMaxAudioFrameBytes = 1u << 20;

// On a sending channel the frame and block counts are those sent (and confirmed when the
// connection acknowledges).
struct VTCMemChannelStats {
    uint32_t videoFrames = 0;
    uint32_t audioFrames = 0;
    uint32_t streamBlocks = 0;
    uint32_t droppedTooLarge = 0; // skipped whole: above the limit or the pool's size
    uint32_t droppedEmpty = 0; // announced with no bytes
    uint32_t poolWaits = 0; // times the channel waited for a pool record
    uint64_t bytesSent = 0; // frame and block bytes, without headers
    uint32_t notSent = 0; // given back unsent: audio switched off, empty, before the first key frame
    uint32_t droppedLagging = 0; // given back unsent because the reader fell behind
};

struct VTCMemConnectionStats {
    uint64_t bytesReceived = 0;
    uint32_t messagesSkipped = 0; // for channels not open or not started
    uint64_t bytesSkipped = 0;
    uint32_t rejectsSent = 0;
    ReceiveFault fault = ReceiveFault::None;
};

Status VTCMem_Init(uint32_t receivingConnections, uint32_t sendingConnections, uint32_t channelsPerConnection,
    uint16_t moduleId);
Status VTCMem_Deinit();

Status VTCMem_OpenConnection(
    uint8_t ackFlag, uint8_t direction, VTCMemIo& io, ConnectionFaultFn onFault, VTCMemConnection*& out);
Status VTCMem_CloseConnection(VTCMemConnection* connection);

// kind 1: a session on media cache `id` (notices to the module given at Init, with the
// channel's handle as user value); kind 2: an endpoint on memory-pool stream `id`. A
// receiving connection's channel writes into them, a sending connection's channel reads.
// `side` is the pools' Oriented value.
Status VTCMem_OpenChannel(VTCMemConnection* connection, uint16_t kind, int32_t id, uint8_t side,
    uint16_t channelId, ChannelEventFn onEvent, VTCMemChannel*& out);
// Receiving: ready for frames. Sending: ready, and the first pump runs after 20 ms.
Status VTCMem_StartChannel(VTCMemChannel* channel);
// A sending channel stops after the message it is writing (its acknowledgement can still
// come); a closed one is released once that message is written.
Status VTCMem_StopChannel(VTCMemChannel* channel);
Status VTCMem_CloseChannel(VTCMemChannel* channel);
Status VTCMem_SetChannelOption(VTCMemChannel* channel, uint8_t option);
Status VTCMem_SetChannelLimits(
    VTCMemChannel* channel, uint32_t maxVideoFrameBytes, uint32_t maxAudioFrameBytes);

// Completions and resumptions forwarded by the owner.
Status VTCMem_OnReadComplete(VTCMemConnection* connection, std::size_t bytes);
Status VTCMem_OnWriteComplete(VTCMemConnection* connection, const void* request);
Status VTCMem_OnTimer(VTCMemChannel* channel);
// Sending channels: run the pump now (audio side first), resume one side of a media
// cache channel as its notice would, or take the next block of a stream channel. Option
// byte 0 gives audio chains back unsent.
Status VTCMem_PumpSend(VTCMemChannel* channel);
Status VTCMem_SendAudio(VTCMemChannel* channel);
Status VTCMem_SendVideo(VTCMemChannel* channel);
Status VTCMem_SendStreamData(VTCMemChannel* channel);
// A media-pool notice (codes 0x110F-0x1114) whose payload is a channel handle.
Status VTCMem_OnPoolNotice(uint16_t code, uint32_t channelHandle);

uint32_t VTCMem_ChannelHandle(const VTCMemChannel* channel); // 0 for none
VTCMemTransferState VTCMem_TransferState(const VTCMemChannel* channel);
VTCMemChannelStats VTCMem_ChannelStats(const VTCMemChannel* channel);
VTCMemConnectionStats VTCMem_ConnectionStats(const VTCMemConnection* connection);

} // namespace kernel::memchan
