#pragma once
// Where a video decode module reads its stream: the reader side of one media cache. The
// media pools' reader session is wired in behind this interface; tests feed frames directly.
#include "kernel/media/MediaFrames.h"

namespace kernel::decode {

// Read state of a video reader that lags: a later key frame is already queued.
inline constexpr int kReadStateKeyFrameQueued = 80;

class VideoFrameSource {
public:
    virtual ~VideoFrameSource() = default;

    // 0 and the next frame (the reader's until given back); 1 none now; negative failure.
    virtual int getVideoFrame(media::MediaVideoFrame*& frame) = 0;
    virtual int putVideoFrame(media::MediaVideoFrame* frame) = 0;
    // kReadStateKeyFrameQueued when a key frame is queued after the frame last taken, else 0.
    virtual int readState() = 0;

    // Audio and other data frames of the same stream, handed to the raw-frame consumer.
    virtual int getAudioFrame(media::MediaAudioFrame*& frame) = 0;
    virtual int putAudioFrame(media::MediaAudioFrame* frame) = 0;
};

} // namespace kernel::decode
