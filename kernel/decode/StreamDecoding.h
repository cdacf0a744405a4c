#pragma once
// Start and stop of a recorder stream's decoding, as the stream's remote process module
// runs them: create the decode module, set its codec-change and video-info consumers, list
// it for the decode threads. The stream counts as decoding only once all of that worked.
#include "kernel/decode/CVideoDecodeModule.h"

#include <memory>

namespace kernel::decode {

class StreamDecoding {
public:
    StreamDecoding() = default;
    ~StreamDecoding() { stop(); }
    StreamDecoding(const StreamDecoding&) = delete;
    StreamDecoding& operator=(const StreamDecoding&) = delete;

    // 0 decoding (also when it already was); -1 when the module could not be created, and
    // then the stream stays not decoding, so a later start tries again.
    int start(std::unique_ptr<VideoFrameSource> source, bool playback, CodecChangeCallback codecChange,
        VideoInfoCallback videoInfo, void* user, const DecodeClock& clock = systemDecodeClock());
    // The same over a reader session on the stream's media cache.
    int start(int32_t cacheId, bool playback, CodecChangeCallback codecChange, VideoInfoCallback videoInfo,
        void* user);
    void stop();

    bool decoding() const { return module_ != nullptr; }
    // The running module (for the consumers and the rate getters), or none.
    CVideoDecodeModule* module() const { return module_.get(); }

private:
    std::unique_ptr<CVideoDecodeModule> module_;
};

} // namespace kernel::decode
