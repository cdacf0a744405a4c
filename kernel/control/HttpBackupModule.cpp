/*
 * Adapts one HTTP stream module to the back-up session's host interface: it owns the module,
 * reopens its stored target as a back-up playback link, and feeds the session video frames from
 * the module's media cache into the module's AVI writer. Frames pass one at a time: nextVideo
 * takes a frame from the reader session and holds it, composeVideo builds the frame's bytes from
 * the held frame, and releaseVideo gives it back to the pool. nextVideo refuses while a frame is
 * still held, so that order must be kept. Writes count only while the recording flag is on.
 */
#include "kernel/control/HttpBackupModule.h"

#include "kernel/decode/ComposeFrame.h"
#include "kernel/media/MediaPoolManager.h"

#include <ctime>

namespace kernel::control {

namespace media = kernel::media;
namespace stream = kernel::stream;

HttpBackupModule::HttpBackupModule(std::unique_ptr<stream::CRemoteProcessModule> module)
    : module_(std::move(module))
    , session_(*this)
{
}

// The module is released here, before the owning pointer destroys it.
HttpBackupModule::~HttpBackupModule()
{
    module_->Release();
}

// Only kConnectDone from the playback connect counts as success; any other connect result gives
// -1.
int HttpBackupModule::reconnectPlayback(int32_t userId)
{
    // The stored back-up target, opened as playback under the recorder's user id.
    stream::StreamTarget t = module_->target();
    t.streamType = stream::kStreamBackup;
    t.userValue = static_cast<uint32_t>(userId);
    module_->Disconnect();
    return module_->Connect(t, true) == stream::kConnectDone ? 0 : -1;
}

int32_t HttpBackupModule::openReader(uint16_t sourceModule)
{
    // Video side, reader, notices with user value 1.
    return media::MPM_RegisterSession(module_->mediaCache(), 2, 1, 1, sourceModule);
}

void HttpBackupModule::closeReader(int32_t session)
{
    // A frame still held is returned to the pool before the session is unregistered, so the pool
    // gets it back even when a back-up stops mid-frame.
    if (held_) {
        media::MPM_PutVideoFrame(session, held_);
        held_ = nullptr;
    }
    if (session >= 0)
        media::MPM_UnregisterSession(session);
}

// Reports success for any session and count, so the session goes on with video alone.
bool HttpBackupModule::moveAudio(int32_t, int)
{
    // The back-up writes the video track only: the reader session is on the video side.
    return true;
}

bool HttpBackupModule::nextVideo(int32_t session, stream::pictures::BackupVideoFrame& frame)
{
    // Returns false while a frame is still held, so only one frame is out of the pool at a time.
    if (held_)
        return false;
    media::MediaVideoFrame* f = nullptr;
    if (media::MPM_GetVideoFrame(session, f) != 0 || !f)
        return false;
    held_ = f;
    frame.size = f->m_VF_ulVideoFrameSize;
    frame.seconds = f->m_VF_ulSec;
    frame.milliseconds = f->m_VF_ulMs;
    frame.keyFrame = f->m_VF_bKeyFrame != 0;
    return true;
}

bool HttpBackupModule::composeVideo(std::span<uint8_t> buffer, uint32_t& length, int32_t& streamType)
{
    if (!held_)
        return false;
    uint32_t type = 0;
    if (kernel::decode::ComposeFrame(*held_, buffer, length, type) != 0)
        return false;
    streamType = static_cast<int32_t>(type);
    return true;
}

void HttpBackupModule::releaseVideo(int32_t session)
{
    if (held_)
        media::MPM_PutVideoFrame(session, held_);
    held_ = nullptr;
}

int HttpBackupModule::writeVideo(std::span<const uint8_t> data, int32_t width, int32_t height,
    int32_t streamType, bool keyFrame, uint32_t seconds, uint32_t milliseconds)
{
    // Frames that arrive while recording is off are refused with -1. Any negative result from
    // WriteAVIFrame is also reported as -1.
    if (!recording_.load())
        return -1;
    return module_->WriteAVIFrame(data.data(), static_cast<uint32_t>(data.size()), width, height,
               static_cast<uint32_t>(streamType), keyFrame ? 1 : 0, seconds, milliseconds)
            < 0
        ? -1
        : 0;
}

// Switching off only clears the flag. StopAVI is a separate call.
void HttpBackupModule::setRecording(bool on)
{
    recording_.store(on);
    if (on)
        module_->StartAVIRecording();
}

int64_t HttpBackupModule::nowSeconds() const
{
    return static_cast<int64_t>(std::time(nullptr));
}

} // namespace kernel::control
