// What hangs off a remote process module's stream: motion detection and analytics, audio
// playback and post, and AVI recording of the compressed frames.
#include "kernel/stream/CRemoteProcessModule.h"

#include "kernel/analytics/engine/AnalyticsEngine.h"
#include "kernel/audio/AudioStreamFormat.h"
#include "kernel/audio/io/AudioPlayback.h"
#include "kernel/audio/io/AudioPost.h"
#include "kernel/avi/AviWriter.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/media/MediaPoolManager.h"

#include <algorithm>
#include <chrono>
#include <ctime>
#include <system_error>

namespace kernel::stream {

namespace {

constexpr int32_t kAudioPlayType = 129;
constexpr uint32_t kPostCacheAudioFrames = 40;
constexpr uint32_t kAviFrameRate = 30;
// 4095 is the largest whole number of megabytes that still fits after the shift in SetAVITarget:
// 4095 << 20 is 4,293,918,720 bytes, below the 32-bit maximum, while 4096 << 20 would wrap to 0.
constexpr int32_t kAviMaxMegabytes = 4095; // the limit is kept in 32 bits of bytes

// Builds a local-time suffix of the form "_YYYYMMDDhhmmss", which is 15 characters plus the
// terminator and so fits the 32-byte buffer; SetAVITarget appends it so each target gets its own
// name.
std::string timeSuffix()
{
    const std::time_t t = std::time(nullptr);
    std::tm local {};
    localtime_r(&t, &local);
    char buf[32] = {};
    std::strftime(buf, sizeof buf, "_%Y%m%d%H%M%S", &local);
    return buf;
}

} // namespace

// ---- motion and analytics ---------------------------------------------------------------

// The motion value is the detector's alarm count of the interval now open: the detector
// opens an interval with the first picture over the threshold (count 1) and starts it
// again from 0 once the interval's summary has gone out. A finished interval's count stays
// in its summary only, or the status would show motion long after it stopped.
int CRemoteProcessModule::MotionPost::post(uint16_t code, std::span<const uint8_t> payload)
{
    if (code == mct::IM_MSG_DETECT_START)
        m_.motionValue_ = 1;
    else if (code == mct::IM_MSG_MOTION_ALARM)
        m_.motionValue_ = 0;
    // Every message is forwarded to the destination module whatever its code, so the two codes
    // above only update motionValue_ on the way through.
    return analytics::events::MctMessagePost(m_.destModule_).post(code, payload);
}

// Idempotent: once Init has succeeded, later calls return 0 at once. A failed Init leaves
// motionReady_ false, so the next caller tries again.
int32_t CRemoteProcessModule::prepareMotion()
{
    if (motionReady_)
        return 0;
    // The message post is attached before Init, so the detector already has it by the time Init
    // runs.
    motion_.SetMessagePost(&motionPost_);
    if (motion_.Init(target_.channelCode, destModule_) != 0)
        return -1;
    motionReady_ = true;
    // The frame callback is hooked only when this module has a display row; without one the
    // detector runs without drawing.
    if (displayRow_ != -1)
        motion_.SetFrameCallback(&CRemoteProcessModule::renderMotion, this);
    return 0;
}

int32_t CRemoteProcessModule::StartAnalytics(uint32_t typeBits, int32_t itlChannel)
{
    // Analytics needs a decoder and a running decode, because both callbacks below are decoder
    // callbacks; StartDecode is called again even if decoding is already on.
    if (!m_vdmDecodeProcess || StartDecode() != 0)
        return -1;
    analyticsOn_ = true;
    // typeBits may carry both bits, and then motion and ITL are both hooked onto the same decoder.
    if (typeBits & kAnalyticsMotion) {
        if (prepareMotion() != 0)
            return -1;
        m_vdmDecodeProcess->SetMotionFrameCallback(&CRemoteProcessModule::onMotionFrame, this);
    }
    if (typeBits & kAnalyticsItl) {
        itlChannel_ = itlChannel;
        m_vdmDecodeProcess->SetITLFrameCallback(&CRemoteProcessModule::onItlFrame, this);
    }
    return 0;
}

void CRemoteProcessModule::StopAnalytics(uint32_t typeBits)
{
    // The flag is cleared whichever bits are passed, and a prepared detector reports its alarm
    // even when only the ITL bit is given.
    analyticsOn_ = false;
    if (m_vdmDecodeProcess) {
        if (typeBits & kAnalyticsMotion)
            m_vdmDecodeProcess->SetMotionFrameCallback(nullptr, nullptr);
        if (typeBits & kAnalyticsItl)
            m_vdmDecodeProcess->SetITLFrameCallback(nullptr, nullptr);
    }
    if (motionReady_)
        motion_.ReportAlarm();
}

// Static trampoline for the decoder: user is the module that registered itself in StartAnalytics.
void CRemoteProcessModule::onMotionFrame(
    void* user, const uint8_t* picture, uint32_t, int64_t seconds, int32_t width, int32_t height)
{
    auto* m = static_cast<CRemoteProcessModule*>(user);
    m->motion_.DetectMotion(picture, seconds, width, height);
}

void CRemoteProcessModule::onItlFrame(
    void* user, const uint8_t* picture, uint32_t, int64_t seconds, int32_t ms, int32_t width, int32_t height)
{
    auto* m = static_cast<CRemoteProcessModule*>(user);
    // A picture with zero or negative dimensions is dropped before any size is computed.
    if (width <= 0 || height <= 0)
        return;
    analytics::engine::ITLTimeStamp t;
    t.seconds = uint32_t(seconds);
    t.milliseconds = uint32_t(ms);
    t.width = width;
    t.height = height;
    // Three bytes per pixel; for example, 640 x 480 gives 921,600 bytes.
    const auto length = uint32_t(width) * uint32_t(height) * 3;
    // The same picture and timestamp go through the three ITL analyses one after another on the
    // decode thread.
    for (uint32_t type : { uint32_t(analytics::engine::ITL_OBJECT_LOSS),
             uint32_t(analytics::engine::ITL_TRIPWIRE), uint32_t(analytics::engine::ITL_MALICIOUS_ATTACK) })
        analytics::engine::ITL_ProcessFrame(&t, int16_t(m->itlChannel_), type, picture, length);
}

// Returns -2 for a cell outside the grid and -1 when the detector cannot be prepared. The value is
// only stored here and reaches the detector at CommitROI.
int32_t CRemoteProcessModule::SetROICell(int32_t row, int32_t column, uint8_t value)
{
    if (row < 0 || row >= kRoiRows || column < 0 || column >= kRoiColumns)
        return -2;
    if (prepareMotion() != 0)
        return -1;
    roi_[std::size_t(row)][std::size_t(column)] = value;
    return 0;
}

uint8_t CRemoteProcessModule::GetROICell(int32_t row, int32_t column) const
{
    // Out-of-range cells read as 0 rather than failing.
    if (row < 0 || row >= kRoiRows || column < 0 || column >= kRoiColumns)
        return 0;
    return roi_[std::size_t(row)][std::size_t(column)];
}

int32_t CRemoteProcessModule::CommitROI()
{
    // Without a prepared detector nothing is sent, and the result is the same 0 that a rejected
    // mask gives.
    if (!motionReady_)
        return 0;
    analytics::motion::CellGrid grid {};
    // Flattens the grid row-major: cell (r, c) lands at r * kRoiColumns + c, so row 1, column 0
    // follows the last cell of row 0.
    for (int32_t r = 0; r < kRoiRows; ++r)
        for (int32_t c = 0; c < kRoiColumns; ++c)
            grid[std::size_t(r * kRoiColumns + c)] = roi_[std::size_t(r)][std::size_t(c)];
    return motion_.SetROIMask(grid) ? 1 : 0;
}

int32_t CRemoteProcessModule::SetMotionParam(int32_t mdType, int32_t dispMode, int32_t noiseTh,
    int32_t motionTh, int32_t updateFreq, int32_t unionFrames, int32_t alarmInterval)
{
    // The pixel count is derived from the threshold in 64 bits; for example, motionTh 100 gives
    // 33,792,000 >> 18 = 128.
    const auto pixels = int32_t((int64_t(motionTh) * 337920) >> 18);
    // The parameters are stored before prepareMotion, so they are kept even when the detector
    // cannot be prepared and -1 is returned.
    motionParams_ = { mdType, dispMode, noiseTh, motionTh, updateFreq, unionFrames, pixels };
    alarmInterval_ = alarmInterval;
    if (prepareMotion() != 0)
        return -1;
    motion_.SetParam(mdType, dispMode, noiseTh, motionTh, updateFreq, unionFrames, pixels);
    // Seconds become milliseconds, clamped to the int32 range: 5 becomes 5000, a negative value
    // becomes 0, and a huge value stops at INT32_MAX.
    motion_.SetAlarmInterval(int32_t(std::clamp<int64_t>(int64_t(alarmInterval) * 1000, 0, INT32_MAX)));
    return 0;
}

int32_t CRemoteProcessModule::ResetITLAlarm(uint32_t analyticsType, int32_t roiIndex)
{
    // With no ITL users there is no alarm to reset.
    if (analytics::engine::ITL_Users() == 0)
        return -1;
    return analytics::engine::ITL_ResetAlarm(analyticsType, itlChannel_, roiIndex);
}

// ---- audio ----------------------------------------------------------------------------

int32_t CRemoteProcessModule::SetAudioPlay(int32_t start)
{
    // Only 1 starts playback; any other value stops it. Both directions return 0 when the slot is
    // already in the wanted state.
    if (start == 1) {
        if (audioPlaySlot_ != -1)
            return 0;
        const int32_t slot = audio::io::AudioPlay_Start(mediaCache_, kAudioPlayType);
        if (slot < 0)
            return -1;
        audioPlaySlot_ = int16_t(slot);
        return 0;
    }
    if (audioPlaySlot_ == -1)
        return 0;
    if (audio::io::AudioPlay_Stop(audioPlaySlot_) != 0)
        return -1;
    audioPlaySlot_ = -1;
    return 0;
}

void CRemoteProcessModule::SetVolume(uint8_t volume)
{
    if (audioPlaySlot_ != -1)
        audio::io::AudioPlay_SetVolume(audioPlaySlot_, uint16_t(volume * 257));
}

int32_t CRemoteProcessModule::SetAudioPost(int32_t start)
{
    // Stopping keeps postConnection_ and postCache_ for the next start; only the slot is freed,
    // the link dropped and the cache emptied.
    if (start != 1) {
        if (audioPostSlot_ != -1) {
            audio::io::AudioPost_Stop(audioPostSlot_);
            audioPostSlot_ = -1;
            Connection_Disconnect(postConnection_.get());
            if (postCache_ != -1)
                media::MPM_ClearCache(postCache_);
        }
        return 0;
    }
    // Audio post needs the module to be in use; -2 tells this apart from setup failures (-1) and a
    // failed post start (-4).
    if (!inUse_)
        return -2;
    if (audioPostSlot_ != -1)
        return 0;
    audio::AudioStreamFormat format;
    // The post format is probed from this module's own incoming media cache.
    if (audio::Audio_ProbeFormat(mediaCache_, format) != 0)
        return -1;
    audio::Audio_MapPostFormat(format);
    if (!postConnection_) {
        if (!links_)
            return -1;
        postConnection_ = Connection_Create(destModule_, *links_);
        if (!postConnection_)
            return -1;
    }
    // The post cache is created once, sized for kPostCacheAudioFrames audio frames, and reused
    // across starts.
    if (postCache_ == -1) {
        const int32_t cache = media::MPM_Create_Media_Cache(kPostCacheAudioFrames, 0);
        if (cache < 0)
            return -1;
        postCache_ = cache;
    }
    // The host is reached on the video port with the stream's credentials.
    Connection_ConnectHost(postConnection_.get(), target_.address, uint16_t(target_.videoPort), target_.user,
        target_.password, handle_);
    const int32_t slot = audio::io::AudioPost_Start(postCache_, format.type, format.channels,
        uint32_t(std::max(format.sampleRate, 0)), format.payloadLength, format.attribute4, format.attribute5,
        format.headerFlag, &CRemoteProcessModule::onAudioPostReady, this);
    // On failure only the connection is dropped; the cache and the connection object are kept for
    // the next try.
    if (slot < 0) {
        Connection_Disconnect(postConnection_.get());
        return -4;
    }
    audioPostSlot_ = int16_t(slot);
    return 0;
}

// Called back once the post is ready; it asks the link for a multi-stream audio post that reads
// from postCache_.
void CRemoteProcessModule::onAudioPostReady(int32_t format, void* user)
{
    auto* m = static_cast<CRemoteProcessModule*>(user);
    StreamConnection* post = m->postConnection_.get();
    if (!post)
        return;
    int32_t w = 0, h = 0;
    // Without a display row, width and height are sent as 0.
    if (m->displayRow_ != -1)
        DisplayTable_GetLargestSize(m->displayRow_, w, h);
    // The stream type is set before the request and put back to -1 if the link refuses it.
    post->streamType = kStreamMultiAudioPost;
    MultiStreamRequest r;
    r.rctlID = post->currentLink;
    r.camera = m->target_.cameraId;
    r.cacheId = m->postCache_;
    r.height = h;
    r.width = w;
    r.rule = 3;
    if (post->links->StartMultiStreamAudioPost(r, uint32_t(format)) < 0)
        post->streamType = -1;
}

// ---- AVI ------------------------------------------------------------------------------

void CRemoteProcessModule::SetAVITarget(
    const std::filesystem::path& folder, std::string_view fileName, int32_t sizeLimitMb)
{
    std::lock_guard g(aviMutex_);
    // The writer puts the name straight after the folder.
    aviFolder_ = folder.string();
    if (!aviFolder_.empty() && aviFolder_.back() != '/')
        aviFolder_ += '/';
    aviName_ = std::string(fileName) + timeSuffix();
    // Megabytes are clamped to 0..kAviMaxMegabytes before the shift, so the byte count cannot
    // overflow; for example, 100 gives 104,857,600 bytes.
    aviSizeLimit_ = uint32_t(std::clamp(sizeLimitMb, 0, kAviMaxMegabytes)) << 20;
}

void CRemoteProcessModule::StartAVICallback()
{
    if (m_vdmDecodeProcess)
        m_vdmDecodeProcess->SetRawFrameCallback(&CRemoteProcessModule::writeAviFrame, this, 1);
}

void CRemoteProcessModule::StartAVIRecording()
{
    // The flag is set before the callback is installed, so the first frame delivered already finds
    // recording on.
    aviRecording_ = true;
    StartAVICallback();
}

int CRemoteProcessModule::writeAviFrame(void* user, const void* frame, uint32_t size, int32_t width,
    int32_t height, uint32_t streamType, uint8_t keyFrame, uint32_t seconds, uint32_t milliseconds)
{
    return static_cast<CRemoteProcessModule*>(user)->WriteAVIFrame(
        frame, size, width, height, streamType, keyFrame, seconds, milliseconds);
}

int32_t CRemoteProcessModule::WriteAVIFrame(const void* frame, uint32_t length, int32_t width, int32_t height,
    uint32_t streamType, uint8_t keyFrame, uint32_t seconds, uint32_t milliseconds)
{
    // A frame arriving after recording was switched off closes the file from the decode thread,
    // with the recording target kept.
    if (!aviRecording_) {
        stopAvi(true);
        return 0;
    }
    std::unique_lock g(aviMutex_);
    // A length of 0 marks an audio frame, whose frame pointer is a MediaAudioFrame;
    // BackupLink::moveAudio passes frames this way.
    const bool audioFrame = length == 0;
    if (!aviFileOpen_) {
        // The file opens only on a video frame, which supplies the size and stream type; audio
        // that arrives first is dropped.
        if (audioFrame)
            return 0;
        const int32_t slot = avi::AVI_Open(aviFolder_, aviName_, int32_t(streamType), kAviFrameRate,
            uint32_t(std::max(width, 0)), uint32_t(std::max(height, 0)), -1, 0, 0, 0, {}, aviSizeLimit_, 0);
        if (slot < 0) {
            // The lock is released before anything that calls stopAvi, because stopAvi takes
            // aviMutex_ itself.
            g.unlock();
            aviRecording_ = false;
            PostResult(kAviOpenFailed);
            return -1;
        }
        aviSlot_ = slot;
        aviFileOpen_ = true;
    }
    std::error_code ec;
    // Free space is checked before every frame. If the query fails, the check is skipped and the
    // write goes ahead.
    const auto space = std::filesystem::space(aviFolder_, ec);
    if (!ec && space.available <= kAviMinFreeBytes) {
        g.unlock();
        aviRecording_ = false;
        stopAvi(true);
        PostResult(kAviDiskSpaceLow);
        return -1;
    }
    int32_t r = 0;
    if (!audioFrame) {
        r = avi::AVI_WriteVideoFrame(aviSlot_, { static_cast<const uint8_t*>(frame), length }, keyFrame != 0,
            seconds, milliseconds, int32_t(streamType), uint32_t(std::max(width, 0)),
            uint32_t(std::max(height, 0)));
    } else {
        const auto* a = static_cast<const media::MediaAudioFrame*>(frame);
        audio::AudioStreamFormat f;
        if (!a || !a->m_AF_pData || audio::Audio_GetStreamFormat(*a, f) != 0)
            return 0;
        // A header the format declares is left out; for example, a 4-byte header on a 100-byte
        // frame writes 96 bytes.
        uint32_t skip = f.headerFlag ? f.headerLength : 0;
        if (skip > a->m_AF_ulLength)
            return 0; // a header longer than the frame: nothing to write
        // An extraLength of 0xFFFF means no extra data; any other value is capped at the size of
        // extraData.
        const std::size_t extra
            = (f.extraLength == 0xFFFF) ? 0 : std::min<std::size_t>(f.extraLength, sizeof f.extraData);
        r = avi::AVI_WriteAudioFrame(aviSlot_, { a->m_AF_pData + skip, a->m_AF_ulLength - skip }, f.type,
            f.channels, uint32_t(std::max(f.sampleRate, 0)), f.bits, { f.extraData, extra });
    }
    // The writer reports success as either 0 or 1; any other result ends the recording, and -3 is
    // reported with its own code.
    if (r == 0 || r == 1)
        return 0;
    g.unlock();
    aviRecording_ = false;
    stopAvi(true);
    PostResult(r == -3 ? kAviWriteFailedNoFile : kAviWriteFailed);
    return -1;
}

void CRemoteProcessModule::StopAVI()
{
    // The flag is cleared first, so a frame arriving while the file closes takes the not-recording
    // path.
    aviRecording_ = false;
    stopAvi(false);
}

void CRemoteProcessModule::stopAvi(bool fromCallback)
{
    // From the control's thread the callback is removed first (it waits for a running
    // frame), so the file is never closed under a frame being written.
    if (m_vdmDecodeProcess)
        m_vdmDecodeProcess->SetRawFrameCallback(nullptr, nullptr, fromCallback ? 0 : 1);
    std::lock_guard g(aviMutex_);
    aviFileOpen_ = false;
    if (aviSlot_ != -1)
        avi::AVI_Close(aviSlot_);
    aviSlot_ = -1;
    // A decode thread that finds recording ended leaves the target alone: the control may
    // have set the next recording's target meanwhile.
    if (!fromCallback) {
        aviFolder_.clear();
        aviSizeLimit_ = 0;
    }
}

} // namespace kernel::stream
