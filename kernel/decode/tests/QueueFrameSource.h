#pragma once
// A video frame source over frames queued in memory, laid out as the media pools lay them
// out (a MediaVideoFrame with its bytes chained through 1600-byte MediaBuffers), with the
// pools' read-state rule: 80 while a key frame is queued behind the frame last taken.
#include "kernel/decode/VideoFrameSource.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kernel::decode::testing {

class QueueFrameSource final : public VideoFrameSource {
public:
    struct Counters {
        int videoTaken = 0;
        int videoReturned = 0;
        int audioTaken = 0;
        int audioReturned = 0;
    };

    // Queues one frame (split into MediaBuffers); the time stamp's seconds are `seconds`.
    void pushVideo(std::span<const uint8_t> bytes, bool key, uint32_t streamType, uint32_t seconds);
    // Queues a frame whose total size says more than its buffers hold.
    void pushInconsistent(std::span<const uint8_t> bytes, uint32_t claimedSize, uint32_t streamType);
    void pushAudio(uint32_t streamType, uint32_t seconds);

    int getVideoFrame(media::MediaVideoFrame*& frame) override;
    int putVideoFrame(media::MediaVideoFrame* frame) override;
    int readState() override;
    int getAudioFrame(media::MediaAudioFrame*& frame) override;
    int putAudioFrame(media::MediaAudioFrame* frame) override;

    Counters counters() const;
    std::size_t queued() const;

private:
    struct Stored {
        std::unique_ptr<media::MediaVideoFrame> frame;
        std::vector<std::unique_ptr<media::MediaBuffer>> buffers;
    };
    mutable std::mutex mutex_;
    std::deque<Stored> video_;
    std::deque<std::unique_ptr<media::MediaAudioFrame>> audio_;
    Stored held_;
    std::unique_ptr<media::MediaAudioFrame> heldAudio_;
    Counters counters_;
};

} // namespace kernel::decode::testing
