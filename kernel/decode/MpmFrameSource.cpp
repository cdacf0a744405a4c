/*
 * Wraps a reader session on a media cache as a frame source. open registers the session, or logs
 * and returns null when the returned id is negative. Each get, put and read-state call then
 * forwards the stored session id to the media pool manager, and the destructor unregisters a
 * positive id.
 */
#include "kernel/decode/MpmFrameSource.h"

#include "kernel/decode/DebugOutput.h"
#include "kernel/media/MediaPoolManager.h"

#include <cstdio>

namespace kernel::decode {

namespace {
// Passed as the user value when open registers a session.
constexpr uint32_t kSessionUserValue = 1;
}

std::unique_ptr<MpmFrameSource> MpmFrameSource::open(int32_t cacheId, bool playback, uint16_t moduleId)
{
    // Playback asks for every frame, so none may be skipped. Live viewing accepts lost frames.
    // Either way the session is a reader whose notices go to moduleId.
    const int32_t session
        = media::MPM_RegisterSession(cacheId, playback ? media::kOrientedEveryFrame : media::kOrientedMayLose,
            media::kSessionReader, kSessionUserValue, moduleId);
    if (session < 0) {
        char line[96];
        // snprintf cuts the message to fit the 96-byte buffer, so a long id cannot overrun it.
        std::snprintf(line, sizeof line,
            "CVideoDecodeModule::Create MPM_RegisterSession failed CacheID %d\r\n",
            static_cast<int>(cacheId));
        debugOutput(line);
        return nullptr;
    }
    return std::make_unique<MpmFrameSource>(Key {}, session);
}

MpmFrameSource::~MpmFrameSource()
{
    if (session_ > 0)
        media::MPM_UnregisterSession(session_);
}

int MpmFrameSource::getVideoFrame(media::MediaVideoFrame*& frame)
{
    return media::MPM_GetVideoFrame(session_, frame);
}
int MpmFrameSource::putVideoFrame(media::MediaVideoFrame* frame)
{
    return media::MPM_PutVideoFrame(session_, frame);
}
int MpmFrameSource::readState()
{
    return media::MPM_GetReadState(session_);
}
int MpmFrameSource::getAudioFrame(media::MediaAudioFrame*& frame)
{
    return media::MPM_GetAudioFrame(session_, frame);
}
int MpmFrameSource::putAudioFrame(media::MediaAudioFrame* frame)
{
    return media::MPM_PutAudioFrame(session_, frame);
}

} // namespace kernel::decode
