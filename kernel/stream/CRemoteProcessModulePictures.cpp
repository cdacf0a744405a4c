// What a remote process module does with pictures beyond the panes: snapshots of its
// decoded pictures, event pictures fetched over HTTP, and the recorded-video back-up that
// moves a playback stream from the media cache into AVI files.
#include "kernel/stream/CRemoteProcessModule.h"

#include "kernel/decode/ComposeFrame.h"
#include "kernel/media/MediaPoolManager.h"

namespace kernel::stream {

namespace {

// Ports outside 1..65535 become 0: for example, 70000, 0 and -1 all give 0, and callers treat 0 as
// no port.
uint16_t portOf(int32_t port)
{
    return port > 0 && port <= 0xFFFF ? uint16_t(port) : 0;
}

} // namespace

// ---- snapshots --------------------------------------------------------------------------

void CRemoteProcessModule::installSnapshotCallback()
{
    // A new decoder starts without callbacks: a series that runs across a reconnect goes on.
    if (series_ && series_->armed() && m_vdmDecodeProcess)
        m_vdmDecodeProcess->SetSnapshotCallback(
            &pictures::SnapshotSeries::callback, series_.get(), uint32_t(series_->intervalMs()));
}

// Returns 0 for a null surface. Otherwise it returns SnapshotToImage's 1 or 0, with the picture
// drawn on the surface as the sink.
int32_t CRemoteProcessModule::SnapshotToDC(drumvane_nb::DrawSurface* surface, int32_t width, int32_t height)
{
    if (!surface)
        return 0;
    return SnapshotToImage(
        [surface](std::span<const uint8_t> bgr, int32_t w, int32_t h) {
            // A buffer smaller than w * h * 3 is refused. For example, 320 x 240 needs 230,400
            // bytes, and rows are drawn with a stride of w * 3.
            if (bgr.size() < std::size_t(w) * std::size_t(h) * 3)
                return false;
            surface->DrawPicture(bgr.data(), w, h, w * 3);
            return true;
        },
        width, height);
}

int32_t CRemoteProcessModule::SnapshotToImage(
    pictures::ImageSnapshot::Sink sink, int32_t width, int32_t height)
{
    if (!sink || width <= 0 || height <= 0)
        return 0;
    std::lock_guard g(snapshotMutex_);
    // A one-shot snapshot is refused while a file series is armed, because installing its callback
    // would replace the series' callback on the decoder.
    if (!decoding_ || !m_vdmDecodeProcess || (series_ && series_->armed()))
        return 0;
    imageSnapshot_.arm(std::move(sink), width, height);
    m_vdmDecodeProcess->SetSnapshotCallback(&pictures::ImageSnapshot::callback, &imageSnapshot_, 0);
    const bool drawn = imageSnapshot_.waitDone(20, 100);
    // Once the callback is gone no decode thread is inside it: the caller's sink may go.
    m_vdmDecodeProcess->SetSnapshotCallback(nullptr, nullptr, 0);
    // The sink is cleared after the callback is removed, so a late decode-thread call cannot reach
    // a sink the caller has already released.
    imageSnapshot_.arm(nullptr, 0, 0);
    return drawn ? 1 : 0;
}

int32_t CRemoteProcessModule::StartSnapshotToFile(int32_t snapshotId, std::string_view folder,
    std::string_view fileName, int32_t fileType, int32_t count, int32_t intervalMs)
{
    std::lock_guard g(snapshotMutex_);
    // A series needs an existing series object and a running decoder; every refusal returns 0, and
    // success returns 1.
    if (!series_ || !decoding_ || !m_vdmDecodeProcess)
        return 0;
    if (!series_->start(snapshotId, folder, fileName, fileType, count, intervalMs))
        return 0;
    installSnapshotCallback();
    return 1;
}

void CRemoteProcessModule::EndSnapshot()
{
    std::lock_guard g(snapshotMutex_);
    if (!series_ || !series_->armed())
        return;
    // The decoder callback is removed before the series ends, so no frame enters the series while
    // it is closing.
    if (m_vdmDecodeProcess)
        m_vdmDecodeProcess->SetSnapshotCallback(nullptr, nullptr, 0);
    series_->end();
}

bool CRemoteProcessModule::snapshotArmed() const
{
    std::lock_guard g(snapshotMutex_);
    return series_ && series_->armed();
}

// ---- HTTP event pictures ---------------------------------------------------------------------

int32_t CRemoteProcessModule::CreateForCGIImage()
{
    return httpPicture_.create();
}

void CRemoteProcessModule::FreePictureBuffer()
{
    httpPicture_.free();
}

int32_t CRemoteProcessModule::RequestEventPicture(uint16_t sourceModule, uint16_t camera, int32_t timeStamp)
{
    const uint16_t port = portOf(target_.videoPort);
    // Without a usable video port the request is refused with -1 before any HTTP request is made.
    if (port == 0)
        return -1;
    return httpPicture_.request(sourceModule, target_.address, port, target_.user, target_.password, camera,
        timeStamp, cgiRequester());
}

int32_t CRemoteProcessModule::SaveHTTPPicture(std::filesystem::path& file, int32_t& isBmp)
{
    // The result passes through an int copy because save works on an int; isBmp gets back whatever
    // save leaves there.
    int flag = isBmp;
    const int r = httpPicture_.save(file, flag);
    isBmp = flag;
    return r;
}

int32_t CRemoteProcessModule::GrowPictureBuffer()
{
    return httpPicture_.grow();
}

// ---- recorded-video back-up --------------------------------------------------------------------

std::string CRemoteProcessModule::BackupLink::address() const
{
    return m_.target_.address;
}
uint16_t CRemoteProcessModule::BackupLink::httpPort() const
{
    return portOf(m_.target_.httpPort);
}
std::string CRemoteProcessModule::BackupLink::user() const
{
    return m_.target_.user;
}
std::string CRemoteProcessModule::BackupLink::password() const
{
    return m_.target_.password;
}
uint64_t CRemoteProcessModule::BackupLink::requester() const
{
    return m_.cgiRequester();
}

int CRemoteProcessModule::BackupLink::reconnectPlayback(int32_t userId)
{
    // The playback link runs under the recorder's user id (stored type 4).
    m_.target_.userValue = uint32_t(userId);
    // The link is dropped only when in use, and the result is 0 only when the reconnect completes.
    if (m_.inUse_)
        m_.Disconnect();
    return m_.Reconnect() == kConnectDone ? 0 : -1;
}

void CRemoteProcessModule::BackupLink::disconnect()
{
    m_.Disconnect();
}
void CRemoteProcessModule::BackupLink::postResult(int32_t code)
{
    m_.PostResult(code);
}

int32_t CRemoteProcessModule::BackupLink::openReader(uint16_t sourceModule)
{
    // Without a media cache there is nothing to read. Session ids above 0 are valid, and any other
    // result becomes -1.
    if (m_.mediaCache_ == -1)
        return -1;
    const int32_t s = media::MPM_RegisterSession(
        m_.mediaCache_, media::kOrientedMayLose, media::kSessionReader, 1, sourceModule);
    return s > 0 ? s : -1;
}

void CRemoteProcessModule::BackupLink::closeReader(int32_t session)
{
    // A video frame still held is given back before the session is unregistered.
    releaseVideo(session);
    if (session > 0)
        media::MPM_UnregisterSession(session);
}

bool CRemoteProcessModule::BackupLink::moveAudio(int32_t session, int count)
{
    // Moves up to count audio frames into the AVI. An empty cache ends early with true; false
    // means a write failed.
    for (int i = 0; i < count; ++i) {
        media::MediaAudioFrame* a = nullptr;
        if (media::MPM_GetAudioFrame(session, a) != 0 || !a)
            return true;
        // A length of 0 tells WriteAVIFrame that this pointer is an audio frame.
        const int32_t r = m_.WriteAVIFrame(a, 0, 0, 0, a->m_AF_ulStreamType, 0, a->m_AF_ulSec, a->m_AF_ulMs);
        // The frame goes back to the cache even when the write failed.
        media::MPM_PutAudioFrame(session, a);
        if (r < 0)
            return false;
    }
    return true;
}

bool CRemoteProcessModule::BackupLink::nextVideo(int32_t session, pictures::BackupVideoFrame& frame)
{
    // Only one video frame is held at a time: releaseVideo must run before the next one can be
    // taken.
    if (held_)
        return false;
    media::MediaVideoFrame* f = nullptr;
    if (media::MPM_GetVideoFrame(session, f) != 0 || !f)
        return false;
    held_ = f;
    frame.size = f->m_VF_ulVideoFrameSize;
    frame.seconds = f->m_VF_ulSec;
    frame.milliseconds = f->m_VF_ulMs;
    frame.keyFrame = f->m_VF_bKeyFrame == 1;
    return true;
}

bool CRemoteProcessModule::BackupLink::composeVideo(
    std::span<uint8_t> buffer, uint32_t& length, int32_t& streamType)
{
    if (!held_)
        return false;
    uint32_t type = 0;
    if (decode::ComposeFrame(*held_, buffer, length, type) != 0)
        return false;
    streamType = int32_t(type);
    return true;
}

void CRemoteProcessModule::BackupLink::releaseVideo(int32_t session)
{
    if (held_)
        media::MPM_PutVideoFrame(session, held_);
    held_ = nullptr;
}

int CRemoteProcessModule::BackupLink::writeVideo(std::span<const uint8_t> data, int32_t width, int32_t height,
    int32_t streamType, bool keyFrame, uint32_t seconds, uint32_t milliseconds)
{
    const int32_t r = m_.WriteAVIFrame(data.data(), uint32_t(data.size()), width, height,
        uint32_t(streamType), keyFrame ? 1 : 0, seconds, milliseconds);
    // Every negative write result collapses to -1.
    return r < 0 ? -1 : 0;
}

void CRemoteProcessModule::BackupLink::setRecording(bool on)
{
    // Switching off only clears the flag; the open file is closed by WriteAVIFrame on the next
    // frame it receives.
    if (on)
        m_.StartAVIRecording();
    else
        m_.aviRecording_ = false;
}

bool CRemoteProcessModule::BackupLink::recording() const
{
    return m_.aviRecording_.load();
}
void CRemoteProcessModule::BackupLink::stopAVI()
{
    m_.StopAVI();
}
int64_t CRemoteProcessModule::BackupLink::nowSeconds() const
{
    return m_.now();
}

int32_t CRemoteProcessModule::CreateForCGIUse()
{
    std::lock_guard g(backupMutex_);
    // The link and the session are created together on first use, the link first because the
    // session is built on it. Later calls reuse both and only call create again.
    if (!backup_) {
        backupLink_ = std::make_unique<BackupLink>(*this);
        backup_ = std::make_unique<pictures::BackupSession>(*backupLink_);
    }
    return backup_->create();
}

int32_t CRemoteProcessModule::SetBackupRange(uint32_t startTime, uint32_t endTime, int32_t fileMode)
{
    std::lock_guard g(backupMutex_);
    // Each backup call runs under backupMutex_ and returns -1 before any session exists; BackupAVI
    // alone returns -2 in that case.
    return backup_ ? backup_->setRange(startTime, endTime, fileMode) : -1;
}

int32_t CRemoteProcessModule::GetBackupProgress() const
{
    std::lock_guard g(backupMutex_);
    return backup_ ? backup_->progress() : -1;
}

int32_t CRemoteProcessModule::BackupStep(int32_t result, uint16_t sourceModule, uint16_t code)
{
    std::lock_guard g(backupMutex_);
    return backup_ ? backup_->step(result, sourceModule, code) : -1;
}

int32_t CRemoteProcessModule::BackupAVI()
{
    std::lock_guard g(backupMutex_);
    return backup_ ? backup_->backupAVI() : -2;
}

void CRemoteProcessModule::EndBackup(int32_t code, bool post)
{
    std::lock_guard g(backupMutex_);
    if (backup_)
        backup_->end(code, post);
}

int32_t CRemoteProcessModule::backupState() const
{
    std::lock_guard g(backupMutex_);
    return backup_ ? backup_->state() : -1;
}

} // namespace kernel::stream
