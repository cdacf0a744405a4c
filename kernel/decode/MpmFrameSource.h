#pragma once
// The frame source of a recorder stream: a reader session on its media cache.
#include "kernel/decode/VideoFrameSource.h"

#include <cstdint>
#include <memory>

namespace kernel::decode {

class MpmFrameSource final : public VideoFrameSource {
public:
    // A reader session on `cacheId` (every frame for playback, may lose frames when live)
    // whose notices go to `moduleId`; none when the session cannot be registered.
    static std::unique_ptr<MpmFrameSource> open(int32_t cacheId, bool playback, uint16_t moduleId);
    struct Key {
        explicit Key() = default;
    };
    MpmFrameSource(Key, int32_t session)
        : session_(session)
    {
    }
    ~MpmFrameSource() override;
    MpmFrameSource(const MpmFrameSource&) = delete;
    MpmFrameSource& operator=(const MpmFrameSource&) = delete;

    int getVideoFrame(media::MediaVideoFrame*& frame) override;
    int putVideoFrame(media::MediaVideoFrame* frame) override;
    int readState() override;
    int getAudioFrame(media::MediaAudioFrame*& frame) override;
    int putAudioFrame(media::MediaAudioFrame* frame) override;

    int32_t session() const { return session_; }

private:
    int32_t session_ = -1;
};

} // namespace kernel::decode
