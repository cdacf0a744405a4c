/*
 * Holds video and audio frames in FIFO queues under one mutex and lends them out one at a time, in
 * the layout a pool consumer expects. pushVideo copies bytes into a doubly linked chain of
 * fixed-size MediaBuffers owned next to their frame. getVideoFrame moves the front entry into a
 * single held slot and returns 1 until putVideoFrame hands back that same pointer, so a consumer
 * must alternate get and put. Audio keeps the same one-held rule. Counters record takes and
 * returns so tests can check that every lent frame came back.
 */
#include "kernel/decode/tests/QueueFrameSource.h"

#include <algorithm>
#include <cstring>

namespace kernel::decode::testing {

void QueueFrameSource::pushVideo(
    std::span<const uint8_t> bytes, bool key, uint32_t streamType, uint32_t seconds)
{
    Stored s;
    s.frame = std::make_unique<media::MediaVideoFrame>();
    media::MediaBuffer* prev = nullptr;
    // Splits the bytes into buffer-sized chunks, for example 4000 bytes with a 1600-byte payload
    // become buffers of 1600, 1600 and 800. Empty input makes no buffers, so the frame gets no
    // first buffer and no last mark.
    for (std::size_t at = 0; at < bytes.size(); at += media::kMediaBufferPayload) {
        auto b = std::make_unique<media::MediaBuffer>();
        const std::size_t n = std::min<std::size_t>(media::kMediaBufferPayload, bytes.size() - at);
        std::memcpy(b->m_MB_Payload, bytes.data() + at, n);
        b->m_MB_pPayload = b->m_MB_Payload;
        b->m_MB_pData = b->m_MB_Payload;
        b->m_MB_ulCapacity = media::kMediaBufferPayload;
        b->m_MB_ulBytesUsed = static_cast<uint32_t>(n);
        b->m_MB_ulStreamType = streamType;
        b->m_MB_ulState = 4;
        // The first chunk becomes the frame's head; each later one is linked both ways to its
        // predecessor.
        b->m_MB_pPrev = prev;
        if (prev)
            prev->m_MB_pNext = b.get();
        else
            s.frame->m_VF_pFirstBuffer = b.get();
        prev = b.get();
        // The chain's raw pointers stay valid as the vector grows, because only the unique_ptrs
        // move and not the heap buffers they own.
        s.buffers.push_back(std::move(b));
    }
    if (prev)
        prev->m_MB_bLast = 1;
    s.frame->m_VF_bKeyFrame = key ? 1 : 0;
    s.frame->m_VF_ulState = 6;
    s.frame->m_VF_ulBufferCount = static_cast<uint32_t>(s.buffers.size());
    s.frame->m_VF_ulVideoFrameSize = static_cast<uint32_t>(bytes.size());
    s.frame->m_VF_ulSec = seconds;
    s.frame->m_VF_ulMs = 0;
    // The frame is built without the lock; only the queue append is guarded.
    std::lock_guard lock(mutex_);
    video_.push_back(std::move(s));
}

void QueueFrameSource::pushInconsistent(
    std::span<const uint8_t> bytes, uint32_t claimedSize, uint32_t streamType)
{
    // Rewrites the frame just queued: its total becomes claimedSize, and its first buffer claims
    // one byte more than that, so buffer sizes and the total cannot agree.
    pushVideo(bytes, true, streamType, 0);
    std::lock_guard lock(mutex_);
    video_.back().frame->m_VF_ulVideoFrameSize = claimedSize;
    // The first buffer claims more than the frame's total.
    if (!video_.back().buffers.empty())
        video_.back().buffers.front()->m_MB_ulBytesUsed = claimedSize + 1;
}

void QueueFrameSource::pushAudio(uint32_t streamType, uint32_t seconds)
{
    auto a = std::make_unique<media::MediaAudioFrame>();
    a->m_AF_pPayload = a->m_AF_Payload;
    a->m_AF_pData = a->m_AF_Payload;
    a->m_AF_ulCapacity = media::kAudioFramePayload;
    a->m_AF_ulStreamType = streamType;
    a->m_AF_ulSec = seconds;
    a->m_AF_ulState = 1;
    std::lock_guard lock(mutex_);
    audio_.push_back(std::move(a));
}

int QueueFrameSource::getVideoFrame(media::MediaVideoFrame*& frame)
{
    std::lock_guard lock(mutex_);
    // Only one video frame is lent at a time; a second get before the put returns 1, the same as
    // an empty queue.
    if (held_.frame || video_.empty())
        return 1;
    // The source keeps ownership in held_, so the pointer handed out stays valid until it is put
    // back.
    held_ = std::move(video_.front());
    video_.pop_front();
    frame = held_.frame.get();
    ++counters_.videoTaken;
    return 0;
}

int QueueFrameSource::putVideoFrame(media::MediaVideoFrame* frame)
{
    std::lock_guard lock(mutex_);
    // Returns -1 for any pointer other than the held frame, including when nothing is held;
    // resetting held_ frees the frame and its buffers.
    if (!held_.frame || held_.frame.get() != frame)
        return -1;
    held_ = {};
    ++counters_.videoReturned;
    return 0;
}

int QueueFrameSource::readState()
{
    std::lock_guard lock(mutex_);
    // Only frames still queued are scanned; the held frame has already left video_.
    for (const auto& s : video_)
        if (s.frame->m_VF_bKeyFrame == 1)
            return kReadStateKeyFrameQueued;
    return 0;
}

int QueueFrameSource::getAudioFrame(media::MediaAudioFrame*& frame)
{
    std::lock_guard lock(mutex_);
    if (heldAudio_ || audio_.empty())
        return 1;
    heldAudio_ = std::move(audio_.front());
    audio_.pop_front();
    frame = heldAudio_.get();
    ++counters_.audioTaken;
    return 0;
}

int QueueFrameSource::putAudioFrame(media::MediaAudioFrame* frame)
{
    std::lock_guard lock(mutex_);
    if (!heldAudio_ || heldAudio_.get() != frame)
        return -1;
    heldAudio_.reset();
    ++counters_.audioReturned;
    return 0;
}

QueueFrameSource::Counters QueueFrameSource::counters() const
{
    std::lock_guard lock(mutex_);
    return counters_;
}

std::size_t QueueFrameSource::queued() const
{
    std::lock_guard lock(mutex_);
    return video_.size();
}

} // namespace kernel::decode::testing
