/*
 * Receives messages from a data connection into media pools, one read at a time, driven by the I/O
 * layer's completions. A connection reads a 12-byte header, then an info body for video and audio,
 * and finds the channel the header names. The payload is read straight into pool records (video
 * buffers or chained audio records) or into a stream slot; each completed frame is published and,
 * when the connection acknowledges, confirmed with an ack header. Messages no ready channel can
 * take are read into the connection buffer and thrown away, with a reject reply where one is due.
 * A step that runs out of pool room parks the channel until VTCMem_OnPoolNotice or VTCMem_OnTimer
 * resumes it, while sending channels hand their events to send::. A single process-wide Module
 * holds the fixed arrays of connections and channels and the free lists they are handed out from.
 */
#include "kernel/memchan/MemChannel.h"

#include "kernel/memchan/MemChannelRecords.h"

#include "kernel/base/RecordPool.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/media/MpStream.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

namespace kernel::memchan {

using namespace kernel::base;
using namespace kernel::media;

namespace {

// Skip reads go into the connection buffer in pieces of at most this many bytes: skipping 600
// bytes takes reads of 256, 256 and 88 when each read returns all it asked for.
constexpr std::size_t kSkipReadBytes = 256; // bytes per read when throwing data away

// What a channel's receive step tells the connection.
enum class Step { Done, Pending, Drop, Fail };

} // namespace

namespace {

// Process-wide state, with `mutex` guarding `started` and the free lists; each connection owns a
// contiguous run of perConnection records in `channels`.
struct Module {
    std::mutex mutex; // "VTCMem Module"
    bool started = false;
    uint16_t moduleId = 0;
    std::unique_ptr<VTCMemConnection[]> connections;
    std::unique_ptr<VTCMemChannel[]> channels;
    // Receiving connections take the first `receiving` places in `connections`, sending ones the
    // rest.
    uint32_t receiving = 0;
    uint32_t sending = 0;
    uint32_t perConnection = 0;
    // Records are handed out from the back and returned to the back.
    std::vector<VTCMemConnection*> freeReceiving;
    std::vector<VTCMemConnection*> freeSending;
};

Module& module()
{
    // Function-local static built on first use; VTCMem_Deinit frees its arrays but the object
    // itself lives on.
    static Module m;
    return m;
}

// ---- connection side ----

} // namespace

// rxState 0 means no read is expected, 1 a header read, 2 an info body, 3 a payload or skip, and 4
// a reply write out. Only the first fault is recorded and flagged in faultDue, with the bytes
// received and the header at that moment; later calls only stop receiving.
void stopReceiving(VTCMemConnection& c, ReceiveFault fault)
{
    c.rxState = 0;
    if (c.stats.fault != ReceiveFault::None)
        return;
    c.stats.fault = fault;
    c.faultDue = true;
    c.faultReport = { fault, c.stats.bytesReceived, c.header };
}

namespace {

bool postRead(VTCMemConnection& c, uint8_t* into, std::size_t n)
{
    // Only a pending read counts as posted; any other result stops receiving with IoFailure and
    // returns false, so no read is left outstanding.
    if (c.io->read({ into, n }) == kStatusPending) {
        c.readPending = true;
        return true;
    }
    stopReceiving(c, ReceiveFault::IoFailure);
    return false;
}

void postHeaderRead(VTCMemConnection& c)
{
    // The postRead result is dropped here; a failure shows as rxState 0, which
    // VTCMem_OpenConnection checks.
    c.rxState = 1;
    c.got = 0;
    postRead(c, c.buffer, kFrameHeaderBytes);
}

// A reply header (acknowledgement or reject) written by the connection itself.
void writeReply(VTCMemConnection& c, uint16_t type)
{
    VTC_FrameHeader h;
    // The reply echoes the channel id and sequence of the header it answers.
    h.channelId = c.header.channelId;
    h.sequence = c.header.sequence;
    h.type = type;
    std::size_t size = sizeof c.replyBuffer;
    VTC_PackFrameHeader(h, c.replyBuffer, size);
    // State 4 posts no read; VTCMem_OnWriteComplete, given the connection itself as the request,
    // posts the next header read.
    c.rxState = 4;
    if (c.io->write(&c, { c.replyBuffer, size }) != kStatusPending)
        stopReceiving(c, ReceiveFault::IoFailure);
}

void continueSkip(VTCMemConnection& c)
{
    // While bytes remain, each read takes up to kSkipReadBytes into c.buffer, and onRead counts
    // them off.
    if (c.skip > 0) {
        postRead(c, c.buffer, static_cast<std::size_t>(std::min<uint64_t>(c.skip, kSkipReadBytes)));
        return;
    }
    // A reject takes precedence over an ack, and either goes out only when the connection
    // acknowledges; otherwise the next header read follows directly.
    if (c.ack && c.rejectDue) {
        ++c.stats.rejectsSent;
        writeReply(c, kMsgReject);
    } else if (c.ack && c.ackAfterSkip) {
        writeReply(c, kMsgAck);
    } else {
        postHeaderRead(c);
    }
}

void startSkip(VTCMemConnection& c, uint64_t bytes, bool counted = true)
{
    // Clearing `current` sends the coming reads down onRead's skip path. `counted` is false for a
    // channel's drop, which is counted on the channel instead. Zero bytes go straight to the reply
    // or the next header.
    c.current = nullptr;
    c.skip = bytes;
    c.rxState = 3;
    if (counted) {
        ++c.stats.messagesSkipped;
        c.stats.bytesSkipped += bytes;
    }
    continueSkip(c);
}

// ---- channel side ----

void discardVideo(VTCMemChannel& ch)
{
    if (ch.frame)
        MPM_FreeVideoFrame(ch.session, ch.frame);
    // Both pointers are cleared so a second discard does nothing.
    ch.frame = nullptr;
    ch.buffer = nullptr;
}

void discardAudio(VTCMemChannel& ch)
{
    MediaAudioFrame* f = ch.chainHead;
    while (f) {
        // The next link is read before the record is freed.
        MediaAudioFrame* following = f->m_AF_pNext;
        MPM_FreeAudioFrame(ch.session, f);
        f = following;
    }
    ch.chainHead = ch.chainTail = nullptr;
}

void discardBlock(VTCMemChannel& ch)
{
    // A slot never put is released, not published.
    if (ch.block)
        MP_ReleaseFrame(ch.session, ch.block);
    ch.block = nullptr;
}

Step fail(VTCMemChannel& ch)
{
    // Everything the channel holds in flight is given back and it is left idle, so later messages
    // for it are skipped until VTCMem_StartChannel makes it ready again; afterStep then stops the
    // connection.
    discardVideo(ch);
    discardAudio(ch);
    discardBlock(ch);
    ch.xfer = kXferIdle;
    return Step::Fail;
}

// A frame or block is complete: confirm it when the sender waits for that.
Step finishFrame(VTCMemChannel& ch)
{
    // State 3 is what VTCMem_CloseChannel sets: the frame ends with a closed report and no
    // acknowledgement.
    if (ch.state == 3) {
        report(ch, kChannelClosed);
        ch.xfer = kXferReady;
        return Step::Done;
    }
    // The ack is written from the channel's own sendBuffer with the channel as request;
    // VTCMem_OnWriteComplete then returns it to kXferReady. Until then the channel is not ready,
    // and a message arriving for it is skipped.
    if (ch.ack) {
        VTC_FrameHeader h;
        h.channelId = ch.channelId;
        h.sequence = ch.sequence;
        h.type = kMsgAck;
        std::size_t size = sizeof ch.sendBuffer;
        VTC_PackFrameHeader(h, ch.sendBuffer, size);
        ch.xfer = kXferSendingAck;
        ch.writePending = true;
        if (ch.connection->io->write(&ch, { ch.sendBuffer, size }) != kStatusPending) {
            ch.writePending = false;
            ch.xfer = kXferIdle;
            return Step::Fail;
        }
        return Step::Done;
    }
    // Without acknowledgements the channel can take its next message at once.
    ch.xfer = kXferReady;
    return Step::Done;
}

bool tooLarge(uint64_t bytes, uint32_t limit, uint32_t recordBytes, uint32_t poolRecords)
{
    // Records needed, rounded up in 64 bits so the addition cannot overflow: 10000 bytes in
    // 4096-byte records need 3.
    const uint64_t records = (bytes + recordBytes - 1) / recordBytes;
    return bytes > limit || records > poolRecords;
}

Step postVideoRead(VTCMemChannel& ch)
{
    MediaBuffer& b = *ch.buffer;
    // A read never spans two buffers: with capacity 4096, 1000 used and 5000 due, it asks for
    // 3096.
    const uint32_t n = std::min(b.m_MB_ulCapacity - b.m_MB_ulBytesUsed, ch.due);
    return postRead(*ch.connection, b.m_MB_pData + b.m_MB_ulBytesUsed, n) ? Step::Pending : Step::Fail;
}

Step nextVideoBuffer(VTCMemChannel& ch)
{
    MediaBuffer* b = nullptr;
    const int32_t r = MPM_GetMediaBuffer(ch.session, b);
    // A negative result fails the channel; 1 means the pool has no buffer now, and the channel
    // waits for kNoticeMediaBufferFree.
    if (r < 0)
        return fail(ch);
    if (r == 1) {
        ch.xfer = kXferWaitMediaBuffer;
        ++ch.stats.poolWaits;
        return Step::Pending;
    }
    b->m_MB_pData = b->m_MB_pPayload;
    b->m_MB_ulBytesUsed = 0;
    b->m_MB_ulStreamType = ch.videoInfo.streamType;
    // The new buffer joins the frame's doubly linked chain, as its first buffer when none is held
    // yet.
    b->m_MB_pPrev = ch.buffer;
    if (ch.buffer)
        ch.buffer->m_MB_pNext = b;
    else
        ch.frame->m_VF_pFirstBuffer = b;
    ch.buffer = b;
    // The buffer count is the receiver's own, kept as the chain grows.
    ++ch.frame->m_VF_ulBufferCount;
    ch.xfer = kXferReceiving;
    return postVideoRead(ch);
}

Step receiveVideoFrame(VTCMemChannel& ch)
{
    // An empty frame takes no pool records.
    if (ch.videoInfo.frameSize == 0)
        return Step::Done;
    // A frame is taken once per message; after a wait for one, VTCMem_OnPoolNotice retries here on
    // kNoticeVideoRoomFree.
    if (!ch.frame) {
        MediaVideoFrame* f = nullptr;
        const int32_t r = MPM_GetVideoFrame(ch.session, f);
        if (r < 0)
            return fail(ch);
        if (r == 1) {
            ch.xfer = kXferWaitVideoFrame;
            ++ch.stats.poolWaits;
            return Step::Pending;
        }
        std::copy(std::begin(ch.videoInfo.attributes), std::end(ch.videoInfo.attributes), f->m_VF_ulHeader);
        f->m_VF_ulSec = ch.videoInfo.sec;
        f->m_VF_ulMs = ch.videoInfo.ms;
        f->m_VF_bKeyFrame = ch.videoInfo.keyFrame;
        f->m_VF_ulVideoFrameSize = ch.videoInfo.frameSize;
        f->m_VF_ulBufferCount = 0;
        f->m_VF_pFirstBuffer = nullptr;
        ch.frame = f;
        ch.buffer = nullptr;
        // `due` counts down the whole frame across all its buffers.
        ch.due = ch.videoInfo.frameSize;
        ch.xfer = kXferReceiving;
    }
    return nextVideoBuffer(ch);
}

Step onVideoData(VTCMemChannel& ch, std::size_t n)
{
    MediaBuffer* b = ch.buffer;
    // A completion that arrives while not receiving, or reports more than the buffer's room or the
    // bytes due, fails the channel.
    if (ch.xfer != kXferReceiving || !b || n > b->m_MB_ulCapacity - b->m_MB_ulBytesUsed || n > ch.due)
        return fail(ch);
    ch.due -= static_cast<uint32_t>(n);
    b->m_MB_ulBytesUsed += static_cast<uint32_t>(n);
    if (ch.due > 0)
        return b->m_MB_ulBytesUsed == b->m_MB_ulCapacity ? nextVideoBuffer(ch) : postVideoRead(ch);
    // The last buffer is marked and the whole frame published; its pointers are cleared only on
    // success, so fail can still free it.
    b->m_MB_bLast = 1;
    if (MPM_PutVideoFrame(ch.session, ch.frame) != 0)
        return fail(ch);
    ch.frame = nullptr;
    ch.buffer = nullptr;
    ++ch.stats.videoFrames;
    return finishFrame(ch);
}

Step postAudioRead(VTCMemChannel& ch)
{
    MediaAudioFrame& f = *ch.chainTail;
    // As for video, a read stays within the tail record's room and the bytes due.
    const uint32_t n = std::min(f.m_AF_ulCapacity - f.m_AF_ulLength, ch.due);
    return postRead(*ch.connection, f.m_AF_pData + f.m_AF_ulLength, n) ? Step::Pending : Step::Fail;
}

// Each call appends one audio record, so a frame larger than one record spans a chain linked by
// m_AF_pNext, which finishAudioFrame publishes as a whole. A wait here is resumed by
// kNoticeAudioRecordFree.
Step receiveAudioFrame(VTCMemChannel& ch)
{
    MediaAudioFrame* f = nullptr;
    const int32_t r = MPM_GetAudioFrame(ch.session, f);
    if (r < 0)
        return fail(ch);
    if (r == 1) {
        ch.xfer = kXferWaitAudioFrame;
        ++ch.stats.poolWaits;
        return Step::Pending;
    }
    f->m_AF_pData = f->m_AF_pPayload;
    f->m_AF_ulLength = 0;
    f->m_AF_ulStreamType = ch.audioInfo.streamType;
    f->m_AF_ulSec = ch.audioInfo.sec;
    f->m_AF_ulMs = ch.audioInfo.ms;
    f->m_AF_ucMark = ch.audioInfo.mark;
    f->m_AF_pPrev = ch.chainTail;
    if (ch.chainTail)
        ch.chainTail->m_AF_pNext = f;
    else
        ch.chainHead = f;
    ch.chainTail = f;
    ch.xfer = kXferReceiving;
    return postAudioRead(ch);
}

Step finishAudioFrame(VTCMemChannel& ch)
{
    // 1 means there is no room to publish yet: the chain is kept and kNoticeAudioSlotFree retries
    // the publish.
    const int32_t r = MPM_PutAudioFrame(ch.session, ch.chainHead);
    if (r == 1) {
        ch.xfer = kXferWaitAudioPublish;
        ++ch.stats.poolWaits;
        return Step::Pending;
    }
    if (r != 0)
        return fail(ch);
    // The pools hold the chain now, so it is forgotten rather than freed.
    ch.chainHead = ch.chainTail = nullptr;
    ++ch.stats.audioFrames;
    return finishFrame(ch);
}

Step onAudioData(VTCMemChannel& ch, std::size_t n)
{
    MediaAudioFrame* f = ch.chainTail;
    if (ch.xfer != kXferReceiving || !f || n > f->m_AF_ulCapacity - f->m_AF_ulLength || n > ch.due)
        return fail(ch);
    ch.due -= static_cast<uint32_t>(n);
    f->m_AF_ulLength += static_cast<uint32_t>(n);
    if (ch.due > 0)
        return f->m_AF_ulLength == f->m_AF_ulCapacity ? receiveAudioFrame(ch) : postAudioRead(ch);
    return finishAudioFrame(ch);
}

Step receiveStreamBlock(VTCMemChannel& ch)
{
    uint32_t size = ch.blockLength;
    void* data = nullptr;
    // `size` asks for a slot of the block's length.
    const int32_t r = MP_GetFrame(ch.session, size, data);
    // Stream channels get no pool notice (VTCMem_OnPoolNotice refuses them); a timer of 50 is
    // armed instead, and VTCMem_OnTimer retries.
    if (r == kMpNothingNow) {
        ch.xfer = kXferWaitStreamBuffer;
        ++ch.stats.poolWaits;
        ch.connection->io->armTimer(ch, 50);
        return Step::Pending;
    }
    // A block larger than the stream's frame size is skipped by the connection, with an ack
    // afterwards if the channel acknowledges.
    if (r == kMpTooBig) {
        ++ch.stats.droppedTooLarge;
        return Step::Drop;
    }
    // A reclaimed result still gives a slot, so it is used like plain success.
    if (r != 0 && r != kMpReclaimed)
        return fail(ch);
    ch.block = data;
    ch.blockFilled = 0;
    ch.xfer = kXferReceiving;
    // An empty block is published at once with no read.
    if (ch.blockLength == 0) {
        MP_PutFrame(ch.session, ch.block);
        ch.block = nullptr;
        ++ch.stats.streamBlocks;
        return finishFrame(ch);
    }
    return postRead(*ch.connection, static_cast<uint8_t*>(data), ch.blockLength) ? Step::Pending : Step::Fail;
}

Step onStreamData(VTCMemChannel& ch, std::size_t n)
{
    // A completion beyond the block's remaining bytes, or with no slot held, fails the channel.
    if (ch.xfer != kXferReceiving || !ch.block || n > ch.blockLength - ch.blockFilled)
        return fail(ch);
    ch.blockFilled += static_cast<uint32_t>(n);
    if (ch.blockFilled < ch.blockLength)
        return postRead(*ch.connection, static_cast<uint8_t*>(ch.block) + ch.blockFilled,
                   ch.blockLength - ch.blockFilled)
            ? Step::Pending
            : Step::Fail;
    // The block is cleared before r is checked, so fail does not release a slot already handed to
    // MP_PutFrame.
    const int32_t r = MP_PutFrame(ch.session, ch.block);
    ch.block = nullptr;
    if (r != 0)
        return fail(ch);
    ++ch.stats.streamBlocks;
    return finishFrame(ch);
}

// What the connection does after a channel step.
void afterStep(VTCMemConnection& c, VTCMemChannel& ch, Step step, uint64_t dropBytes)
{
    // Pending leaves rxState 3: either a read is out or the channel waits for the pools or a
    // timer.
    switch (step) {
    case Step::Pending:
        c.rxState = 3;
        return;
    case Step::Done:
        // Done posts the next header read unless receiving has already stopped.
        if (c.rxState != 0)
            postHeaderRead(c);
        return;
    case Step::Drop:
        // A dropped payload is skipped without a reject and uncounted on the connection, and is
        // acknowledged afterwards if the channel acknowledges.
        c.rejectDue = false;
        c.ackAfterSkip = ch.ack != 0;
        startSkip(c, dropBytes, false);
        return;
    case Step::Fail:
        // An earlier fault, such as IoFailure from a failed read, is kept over ChannelFailure.
        stopReceiving(c, c.stats.fault == ReceiveFault::None ? ReceiveFault::ChannelFailure : c.stats.fault);
        return;
    }
}

bool receivingAndStarted(const VTCMemChannel* ch)
{
    // Ready means started, receiving and idle between messages; a channel still sending its ack,
    // or not yet started through VTCMem_StartChannel, is not ready.
    return ch && ch->state == 1 && ch->direction == kDirectionReceive && ch->xfer == kXferReady;
}

void onInfoComplete(VTCMemConnection& c)
{
    const bool video = c.header.type == kMsgVideoFrame;
    VTC_VideoInfo vinfo;
    VTC_AudioInfo ainfo;
    // The unpack results go unchecked: c.buffer holds exactly the body onRead waited for.
    std::size_t size = video ? kVideoInfoBytes : kAudioInfoBytes;
    if (video)
        VTC_UnpackVideoInfo(vinfo, c.buffer, size);
    else
        VTC_UnpackAudioInfo(ainfo, c.buffer, size);
    const uint64_t bytes = video ? vinfo.frameSize : ainfo.totalLength;
    VTCMemChannel* ch = c.current;
    // A message for no ready cache channel is skipped and counted; the rejectDue set in
    // onHeaderComplete decides whether a reject follows.
    if (!receivingAndStarted(ch) || ch->kind != kChannelKindCache) {
        startSkip(c, bytes);
        return;
    }
    ch->sequence = c.header.sequence;
    c.ackAfterSkip = false;
    // An empty frame uses no pool records and is finished, and acknowledged, at once.
    if (bytes == 0) {
        ++ch->stats.droppedEmpty;
        afterStep(c, *ch, finishFrame(*ch), 0);
        return;
    }
    MediaPoolCounts total, available;
    // Limits use the pool totals, not what is free now: a frame needing more records than the pool
    // owns is dropped rather than waited for.
    MPM_GetPoolCounts(total, available);
    const bool drop = video ? tooLarge(bytes, ch->maxVideoBytes, kMediaBufferPayload, total.mediaBuffers)
                            : tooLarge(bytes, ch->maxAudioBytes, kAudioFramePayload, total.audioFrames);
    if (drop) {
        ++ch->stats.droppedTooLarge;
        afterStep(c, *ch, Step::Drop, bytes);
        return;
    }
    // Both sizes are 32-bit on the wire, so the narrowing loses nothing.
    ch->due = static_cast<uint32_t>(bytes);
    if (video) {
        ch->videoInfo = vinfo;
        afterStep(c, *ch, receiveVideoFrame(*ch), bytes);
    } else {
        ch->audioInfo = ainfo;
        afterStep(c, *ch, receiveAudioFrame(*ch), bytes);
    }
}

VTCMemChannel* findChannel(VTCMemConnection& c, uint16_t channelId)
{
    // Only open records (state not 0) match, so a closed channel's id can be opened again.
    for (uint32_t i = 0; i < c.channelCount; ++i)
        if (c.channels[i].state != 0 && c.channels[i].channelId == channelId)
            return &c.channels[i];
    return nullptr;
}

void onHeaderComplete(VTCMemConnection& c)
{
    std::size_t size = kFrameHeaderBytes;
    VTC_FrameHeader h;
    if (VTC_UnpackFrameHeader(h, c.buffer, size) != kSuccess) {
        // The header is cleared but its raw first two bytes are kept, so the fault report shows
        // the bad magic.
        c.header = {};
        c.header.magic = uint16_t(c.buffer[0] << 8 | c.buffer[1]);
        stopReceiving(c, ReceiveFault::BadMagic);
        return;
    }
    c.header = h;
    VTCMemChannel* ch = findChannel(c, h.channelId);
    // A started channel takes the message, and rejectDue makes a later skip send a reject. For a
    // stopped or closing channel, a receiving one's message is skipped silently, while a sending
    // one stays current for acks. An unknown id is skipped with a reject.
    if (ch && ch->state == 1) {
        c.current = ch;
        c.rejectDue = true;
    } else if (ch) {
        c.current = ch->direction == kDirectionSend ? ch : nullptr;
        c.rejectDue = false;
    } else {
        c.current = nullptr;
        c.rejectDue = true;
    }
    c.ackAfterSkip = false;
    switch (h.type) {
    case kMsgVideoFrame:
    case kMsgAudioFrame: {
        const std::size_t infoBytes = h.type == kMsgVideoFrame ? kVideoInfoBytes : kAudioInfoBytes;
        // The header length of a frame message must equal the info body size exactly; any other
        // value stops the connection.
        if (h.length != infoBytes) {
            stopReceiving(c, ReceiveFault::BadInfoLength);
            return;
        }
        c.rxState = 2;
        c.got = 0;
        postRead(c, c.buffer, infoBytes);
        return;
    }
    case kMsgStreamBlock:
        // Stream blocks have no info body: the header's length is the slot size to ask for.
        if (receivingAndStarted(c.current) && c.current->kind == kChannelKindStream) {
            VTCMemChannel& sc = *c.current;
            sc.sequence = h.sequence;
            sc.blockLength = h.length;
            afterStep(c, sc, receiveStreamBlock(sc), h.length);
        } else {
            startSkip(c, h.length);
        }
        return;
    case kMsgAck:
    case kMsgReject:
        // Only sending channels wait for these; a receiving side has nothing to confirm.
        if (c.current && c.current->direction == kDirectionSend) {
            if (h.type == kMsgAck)
                send::onAck(*c.current, h.sequence);
            else
                send::onReject(*c.current, h.sequence);
        }
        // Ack and reject carry no body, so the next header read follows at once.
        postHeaderRead(c);
        return;
    default:
        stopReceiving(c, ReceiveFault::UnknownType);
        return;
    }
}

// Bytes of the channel's current frame or block still to come after `n` more arrived.
uint64_t stillDue(const VTCMemChannel& ch, std::size_t n)
{
    // The `n` bytes that just arrived are not yet counted in due or blockFilled: with 1000 due and
    // 300 arrived, 700 remain; more arrived than due gives 0.
    const uint64_t due = ch.kind == kChannelKindStream ? uint64_t(ch.blockLength) - ch.blockFilled : ch.due;
    return due > n ? due - n : 0;
}

// The rest of a frame whose channel was closed is thrown away, with no reply.
void skipRestOfClosed(VTCMemConnection& c, VTCMemChannel& ch, std::size_t n)
{
    // The remainder is taken before releaseChannel resets the record; the skip that follows is
    // counted but never replied to.
    const uint64_t remaining = stillDue(ch, n);
    // Releasing first gives back the records the last read landed in.
    releaseChannel(ch);
    c.rejectDue = false;
    c.ackAfterSkip = false;
    startSkip(c, remaining);
}

void onRead(VTCMemConnection& c, std::size_t n)
{
    c.readPending = false;
    c.stats.bytesReceived += n;
    if (n == 0) {
        c.rxState = 0; // the connection ended; the owner closes it
        return;
    }
    switch (c.rxState) {
    case 1:
        c.got += n;
        // Headers may arrive in pieces, each read landing behind what came before; more than was
        // asked for stops the connection.
        if (c.got > kFrameHeaderBytes) {
            stopReceiving(c, ReceiveFault::IoFailure);
        } else if (c.got < kFrameHeaderBytes) {
            postRead(c, c.buffer + c.got, kFrameHeaderBytes - c.got);
        } else {
            c.got = 0;
            onHeaderComplete(c);
        }
        return;
    case 2: {
        // The info body is gathered the same way, its size set by the header type.
        const std::size_t need = c.header.type == kMsgVideoFrame ? kVideoInfoBytes : kAudioInfoBytes;
        c.got += n;
        if (c.got > need)
            stopReceiving(c, ReceiveFault::IoFailure);
        else if (c.got < need)
            postRead(c, c.buffer + c.got, need - c.got);
        else
            onInfoComplete(c);
        return;
    }
    case 3: {
        // A channel closed while this read was out is released now, and the rest of its message is
        // skipped.
        if (c.current && c.current->releaseAfterRead) {
            skipRestOfClosed(c, *c.current, n);
            return;
        }
        if (c.current) {
            VTCMemChannel& ch = *c.current;
            Step step = Step::Fail;
            if (c.header.type == kMsgVideoFrame)
                step = onVideoData(ch, n);
            else if (c.header.type == kMsgAudioFrame)
                step = onAudioData(ch, n);
            else if (c.header.type == kMsgStreamBlock)
                step = onStreamData(ch, n);
            afterStep(c, ch, step, 0);
            return;
        }
        // Skipped bytes are counted off without going below zero, and the skip then continues or
        // ends.
        c.skip -= std::min<uint64_t>(c.skip, n);
        continueSkip(c);
        return;
    }
    default:
        return; // no read was expected
    }
}

} // namespace

// Gives back what a channel holds and ends its session; keeps its connection.
void releaseChannel(VTCMemChannel& ch)
{
    // A sending channel's own state goes to send::release first.
    if (ch.direction == kDirectionSend)
        send::release(ch);
    discardVideo(ch);
    discardAudio(ch);
    discardBlock(ch);
    if (ch.session > 0) {
        // Cache sessions are unregistered and stream sessions closed, each through the pool API
        // that opened it.
        if (ch.kind == kChannelKindCache)
            MPM_UnregisterSession(ch.session);
        else
            MP_CloseStream(ch.session);
    }
    // The record is reset for reuse but keeps its connection and handle, which are fixed at
    // VTCMem_Init and index m.channels.
    VTCMemConnection* c = ch.connection;
    const uint32_t handle = ch.handle;
    ch.inUse = false;
    ch.state = 0;
    ch.kind = 0;
    ch.poolId = 0;
    ch.session = -1;
    ch.onEvent = nullptr;
    ch.writePending = false;
    ch.releaseAfterRead = false;
    ch.xfer = kXferIdle;
    ch.stats = {};
    ch.maxVideoBytes = kDefaultMaxVideoFrameBytes;
    ch.maxAudioBytes = kDefaultMaxAudioFrameBytes;
    ch.connection = c;
    ch.handle = handle;
    ch.out = {};
    // Clearing current keeps later reads from landing in the released record.
    if (c && c->current == &ch)
        c->current = nullptr;
}

namespace {

VTCMemChannel* channelByHandle(uint32_t handle)
{
    Module& m = module();
    // Handles are 1-based over all channels: 0 and anything above the total are refused.
    if (!m.started || handle == 0 || handle > (m.receiving + m.sending) * m.perConnection)
        return nullptr;
    // With 4 channels per connection, handle 6 is m.channels[5], the second record of the second
    // connection.
    VTCMemChannel* ch = &m.channels[handle - 1];
    return validChannel(ch) ? ch : nullptr;
}

} // namespace

const char* receiveFaultText(ReceiveFault fault)
{
    switch (fault) {
    case ReceiveFault::None:
        return "no fault";
    case ReceiveFault::BadMagic:
        return "frame header with a wrong magic";
    case ReceiveFault::UnknownType:
        return "frame header of an unknown type";
    case ReceiveFault::BadInfoLength:
        return "frame header with a wrong info length";
    case ReceiveFault::ChannelFailure:
        return "media pools refused a frame";
    case ReceiveFault::IoFailure:
        return "data connection read or write failed";
    }
    return "unknown";
}

Status VTCMem_Init(uint32_t receivingConnections, uint32_t sendingConnections, uint32_t channelsPerConnection,
    uint16_t moduleId)
{
    Module& m = module();
    std::lock_guard lock(m.mutex);
    if (m.started)
        return kStatusExists;
    // Connections of both directions share one array, receiving ones first.
    const uint32_t connections = receivingConnections + sendingConnections;
    try {
        m.connections = std::make_unique<VTCMemConnection[]>(connections);
        m.channels = std::make_unique<VTCMemChannel[]>(std::size_t(connections) * channelsPerConnection);
        m.freeReceiving.reserve(receivingConnections);
        m.freeSending.reserve(sendingConnections);
    } catch (const std::bad_alloc&) {
        m.connections.reset();
        m.channels.reset();
        return kStatusNoMemory;
    }
    m.moduleId = moduleId;
    m.receiving = receivingConnections;
    m.sending = sendingConnections;
    m.perConnection = channelsPerConnection;
    for (uint32_t i = 0; i < connections; ++i) {
        VTCMemConnection& c = m.connections[i];
        c.setTag(kConnectionTag);
        // Connection i owns records i*perConnection up to i*perConnection+perConnection-1.
        c.channels = &m.channels[std::size_t(i) * channelsPerConnection];
        c.channelCount = channelsPerConnection;
        c.events.reserve(8);
        for (uint32_t k = 0; k < channelsPerConnection; ++k) {
            VTCMemChannel& ch = c.channels[k];
            ch.setTag(kChannelTag);
            ch.connection = &c;
            // Handles run from 1 upward across connections: with 4 per connection, connection 1's
            // record 2 gets handle 7.
            ch.handle = i * channelsPerConnection + k + 1;
        }
        (i < receivingConnections ? m.freeReceiving : m.freeSending).push_back(&c);
    }
    // Later-taken records at the back: take from the front as the free lists do.
    std::reverse(m.freeReceiving.begin(), m.freeReceiving.end());
    std::reverse(m.freeSending.begin(), m.freeSending.end());
    m.started = true;
    return kSuccess;
}

Status VTCMem_Deinit()
{
    Module& m = module();
    std::lock_guard lock(m.mutex);
    // Not being started gives the same kStatusExists as a second VTCMem_Init.
    if (!m.started)
        return kStatusExists;
    m.started = false;
    m.freeReceiving.clear();
    m.freeSending.clear();
    m.channels.reset();
    m.connections.reset();
    return kSuccess;
}

Status VTCMem_OpenConnection(
    uint8_t ackFlag, uint8_t direction, VTCMemIo& io, ConnectionFaultFn onFault, VTCMemConnection*& out)
{
    if (direction != kDirectionSend && direction != kDirectionReceive)
        return kStatusInvalid;
    Module& m = module();
    // The record is taken under the module lock and set up after the lock is released.
    VTCMemConnection* c = nullptr;
    {
        std::lock_guard lock(m.mutex);
        if (!m.started)
            return kStatusNotFound;
        auto& list = direction == kDirectionReceive ? m.freeReceiving : m.freeSending;
        if (list.empty())
            return kStatusNotFound;
        c = list.back();
        list.pop_back();
    }
    Unlocked guard(*c);
    c->inUse = true;
    c->ack = ackFlag;
    c->direction = direction;
    c->io = &io;
    c->onFault = std::move(onFault);
    c->stats = {};
    c->current = nullptr;
    c->skip = 0;
    // The first header read goes out at once; rxState 0 afterwards means it could not be posted,
    // and the record goes back to its free list.
    postHeaderRead(*c);
    if (c->rxState == 0) {
        c->inUse = false;
        c->io = nullptr;
        c->onFault = nullptr;
        c->faultDue = false;
        std::lock_guard lock(m.mutex);
        (direction == kDirectionReceive ? m.freeReceiving : m.freeSending).push_back(c);
        return kStatusInvalidOp;
    }
    out = c;
    return kSuccess;
}

Status VTCMem_CloseConnection(VTCMemConnection* c)
{
    if (!validConnection(c))
        return kStatusInvalid;
    {
        std::lock_guard lock(c->mutex);
        // Outstanding I/O is cancelled before the channels' records are given back.
        if (c->io)
            c->io->cancel();
        for (uint32_t i = 0; i < c->channelCount; ++i)
            if (c->channels[i].state != 0)
                releaseChannel(c->channels[i]);
        c->readPending = false;
        c->inUse = false;
        c->io = nullptr;
        c->onFault = nullptr;
        c->rxState = 0;
        c->current = nullptr;
        c->events.clear();
        c->faultDue = false;
    }
    Module& m = module();
    // The module lock is taken only after the connection's lock has been released.
    std::lock_guard lock(m.mutex);
    (c->direction == kDirectionReceive ? m.freeReceiving : m.freeSending).push_back(c);
    return kSuccess;
}

Status VTCMem_OpenChannel(VTCMemConnection* c, uint16_t kind, int32_t id, uint8_t side, uint16_t channelId,
    ChannelEventFn onEvent, VTCMemChannel*& out)
{
    if (!validConnection(c) || (kind != kChannelKindCache && kind != kChannelKindStream)
        || (side != 1 && side != 2))
        return kStatusInvalid;
    Unlocked guard(*c);
    // A channel id may be open only once per connection.
    if (findChannel(*c, channelId))
        return kStatusExists;
    VTCMemChannel* ch = nullptr;
    for (uint32_t i = 0; i < c->channelCount && !ch; ++i)
        if (c->channels[i].state == 0)
            ch = &c->channels[i];
    if (!ch)
        return kStatusNoMemory;
    // Sending channels open through send::. Receiving cache channels register as writer sessions,
    // while stream channels open a writer endpoint with start 2 for side 1 and 1 otherwise. The
    // channel handle is the user value, which comes back in pool notices.
    const int32_t session = c->direction == kDirectionSend
        ? send::openSession(kind, id, side, ch->handle, module().moduleId)
        : kind == kChannelKindCache
        ? MPM_RegisterSession(id, side, kSessionWriter, ch->handle, module().moduleId)
        : MP_OpenStreamNotify(id, side, side == 1 ? 2 : 1, 2, module().moduleId, ch->handle);
    if (session <= 0)
        return kStatusInvalidOp;
    ch->inUse = true;
    ch->state = 1;
    ch->kind = kind;
    ch->poolId = id;
    ch->side = side;
    ch->session = session;
    ch->ack = c->ack;
    ch->direction = c->direction;
    ch->channelId = channelId;
    ch->sequence = 0;
    ch->onEvent = std::move(onEvent);
    // The channel starts idle: until VTCMem_StartChannel makes it ready, its messages are skipped,
    // with rejects when the connection acknowledges.
    ch->xfer = kXferIdle;
    ch->out = {};
    out = ch;
    return kSuccess;
}

Status VTCMem_StartChannel(VTCMemChannel* ch)
{
    if (!validChannel(ch))
        return kStatusInvalid;
    Unlocked guard(*ch->connection);
    // A stopped channel starts again once its last message is done (a receiving one is
    // then ready, a sending one idle).
    const bool idle = ch->xfer == kXferIdle
        || (ch->state == 2 && ch->direction == kDirectionReceive && ch->xfer == kXferReady);
    // Only open (1) or stopped (2) records are accepted; a closed or closing record, or one in the
    // middle of a message, is refused.
    if ((ch->state != 1 && ch->state != 2) || !idle)
        return kStatusInvalidOp;
    ch->state = 1;
    if (ch->direction == kDirectionSend)
        send::start(*ch);
    else
        ch->xfer = kXferReady;
    return kSuccess;
}

Status VTCMem_StopChannel(VTCMemChannel* ch)
{
    if (!validChannel(ch))
        return kStatusInvalid;
    Unlocked guard(*ch->connection);
    // Only a started channel stops. A message in progress still completes and leaves the channel
    // at kXferReady, which VTCMem_StartChannel accepts, while new messages for it are skipped
    // without a reply.
    if (ch->state != 1)
        return kStatusInvalidOp;
    ch->state = 2;
    if (ch->direction == kDirectionSend)
        send::stop(*ch);
    report(*ch, kChannelStopped);
    return kSuccess;
}

Status VTCMem_CloseChannel(VTCMemChannel* ch)
{
    if (!validChannel(ch))
        return kStatusInvalid;
    VTCMemConnection& c = *ch->connection;
    Unlocked guard(c);
    if (ch->state == 0 || ch->out.releaseWhenDone)
        return kStatusInvalidOp; // already closed, finishing its last message
    ch->state = 3;
    if (ch->direction == kDirectionSend) {
        // With a write out, the record stays busy until it completes: closed is reported
        // then, so the owner never reopens on a record still in use.
        if (send::close(*ch)) {
            report(*ch, kChannelClosed);
            releaseChannel(*ch);
        }
        return kSuccess;
    }
    // A receiving channel reports closed before its records are given back.
    report(*ch, kChannelClosed);
    if (c.current == ch && c.rxState == 3) {
        // A read may be landing in the channel's records: they are given back when it
        // completes. A channel waiting for the pools has no read out: skip its rest now.
        if (c.readPending) {
            ch->releaseAfterRead = true;
            return kSuccess;
        }
        skipRestOfClosed(c, *ch, 0);
        return kSuccess;
    }
    // Not in the middle of a message for this channel, so it is released at once.
    releaseChannel(*ch);
    return kSuccess;
}

Status VTCMem_SetChannelOption(VTCMemChannel* ch, uint8_t option)
{
    if (!validChannel(ch))
        return kStatusInvalid;
    Unlocked guard(*ch->connection);
    // Only stored; no step of the receive path reads it.
    ch->option = option;
    return kSuccess;
}

Status VTCMem_SetChannelLimits(VTCMemChannel* ch, uint32_t maxVideoFrameBytes, uint32_t maxAudioFrameBytes)
{
    if (!validChannel(ch))
        return kStatusInvalid;
    Unlocked guard(*ch->connection);
    // Read by onInfoComplete for the next frame; a frame already being received is not checked
    // again.
    ch->maxVideoBytes = maxVideoFrameBytes;
    ch->maxAudioBytes = maxAudioFrameBytes;
    return kSuccess;
}

Status VTCMem_OnReadComplete(VTCMemConnection* c, std::size_t bytes)
{
    if (!validConnection(c))
        return kStatusInvalid;
    Unlocked guard(*c);
    // The I/O layer calls this once per completed read, with 0 bytes meaning the connection ended.
    onRead(*c, bytes);
    return kSuccess;
}

Status VTCMem_OnWriteComplete(VTCMemConnection* c, const void* request)
{
    if (!validConnection(c))
        return kStatusInvalid;
    Unlocked guard(*c);
    // The connection itself as request marks a reply header; the next header is read only if
    // receiving was not stopped meanwhile.
    if (request == c) {
        if (c->rxState == 4) {
            c->ackAfterSkip = false;
            c->rejectDue = false;
            postHeaderRead(*c);
        }
        return kSuccess;
    }
    for (uint32_t i = 0; i < c->channelCount; ++i) {
        VTCMemChannel& ch = c->channels[i];
        if (&ch != request || ch.state == 0)
            continue;
        if (ch.direction == kDirectionSend) {
            send::onWritten(ch);
            return kSuccess;
        }
        // A receiving channel's only write is its ack; once that is done it can take the next
        // message.
        ch.writePending = false;
        if (ch.xfer == kXferSendingAck)
            ch.xfer = kXferReady;
        return kSuccess;
    }
    // The request matched no open channel.
    return kStatusNotFound;
}

Status VTCMem_OnTimer(VTCMemChannel* ch)
{
    if (!validChannel(ch))
        return kStatusInvalid;
    VTCMemConnection& c = *ch->connection;
    Unlocked guard(c);
    if (ch->direction == kDirectionSend) {
        send::onTimer(*ch);
        return kSuccess;
    }
    // Only a wait for a stream slot is retried; a late timer is ignored.
    if (ch->xfer != kXferWaitStreamBuffer)
        return kSuccess;
    // blockLength is the byte count to skip should the retry find the block too big.
    afterStep(c, *ch, receiveStreamBlock(*ch), ch->blockLength);
    return kSuccess;
}

Status VTCMem_OnPoolNotice(uint16_t code, uint32_t channelHandle)
{
    VTCMemChannel* ch = channelByHandle(channelHandle);
    // Only cache channels take pool notices; stream channels retry on the timer.
    if (!ch || ch->kind != kChannelKindCache)
        return kStatusInvalid;
    VTCMemConnection& c = *ch->connection;
    Unlocked guard(c);
    if (ch->direction == kDirectionSend) {
        send::onNotice(*ch, code);
        return kSuccess;
    }
    // A notice for a channel that is closed, or no longer the one being received into, is ignored.
    if (ch->state == 0 || c.current != ch)
        return kSuccess;
    Step step;
    // Each notice code resumes only its own kind of wait.
    if (code == kNoticeAudioRecordFree && ch->xfer == kXferWaitAudioFrame)
        step = receiveAudioFrame(*ch);
    else if (code == kNoticeAudioSlotFree && ch->xfer == kXferWaitAudioPublish)
        step = finishAudioFrame(*ch);
    else if (code == kNoticeMediaBufferFree && ch->xfer == kXferWaitMediaBuffer)
        step = nextVideoBuffer(*ch);
    else if (code == kNoticeVideoRoomFree && ch->xfer == kXferWaitVideoFrame)
        step = receiveVideoFrame(*ch);
    else
        return kSuccess; // a notice for a wait that is over
    afterStep(c, *ch, step, 0);
    return kSuccess;
}

uint32_t VTCMem_ChannelHandle(const VTCMemChannel* ch)
{
    // An invalid channel gives 0, a handle no record has.
    return validChannel(ch) ? ch->handle : 0;
}

VTCMemTransferState VTCMem_TransferState(const VTCMemChannel* ch)
{
    return validChannel(ch) ? ch->xfer : kXferIdle;
}

VTCMemChannelStats VTCMem_ChannelStats(const VTCMemChannel* ch)
{
    // Invalid records give empty stats.
    return validChannel(ch) ? ch->stats : VTCMemChannelStats {};
}

VTCMemConnectionStats VTCMem_ConnectionStats(const VTCMemConnection* c)
{
    return validConnection(c) ? c->stats : VTCMemConnectionStats {};
}

} // namespace kernel::memchan
