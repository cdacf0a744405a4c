// The sending side of the memory channels. A channel reads the frames published into a
// media cache (audio chains and video frames through one reader session) or the blocks of
// a memory-pool stream, and writes each as one framed message, straight from the pool
// records. Only one write of one message is in flight per channel; the completion of
// each write moves the channel on. With acknowledgements on, the next message waits for
// the receiver's confirmation of the previous one.
#include "kernel/memchan/MemChannelRecords.h"

#include <limits>
#include <optional>

namespace kernel::memchan {

namespace {

using Clock = std::chrono::steady_clock;

constexpr uint32_t kAudioStepsPerPass = 16; // the video side gets a turn after this many
constexpr uint32_t kStartDelayMs = 20;
constexpr uint32_t kStreamRetryMs = 50;
constexpr uint32_t kLagFrameLimit = 15;
constexpr auto kLagTimeLimit = std::chrono::milliseconds(500);
constexpr uint32_t kMaxChainLinks = 4096; // longer than any pool: a broken chain

// What one sending step did.
enum class Out {
    Written, // the first write of a message is out; its completion continues
    Nothing, // the pool has nothing now; its notice (or the timer) resumes
    Again, // a frame was given back unsent; the channel is still ready
    Stop, // failed, stopped or released: nothing more on this pass
};

void giveBackAudio(VTCMemChannel& ch)
{
    if (ch.out.chain)
        MPM_PutAudioFrame(ch.session, ch.out.chain);
    ch.out.chain = ch.out.link = nullptr;
    ch.out.linksLeft = 0;
}

void giveBackVideo(VTCMemChannel& ch)
{
    if (ch.out.frame)
        MPM_PutVideoFrame(ch.session, ch.out.frame);
    ch.out.frame = nullptr;
    ch.out.buffer = nullptr;
    ch.out.buffersLeft = 0;
}

void giveBackBlock(VTCMemChannel& ch)
{
    if (ch.out.block)
        MP_PutFrame(ch.session, ch.out.block);
    ch.out.block = nullptr;
    ch.out.blockLength = 0;
}

// The connection cannot carry this channel's messages any more: reported like a
// receiving fault, so the owner ends the data connection instead of going silent.
Out fail(VTCMemChannel& ch, ReceiveFault why)
{
    giveBackAudio(ch);
    giveBackVideo(ch);
    giveBackBlock(ch);
    ch.xfer = kXferIdle;
    stopReceiving(*ch.connection, why);
    return Out::Stop;
}

bool write(VTCMemChannel& ch, const uint8_t* data, std::size_t n, VTCMemTransferState next)
{
    ch.xfer = next;
    ch.writePending = true;
    if (ch.connection->io->write(&ch, { data, n }) == kStatusPending)
        return true;
    ch.writePending = false;
    return false;
}

// The first write of a message; its completion moves the channel on.
Out writeFirst(VTCMemChannel& ch, std::size_t n, VTCMemTransferState next)
{
    if (!write(ch, ch.sendBuffer, n, next))
        return fail(ch, ReceiveFault::IoFailure);
    return Out::Written;
}

std::size_t packHeader(VTCMemChannel& ch, uint16_t type, uint32_t length)
{
    VTC_FrameHeader h;
    h.channelId = ch.channelId;
    h.sequence = ch.sequence;
    h.type = type;
    h.length = length;
    std::size_t size = sizeof ch.sendBuffer;
    VTC_PackFrameHeader(h, ch.sendBuffer, size);
    return size;
}

// The header and the info body leave in one write; the records follow it one by one.
template <class Info>
Out writeHead(VTCMemChannel& ch, uint16_t type, std::size_t infoBytes, const Info& info,
    Status (*pack)(const Info&, std::span<uint8_t>, std::size_t&), VTCMemTransferState next)
{
    const std::size_t size = packHeader(ch, type, uint32_t(infoBytes));
    std::size_t body = sizeof ch.sendBuffer - size;
    pack(info, std::span(ch.sendBuffer).subspan(size), body);
    return writeFirst(ch, size + body, next);
}

// The links of an audio chain and the buffers of a video frame, read alike.
const uint8_t* dataOf(const MediaAudioFrame& p)
{
    return p.m_AF_pData;
}
const uint8_t* dataOf(const MediaBuffer& b)
{
    return b.m_MB_pData;
}
uint32_t lengthOf(const MediaAudioFrame& p)
{
    return std::min(p.m_AF_ulLength, p.m_AF_ulCapacity);
}
uint32_t lengthOf(const MediaBuffer& b)
{
    return std::min(b.m_MB_ulBytesUsed, b.m_MB_ulCapacity);
}
MediaAudioFrame* nextOf(const MediaAudioFrame& p)
{
    return p.m_AF_pNext;
}
MediaBuffer* nextOf(const MediaBuffer& b)
{
    return b.m_MB_pNext;
}

struct ChainWalk {
    uint64_t bytes = 0;
    uint32_t links = 0;
    bool more = false; // links left after `limit`
};

template <class Link> ChainWalk walkChain(const Link* first, uint32_t limit)
{
    ChainWalk w;
    const Link* p = first;
    for (; p && w.links < limit; p = nextOf(*p), ++w.links)
        w.bytes += lengthOf(*p);
    w.more = p != nullptr;
    return w;
}

// A step on a channel that is no longer open ends the pass.
bool closedForSending(VTCMemChannel& ch)
{
    if (ch.state == 1)
        return false;
    ch.xfer = kXferIdle;
    return true;
}

// Takes the next frame of one side of the cache into `held`. Without a frame it says what the
// step did: the channel is closed, the side waits for the pool's notice, or the channel failed.
template <class Frame>
std::optional<Out> takeFrame(
    VTCMemChannel& ch, int32_t (*get)(int32_t, Frame*&), Frame*& held, bool& sideWaits)
{
    if (closedForSending(ch))
        return Out::Stop;
    Frame* f = nullptr;
    const int32_t r = get(ch.session, f);
    if (r < 0 || r > 1 || (r == 0 && !f))
        return fail(ch, ReceiveFault::ChannelFailure);
    if (r == 1) { // nothing now: the pool's notice comes
        sideWaits = true;
        ch.xfer = kXferWaitCache;
        return Out::Nothing;
    }
    held = f;
    return std::nullopt;
}

// The frame taken goes back to the cache unsent, counted in `counter`; the channel stays ready.
Out giveBackUnsent(VTCMemChannel& ch, void (*giveBack)(VTCMemChannel&), uint32_t& counter)
{
    giveBack(ch);
    ++counter;
    return Out::Again;
}

Out sendAudio(VTCMemChannel& ch)
{
    if (const auto o = takeFrame(ch, &MPM_GetAudioFrame, ch.out.chain, ch.out.audioWait))
        return *o;
    const MediaAudioFrame* f = ch.out.chain;
    const ChainWalk w = walkChain(f, kMaxChainLinks);
    if (ch.option == 0 || w.bytes == 0 || w.more || w.bytes > std::numeric_limits<uint32_t>::max())
        return giveBackUnsent(ch, giveBackAudio, ch.stats.notSent);
    VTC_AudioInfo info;
    info.totalLength = uint32_t(w.bytes);
    info.streamType = f->m_AF_ulStreamType;
    info.sec = f->m_AF_ulSec;
    info.ms = f->m_AF_ulMs;
    info.mark = f->m_AF_ucMark;
    info.single = f->m_AF_pNext ? 0 : 1;
    ch.out.link = ch.out.chain;
    ch.out.linksLeft = w.links;
    return writeHead(ch, kMsgAudioFrame, kAudioInfoBytes, info, &VTC_PackAudioInfo, kXferAudioHeader);
}

Out sendVideo(VTCMemChannel& ch)
{
    if (const auto o = takeFrame(ch, &MPM_GetVideoFrame, ch.out.frame, ch.out.videoWait))
        return *o;
    const MediaVideoFrame* f = ch.out.frame;
    const auto now = Clock::now();
    const bool key = f->m_VF_bKeyFrame == 1;
    if (!ch.out.keySeen) {
        if (!key)
            return giveBackUnsent(ch, giveBackVideo, ch.stats.notSent);
        ch.out.keySeen = true;
        ch.out.lastKey = now;
        ch.out.lagFrames = 0;
    } else if (ch.side == 2) {
        if (MPM_GetReadState(ch.session) == kReadStateKeyFrameWaiting) {
            ++ch.out.lagFrames;
            if (ch.out.lagFrames > kLagFrameLimit || now - ch.out.lastKey > kLagTimeLimit)
                return giveBackUnsent(ch, giveBackVideo, ch.stats.droppedLagging);
        } else if (key) {
            ch.out.lagFrames = 0;
            ch.out.lastKey = now;
        }
    }
    // The bytes written must be the bytes announced, or the receiver loses the framing.
    const ChainWalk w = walkChain(f->m_VF_pFirstBuffer, f->m_VF_ulBufferCount);
    if (f->m_VF_ulVideoFrameSize == 0 || w.links != f->m_VF_ulBufferCount
        || w.bytes != f->m_VF_ulVideoFrameSize)
        return giveBackUnsent(ch, giveBackVideo, ch.stats.notSent);
    VTC_VideoInfo info;
    std::copy(std::begin(f->m_VF_ulHeader), std::end(f->m_VF_ulHeader), info.attributes);
    info.bufferCount = f->m_VF_ulBufferCount;
    info.frameSize = f->m_VF_ulVideoFrameSize;
    info.sec = f->m_VF_ulSec;
    info.ms = f->m_VF_ulMs;
    info.streamType = f->m_VF_pFirstBuffer ? f->m_VF_pFirstBuffer->m_MB_ulStreamType : 0;
    info.keyFrame = key ? 1 : 0;
    info.lastAttributeZero = f->m_VF_ulHeader[5] == 0 ? 1 : 0;
    ch.out.buffer = f->m_VF_pFirstBuffer;
    ch.out.buffersLeft = f->m_VF_ulBufferCount;
    return writeHead(ch, kMsgVideoFrame, kVideoInfoBytes, info, &VTC_PackVideoInfo, kXferVideoHeader);
}

Out sendStream(VTCMemChannel& ch)
{
    if (closedForSending(ch))
        return Out::Stop;
    uint32_t length = 0;
    void* data = nullptr;
    const int32_t r = MP_GetFrame(ch.session, length, data);
    if (r == kMpNothingNow) {
        ch.xfer = kXferWaitStreamBuffer;
        ch.connection->io->armTimer(ch, kStreamRetryMs);
        return Out::Nothing;
    }
    if (r != 0 || (!data && length > 0))
        return fail(ch, ReceiveFault::ChannelFailure);
    ch.out.block = data;
    ch.out.blockLength = length;
    return writeFirst(ch, packHeader(ch, kMsgStreamBlock, length), kXferStreamHeader);
}

// Runs the audio side (up to 16 chains) and then one video step, while the channel is
// ready; both sides waiting for the cache ends the pass until a notice comes.
void pump(VTCMemChannel& ch, bool videoFirst)
{
    if (ch.xfer != kXferReady || ch.kind != kChannelKindCache)
        return;
    if (!videoFirst) {
        for (uint32_t i = 0; i < kAudioStepsPerPass; ++i) {
            const Out o = sendAudio(ch);
            if (o == Out::Written || o == Out::Stop)
                return;
            if (o == Out::Nothing) {
                ch.xfer = kXferReady; // the video side's turn
                break;
            }
        }
    }
    const Out o = sendVideo(ch);
    if (o == Out::Written || o == Out::Stop)
        return;
    if (o == Out::Nothing && !ch.out.audioWait)
        ch.xfer = kXferReady;
    if (ch.xfer == kXferReady)
        ch.connection->io->armTimer(ch, 0); // more to do: the next pass from the timer
}

// The next block, when the channel is ready; its write's completion continues.
void streamPass(VTCMemChannel& ch)
{
    if (ch.xfer == kXferReady && ch.kind == kChannelKindStream)
        sendStream(ch);
}

// The receiver has the whole message (or, without acknowledgements, it has been written).
void completeMessage(VTCMemChannel& ch)
{
    ++ch.sequence;
    if (ch.out.chain) {
        ++ch.stats.audioFrames;
        ch.stats.bytesSent += walkChain(ch.out.chain, kMaxChainLinks).bytes;
    } else if (ch.out.frame) {
        ++ch.stats.videoFrames;
        ch.stats.bytesSent += ch.out.frame->m_VF_ulVideoFrameSize;
    } else {
        ++ch.stats.streamBlocks;
        ch.stats.bytesSent += ch.out.blockLength;
    }
    giveBackAudio(ch);
    giveBackVideo(ch);
    giveBackBlock(ch);
    ch.xfer = ch.state == 1 ? kXferReady : kXferIdle;
}

// Moves on after the last write of a message: continue with the side `videoNext` names,
// or wait for the acknowledgement.
void endMessage(VTCMemChannel& ch, VTCMemTransferState ackState, bool videoNext)
{
    if (ch.out.releaseWhenDone) {
        report(ch, kChannelClosed);
        releaseChannel(ch);
        return;
    }
    if (ch.ack) {
        ch.xfer = ackState;
        return;
    }
    completeMessage(ch);
    if (ch.kind == kChannelKindStream)
        streamPass(ch);
    else
        pump(ch, videoNext);
}

// Writes the next link of the message being sent (empty ones are passed over); false when
// none is left.
template <class Link>
bool writeNext(VTCMemChannel& ch, Link*& cursor, uint32_t& left, VTCMemTransferState next)
{
    while (cursor && left > 0 && lengthOf(*cursor) == 0) {
        cursor = nextOf(*cursor);
        --left;
    }
    if (!cursor || left == 0)
        return false;
    const Link& p = *cursor;
    cursor = nextOf(p);
    --left;
    if (!write(ch, dataOf(p), lengthOf(p), next))
        fail(ch, ReceiveFault::IoFailure);
    return true;
}

bool waitingForAck(const VTCMemChannel& ch)
{
    return ch.xfer == kXferStreamAck || ch.xfer == kXferAudioAck || ch.xfer == kXferVideoAck;
}

} // namespace

namespace send {

int32_t openSession(uint16_t kind, int32_t id, uint8_t side, uint32_t handle, uint16_t moduleId)
{
    return kind == kChannelKindCache ? MPM_RegisterSession(id, side, kSessionReader, handle, moduleId)
                                     : MP_OpenStreamNotify(id, side, side == 1 ? 2 : 1, 1, moduleId, handle);
}

void start(VTCMemChannel& ch)
{
    ch.out.audioWait = ch.out.videoWait = false;
    ch.xfer = kXferReady;
    ch.connection->io->armTimer(ch, kStartDelayMs);
}

void stop(VTCMemChannel& ch)
{
    // A message being written is finished (the connection is shared; a cut message
    // would break the receiver's framing), and an acknowledgement can still be taken.
    if (ch.writePending || waitingForAck(ch))
        return;
    if (ch.xfer == kXferWaitCache)
        ch.out.audioWait = ch.out.videoWait = false;
    ch.xfer = kXferIdle;
}

bool close(VTCMemChannel& ch)
{
    if (!ch.writePending)
        return true;
    ch.out.releaseWhenDone = true;
    return false;
}

void release(VTCMemChannel& ch)
{
    giveBackAudio(ch);
    giveBackVideo(ch);
    giveBackBlock(ch);
}

void onWritten(VTCMemChannel& ch)
{
    ch.writePending = false;
    switch (ch.xfer) {
    case kXferAudioHeader:
    case kXferAudioData:
        if (!writeNext(ch, ch.out.link, ch.out.linksLeft, kXferAudioData))
            endMessage(ch, kXferAudioAck, true); // the other side's turn, as after an acknowledgement
        return;
    case kXferVideoHeader:
    case kXferVideoData:
        if (!writeNext(ch, ch.out.buffer, ch.out.buffersLeft, kXferVideoData))
            endMessage(ch, kXferVideoAck, false);
        return;
    case kXferStreamHeader:
        if (ch.out.blockLength > 0) {
            if (!write(ch, static_cast<const uint8_t*>(ch.out.block), ch.out.blockLength, kXferStreamData))
                fail(ch, ReceiveFault::IoFailure);
            return;
        }
        endMessage(ch, kXferStreamAck, false);
        return;
    case kXferStreamData:
        endMessage(ch, kXferStreamAck, false);
        return;
    default:
        if (ch.out.releaseWhenDone) {
            report(ch, kChannelClosed);
            releaseChannel(ch);
        }
        return;
    }
}

void onTimer(VTCMemChannel& ch)
{
    if (ch.state != 1)
        return;
    if (ch.kind == kChannelKindStream) {
        if (ch.xfer == kXferWaitStreamBuffer)
            ch.xfer = kXferReady;
        streamPass(ch);
        return;
    }
    pump(ch, false);
}

void onNotice(VTCMemChannel& ch, uint16_t code)
{
    if (ch.kind != kChannelKindCache || ch.state != 1)
        return;
    const bool video = code == kNoticeVideoFrameReady;
    if (!video && code != kNoticeAudioFrameReady)
        return;
    (video ? ch.out.videoWait : ch.out.audioWait) = false;
    if (ch.xfer != kXferWaitCache)
        return; // busy with a message: the side is asked again after it
    ch.xfer = kXferReady;
    pump(ch, video);
}

void onAck(VTCMemChannel& ch, uint16_t sequence)
{
    if (!waitingForAck(ch) || sequence != ch.sequence || ch.out.releaseWhenDone)
        return;
    const VTCMemTransferState was = ch.xfer;
    completeMessage(ch);
    if (was == kXferStreamAck)
        streamPass(ch);
    else
        pump(ch, was == kXferAudioAck);
}

void onReject(VTCMemChannel& ch, uint16_t sequence)
{
    // Only a reject of the message in flight counts: headers being written (50, 66, 82)
    // or an acknowledgement being waited for.
    const bool inFlight = ch.xfer == kXferStreamHeader || ch.xfer == kXferAudioHeader
        || ch.xfer == kXferVideoHeader || waitingForAck(ch);
    if (!inFlight || sequence != ch.sequence || ch.out.releaseWhenDone)
        return;
    report(ch, kChannelRejected);
    ch.state = 3;
    if (!close(ch))
        return; // closed is reported when the write out completes and the record is free
    report(ch, kChannelClosed);
    releaseChannel(ch);
}

} // namespace send

namespace {

// Runs one of the sending side's steps on a started sending channel.
template <class Fn> Status onSendingChannel(VTCMemChannel* ch, Fn fn)
{
    if (!validChannel(ch))
        return kStatusInvalid;
    Unlocked guard(*ch->connection);
    if (ch->direction != kDirectionSend || ch->state != 1)
        return kStatusInvalidOp;
    fn(*ch);
    return kSuccess;
}

} // namespace

Status VTCMem_PumpSend(VTCMemChannel* ch)
{
    return onSendingChannel(ch, [](VTCMemChannel& c) { send::onTimer(c); });
}

Status VTCMem_SendAudio(VTCMemChannel* ch)
{
    return onSendingChannel(ch, [](VTCMemChannel& c) { send::onNotice(c, kNoticeAudioFrameReady); });
}

Status VTCMem_SendVideo(VTCMemChannel* ch)
{
    return onSendingChannel(ch, [](VTCMemChannel& c) { send::onNotice(c, kNoticeVideoFrameReady); });
}

Status VTCMem_SendStreamData(VTCMemChannel* ch)
{
    return onSendingChannel(ch, [](VTCMemChannel& c) { send::onTimer(c); });
}

} // namespace kernel::memchan
