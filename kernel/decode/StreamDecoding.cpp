/*
 * Owns at most one CVideoDecodeModule per stream. start builds the module from a frame source,
 * gives both callbacks the same user pointer and lists the module, and only then stores it, so
 * decoding() stays false after a failed Create. stop unlists the module, releases it and then
 * drops it.
 */
#include "kernel/decode/StreamDecoding.h"

#include "kernel/decode/DecodeThreads.h"
#include "kernel/decode/MpmFrameSource.h"

namespace kernel::decode {

int StreamDecoding::start(std::unique_ptr<VideoFrameSource> source, bool playback,
    CodecChangeCallback codecChange, VideoInfoCallback videoInfo, void* user, const DecodeClock& clock)
{
    if (module_)
        return 0;
    auto m = std::make_unique<CVideoDecodeModule>();
    if (m->Create(std::move(source), playback, clock) != 0)
        return -1; // not marked decoding: the next start creates the module afresh
    m->SetCodecChangeCallback(codecChange, user);
    m->SetVideoInfoCallback(videoInfo, user);
    m->AddToList();
    module_ = std::move(m);
    return 0;
}

int StreamDecoding::start(
    int32_t cacheId, bool playback, CodecChangeCallback codecChange, VideoInfoCallback videoInfo, void* user)
{
    if (module_)
        return 0;
    // Opens a reader session on the cache, tagged with the process decode threads' module id, and
    // hands it to the other overload; the early return above keeps a running stream from opening a
    // second session.
    return start(MpmFrameSource::open(cacheId, playback, DecodeThreads::process().moduleId()), playback,
        codecChange, videoInfo, user);
}

void StreamDecoding::stop()
{
    if (!module_)
        return;
    module_->RemoveFromList();
    module_->Release();
    module_.reset();
}

} // namespace kernel::decode
