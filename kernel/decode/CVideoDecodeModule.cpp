/*
 * Per-stream video decoding: frames are taken from a VideoFrameSource, composed into one
 * contiguous buffer, decoded by the MJPEG, MPEG-4 or H.264 decoder chosen by stream type, and the
 * results are handed to whichever callbacks are registered. Create must succeed before DecodePass
 * does any work, and Release undoes it. Most state is guarded by the recursive lock_, while the
 * raw-frame callback pair is also guarded by rawMutex_ so it can be swapped without lock_.
 * InitThreads and ReleaseThreads start and stop the process-wide DecodeThreads and adjust the
 * decoder pool's reference count. Measure turns the atomic frame and byte counters into the frame
 * and bit rates in m_DecodeParam.
 */
#include "kernel/decode/CVideoDecodeModule.h"

#include "kernel/decode/ComposeFrame.h"
#include "kernel/decode/DebugOutput.h"
#include "kernel/decode/DecodeThreads.h"
#include "kernel/decode/DecoderPool.h"
#include "kernel/decode/MpmFrameSource.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <new>

namespace kernel::decode {

namespace {

constexpr uint32_t kStreamJpeg = media::stream_type::kJpeg;
constexpr uint32_t kStreamMpeg4 = media::stream_type::kMpeg4;
constexpr uint32_t kStreamH264 = media::stream_type::kH264;
// Multiplied by the module count in InitThreads to size the pool reference; for example, 4 modules
// add 12 references.
constexpr uint16_t kDecodersPerStream = 3;

} // namespace

CVideoDecodeModule::CVideoDecodeModule() = default;

CVideoDecodeModule::~CVideoDecodeModule()
{
    if (created_)
        Release();
}

// Returns -1 with nothing changed if the module is already created, the source is null, or the
// initial picture buffer cannot be allocated. Otherwise every per-session field is reset, so a
// released module can be created again.
int CVideoDecodeModule::Create(
    std::unique_ptr<VideoFrameSource> source, bool playback, const DecodeClock& clock)
{
    std::lock_guard lock(lock_);
    if (created_)
        return -1;
    if (!source) {
        debugOutput("CVideoDecodeModule::Create MPM_RegisterSession failed\r\n");
        return -1;
    }
    try {
        picture_.assign(kInitialPictureBytes, 0);
    } catch (const std::bad_alloc&) {
        return -1;
    }
    hasPicture_ = true;
    source_ = std::move(source);
    clock_ = &clock;
    playback_ = playback;
    frameCount_ = 0;
    byteTotal_ = 0;
    m_DecodeParam.nFrameRate = 0;
    m_DecodeParam.nBitRate = 0;
    lastFrameTime_ = 0;
    motion_ = nullptr;
    itl_ = nullptr;
    display_ = nullptr;
    snapshot_ = nullptr;
    videoInfo_ = nullptr;
    codecChange_ = nullptr;
    {
        // Cleared under rawMutex_ because SetRawFrameCallback may write these fields while holding
        // only that mutex.
        std::lock_guard raw(rawMutex_);
        raw_ = nullptr;
        rawUser_ = nullptr;
    }
    reportSize_ = false;
    width_ = 0;
    height_ = 0;
    lastSnapshotMs_ = -1;
    lastDisplayMs_ = -1;
    ring_ = {};
    ringPos_ = 0;
    lag_ = 0;
    compose_.clear();
    composeSize_ = 0;
    latest_.reset();
    packedLatest_ = false;
    // A decoder without a pool slot is not an error: its frames go on undecoded.
    mpeg4().CreateDecoder(kDecoderMpeg4);
    mjpeg().CreateDecoder(kDecoderMjpeg);
    h264().CreateDecoder(kDecoderH264);
    // -1 means no stream type has been decoded yet, so the first decoded frame never fires the
    // codec-change callback.
    lastStreamType_ = -1;
    created_ = true;
    return 0;
}

int CVideoDecodeModule::Create(int32_t cacheId, bool playback)
{
    // If the source fails to open and comes back null, the other overload logs this and returns
    // -1.
    return Create(MpmFrameSource::open(cacheId, playback, DecodeThreads::process().moduleId()), playback);
}

void CVideoDecodeModule::AddToList()
{
    if (created_ && !listed_)
        DecodeThreads::process().add(*this);
}

void CVideoDecodeModule::RemoveFromList()
{
    DecodeThreads::process().remove(*this);
}

// The module is taken off the shared decode list before lock_ is taken and the state is torn down.
// Clearing created_ lets Create run again and stops the destructor from releasing twice.
void CVideoDecodeModule::Release()
{
    RemoveFromList();
    std::lock_guard lock(lock_);
    source_.reset();
    for (auto& d : decoders_)
        d.DestroyDecoder();
    picture_ = {};
    hasPicture_ = false;
    latest_.reset();
    packedLatest_ = false;
    packScaler_ = {};
    compose_ = {};
    composeSize_ = 0;
    created_ = false;
}

void CVideoDecodeModule::SetMotionFrameCallback(MotionFrameCallback cb, void* user)
{
    std::lock_guard lock(lock_);
    motion_ = cb;
    motionUser_ = user;
}

void CVideoDecodeModule::SetITLFrameCallback(ItlFrameCallback cb, void* user)
{
    std::lock_guard lock(lock_);
    itl_ = cb;
    itlUser_ = user;
}

void CVideoDecodeModule::SetDisplayCallback(DisplayCallback cb, void* user)
{
    std::lock_guard lock(lock_);
    display_ = cb;
    displayUser_ = user;
}

void CVideoDecodeModule::SetSnapshotCallback(SnapshotCallback cb, void* user, uint32_t intervalMs)
{
    std::lock_guard lock(lock_);
    snapshot_ = cb;
    snapshotUser_ = user;
    // An interval of 0 takes a snapshot on every pass. Setting lastSnapshotMs_ to -1 makes the
    // next tick fire at once.
    snapshotIntervalMs_ = intervalMs;
    lastSnapshotMs_ = -1;
}

void CVideoDecodeModule::SetRawFrameCallback(RawFrameCallback cb, void* user, int lockFlag)
{
    // With lockFlag 0, only rawMutex_ is taken. Every reader copies raw_ and rawUser_ under that
    // mutex, so readers still see the pair change together.
    std::unique_lock<std::recursive_mutex> lock;
    if (lockFlag != 0)
        lock = std::unique_lock(lock_);
    std::lock_guard raw(rawMutex_);
    raw_ = cb;
    rawUser_ = user;
}

void CVideoDecodeModule::SetVideoInfoCallback(VideoInfoCallback cb, void* user)
{
    std::lock_guard lock(lock_);
    videoInfo_ = cb;
    videoInfoUser_ = user;
}

void CVideoDecodeModule::SetCodecChangeCallback(CodecChangeCallback cb, void* user)
{
    std::lock_guard lock(lock_);
    codecChange_ = cb;
    codecChangeUser_ = user;
}

void CVideoDecodeModule::RequestInfoUpdate()
{
    DecodeThreads::process().requestInfo(*this);
}

int64_t CVideoDecodeModule::GetCurrentPlayTime()
{
    // In playback this returns the seconds of the last decoded frame; otherwise it returns the
    // wall-clock seconds. Because the field is then set to 0, a second playback call made before
    // another frame is decoded returns 0.
    const int64_t t = playback_ ? lastFrameTime_.load() : pictureTime(clock_->wallNow()).seconds;
    lastFrameTime_ = 0;
    char line[64];
    std::snprintf(line, sizeof line, "Current Play Time: %lld\r\n", static_cast<long long>(t));
    debugOutput(line);
    return t;
}

int CVideoDecodeModule::InitThreads(uint16_t moduleCount)
{
    // Returns 0 whether or not the threads start; pool references are added only when the start
    // succeeds.
    if (!DecodeThreads::process().start(kDecodeThreadCount))
        return 0;
    mpeg4().PoolAddRef(static_cast<uint16_t>(kDecodersPerStream * moduleCount));
    return 0;
}

int CVideoDecodeModule::ReleaseThreads()
{
    DecodeThreads& threads = DecodeThreads::process();
    // Threads that never started give 0 with no release. A failed stop gives -1 and keeps the pool
    // references.
    if (!threads.started())
        return 0;
    if (threads.stop() != 0)
        return -1;
    mpeg4().PoolRelease();
    return 0;
}

std::size_t CVideoDecodeModule::pictureCapacity() const
{
    std::lock_guard lock(lock_);
    return picture_.size();
}

void CVideoDecodeModule::deliverRawAudio()
{
    media::MediaAudioFrame* audio = nullptr;
    // Drains every queued audio frame and gives each one back to the source whether or not a
    // callback is set. The callback is copied out and called after rawMutex_ is released, so it
    // never runs while the mutex is held.
    while (source_->getAudioFrame(audio) == 0 && audio) {
        RawFrameCallback cb = nullptr;
        void* user = nullptr;
        {
            std::lock_guard raw(rawMutex_);
            cb = raw_;
            user = rawUser_;
        }
        if (cb)
            cb(user, audio, 0, 0, 0, 0, 0, audio->m_AF_ulSec, audio->m_AF_ulMs);
        source_->putAudioFrame(audio);
        audio = nullptr;
    }
}

void CVideoDecodeModule::displayRepeat(int64_t nowMs)
{
    // Repeats only when a display consumer is set, a size is known and a picture is held.
    if (!display_ || width_ == 0 || height_ == 0 || !latest_)
        return;
    // The first idle pass only starts the timer. Later passes redisplay the latest picture each
    // time kDisplayRepeatMs has gone by. DecodePass sets the timer back to -1 on every new frame.
    if (lastDisplayMs_ < 0) {
        lastDisplayMs_ = nowMs;
    } else if (nowMs - lastDisplayMs_ >= kDisplayRepeatMs) {
        display_(displayUser_, latest_);
        lastDisplayMs_ = nowMs;
    }
}

void CVideoDecodeModule::snapshotTick(int64_t nowMs)
{
    // Skips only when an interval is set, an earlier snapshot time exists and the interval has not
    // yet passed. For example, with an interval of 1000 and a last time of 5000, now = 5600 skips,
    // while now = 6000 fires and stores 6000.
    if (snapshotIntervalMs_ != 0 && lastSnapshotMs_ >= 0 && nowMs - lastSnapshotMs_ < snapshotIntervalMs_)
        return;
    if (snapshotIntervalMs_ != 0)
        lastSnapshotMs_ = nowMs;
    packLatest();
    snapshot_(picture_.data(), width_, height_, snapshotUser_);
}

// Converts the latest picture into the packed buffer when no packed consumer was set as
// it was decoded (a snapshot asked for later).
void CVideoDecodeModule::packLatest()
{
    // Nothing to do if the picture is already packed, there is no picture, or its size no longer
    // matches width_ × height_.
    if (packedLatest_ || !latest_ || latest_->width() != width_ || latest_->height() != height_)
        return;
    // BGR24 uses 3 bytes per pixel, so the row stride is width_ × 3.
    const std::size_t needed = drumvane_nb::RenderTargetBytes(width_ * 3, height_);
    if (picture_.size() < needed) {
        try {
            // The buffer is replaced, not resized. If allocation fails, the buffer is dropped and
            // hasPicture_ records that it is gone.
            picture_ = std::vector<uint8_t>(needed);
        } catch (const std::bad_alloc&) {
            picture_ = {};
            hasPicture_ = false;
            return;
        }
        hasPicture_ = true;
    }
    // packedLatest_ takes the result of Render, so a failed render leaves it false and a later
    // call tries again.
    packedLatest_ = latest_->Render({ 0, 0, double(width_), double(height_) }, picture_, width_, height_,
        width_ * 3, drumvane_nb::DisplayPixelFormat::Bgr24, packScaler_);
}

// Decodes the composed frame, into the packed picture buffer too when `packed`; the
// decoder's result.
int CVideoDecodeModule::decodeFrame(uint32_t type, std::size_t length, bool packed)
{
    CVideoDecoder* decoder = nullptr;
    if (type == kStreamJpeg)
        decoder = &mjpeg();
    else if (type == kStreamMpeg4)
        decoder = &mpeg4();
    else if (type == kStreamH264)
        decoder = &h264();
    // An unknown stream type returns 0, which DecodePass treats as done with no callbacks.
    if (!decoder)
        return 0;
    const std::span<uint8_t> input(compose_.data(), composeSize_ + kInputPadding);
    std::size_t capacity = picture_.size();
    // capacity is passed both ways: when the result is kOutputTooSmall, it comes back holding the
    // size the decoder needs.
    int r = packed ? decoder->Decode(
                input, hasPicture_ ? std::span<uint8_t>(picture_) : std::span<uint8_t>(), length, capacity)
                   : decoder->DecodeOnly(input, length);
    // The buffer is reallocated to the reported capacity and the conversion is tried once more. A
    // second too-small result gives up with kPassTooSmall.
    if (r == kOutputTooSmall) {
        try {
            picture_ = std::vector<uint8_t>(capacity);
        } catch (const std::bad_alloc&) {
            picture_ = {};
            hasPicture_ = false;
            return kPassNoMemory;
        }
        // The pool kept the picture; this call converts it without decoding the frame again.
        r = decoder->Decode(input, picture_, length, capacity);
        if (r == kOutputTooSmall)
            return kPassTooSmall;
    }
    int32_t w = 0;
    int32_t h = 0;
    decoder->GetSize(w, h);
    // Together with the next check, any result of 0 or below, -1 included, reports a size of 0×0.
    if (r <= 0 && r != -1) {
        w = 0;
        h = 0;
    }
    if (r == -1)
        w = h = 0;
    width_ = w;
    height_ = h;
    // Only a full picture replaces latest_. packedLatest_ records whether picture_ already holds
    // it, so packLatest can skip the conversion.
    if (r == kPicture) {
        latest_ = decoder->SharePicture();
        packedLatest_ = packed;
    }
    return r;
}

int CVideoDecodeModule::DecodePass()
{
    std::lock_guard lock(lock_);
    if (!source_)
        return kPassNoSession;
    deliverRawAudio();

    unsigned mask = 0;
    if (motion_)
        mask |= kConsumerMotion;
    if (itl_)
        mask |= kConsumerItl;
    if (display_)
        mask |= kConsumerDisplay;
    if (snapshot_)
        mask |= kConsumerSnapshot;
    media::MediaVideoFrame* frame = nullptr;
    // With no consumer, every queued video frame is returned unused, so the source does not build
    // a backlog.
    if (mask == 0) {
        while (source_->getVideoFrame(frame) == 0 && frame) {
            source_->putVideoFrame(frame);
            frame = nullptr;
        }
        return kPassNoConsumer;
    }
    const int64_t nowMs = clock_->steadyMs();
    // Runs before the next frame is read and uses the picture from an earlier pass; a width of 0
    // means nothing has been decoded yet.
    if (snapshot_ && width_ != 0)
        snapshotTick(nowMs);

    if (source_->getVideoFrame(frame) != 0 || !frame) {
        displayRepeat(nowMs);
        return kPassIdle;
    }
    // lag_ counts live frames since the last key frame. Once it passes the threshold, each frame
    // read while the source reports a queued key frame is given back and the next one is read.
    if (!playback_) {
        // A live stream that fell behind jumps to the newest queued key frame.
        ++lag_;
        if (lag_ > kLagFramesBeforeSkip) {
            while (source_->readState() == kReadStateKeyFrameQueued) {
                source_->putVideoFrame(frame);
                frame = nullptr;
                if (source_->getVideoFrame(frame) != 0 || !frame)
                    return kPassIdle;
            }
        }
    }
    if (frame->m_VF_bKeyFrame == 1)
        lag_ = 0;
    // A new frame restarts the display-repeat timer.
    lastDisplayMs_ = -1;
    frameSec_ = frame->m_VF_ulSec;
    frameMs_ = frame->m_VF_ulMs;
    frameKey_ = frame->m_VF_bKeyFrame;

    uint32_t size = 0;
    uint32_t type = 0;
    int composed = ComposeFrame(*frame, std::span<uint8_t>(compose_.data(), composeSize_), size, type);
    // When the buffer is too small, size holds the needed length. The buffer is reallocated with
    // padding and the compose is retried once; an allocation failure counts as inconsistent.
    if (composed == kComposeBufferTooSmall) {
        try {
            compose_ = std::vector<uint8_t>(static_cast<std::size_t>(size) + kInputPadding);
            composeSize_ = size;
            composed = ComposeFrame(*frame, std::span<uint8_t>(compose_.data(), composeSize_), size, type);
        } catch (const std::bad_alloc&) {
            compose_ = {};
            composeSize_ = 0;
            composed = kComposeInconsistent;
        }
    }
    // The frame is given back before decoding because its data now sits in compose_.
    source_->putVideoFrame(frame);
    if (composed == kComposeInconsistent)
        return kPassInconsistent;
    if (composed == kComposeBufferTooSmall)
        return kPassTooSmall;
    if (composed == kComposeNoBuffers)
        return kPassNoBuffers;

    frameCount_.fetch_add(1);
    byteTotal_.fetch_add(size);
    const int32_t oldWidth = width_;
    const int32_t oldHeight = height_;
    // Zeroed so that paths in decodeFrame that return early leave the size at 0×0. The old values
    // are kept to spot a size change.
    width_ = 0;
    height_ = 0;

    int r = 0;
    try {
        r = decodeFrame(type, size, packedConsumers());
    } catch (const std::exception&) {
        debugOutput("Decode error\n");
        return kPassFault;
    }
    if (r == kPassNoMemory || r == kPassTooSmall)
        return r;
    // Returns without any callbacks and without updating lastFrameTime_.
    if (r == 0)
        return kPassDone;

    lastFrameTime_ = frameSec_;
    if (static_cast<int64_t>(type) != lastStreamType_) {
        if (lastStreamType_ != -1 && codecChange_)
            codecChange_(type, codecChangeUser_);
        lastStreamType_ = type;
    }
    const int32_t w = width_;
    const int32_t h = height_;
    // Reports when a decoded picture has a non-zero size that differs from the previous one, or
    // when reportSize_ is set. The flag is cleared even if no info callback is set.
    if ((w != oldWidth || h != oldHeight || reportSize_) && w != 0 && h != 0) {
        if (videoInfo_)
            videoInfo_(w, h, videoInfoUser_);
        reportSize_ = false;
    }
    {
        RawFrameCallback cb = nullptr;
        void* user = nullptr;
        {
            std::lock_guard raw(rawMutex_);
            cb = raw_;
            user = rawUser_;
        }
        // The raw consumer gets the composed encoded bytes together with their size, dimensions,
        // type, key flag and timestamp.
        if (cb)
            cb(user, compose_.data(), size, w, h, type, frameKey_, frameSec_, frameMs_);
    }
    const PictureTime now = pictureTime(clock_->wallNow());
    // Null once the picture buffer has been lost to a failed allocation. The motion and ITL
    // callbacks receive the composed frame size, not the picture size.
    const uint8_t* pic = hasPicture_ ? picture_.data() : nullptr;
    if (motion_)
        motion_(motionUser_, pic, size, now.seconds, w, h);
    if (itl_)
        itl_(itlUser_, pic, size, now.seconds, now.milliseconds, w, h);
    if (display_ && w != 0 && h != 0 && latest_)
        display_(displayUser_, latest_);
    return kPassDone;
}

void CVideoDecodeModule::Measure(int64_t elapsedMs, int32_t intervalMs, int32_t periods)
{
    // The exchanges read and reset the counters atomically, so frames decoded meanwhile count in
    // the next period. When elapsedMs is 0 or below, the taken counts are dropped.
    const uint32_t frames = frameCount_.exchange(0);
    const uint64_t bytes = byteTotal_.exchange(0);
    if (elapsedMs <= 0)
        return;
    // Long intervals give a direct rate: for example, 250 frames and 1,250,000 bytes over 10000 ms
    // give 25 fps and 125000 bytes per second.
    if (intervalMs >= kAveragedSpanMs) {
        m_DecodeParam.nFrameRate = static_cast<uint32_t>(static_cast<uint64_t>(frames) * 1000 / elapsedMs);
        m_DecodeParam.nBitRate = static_cast<uint32_t>(bytes * 1000 / static_cast<uint64_t>(elapsedMs));
        return;
    }
    // Shorter intervals are averaged over the last `periods` samples, clamped to the range 1 to
    // kMeasureRing. Slots not yet written since Create count as zero, and the position wraps if n
    // shrinks.
    const std::size_t n
        = static_cast<std::size_t>(std::clamp<int32_t>(periods, 1, static_cast<int32_t>(kMeasureRing)));
    if (ringPos_ >= n)
        ringPos_ = 0;
    ring_[ringPos_] = { elapsedMs, frames, bytes };
    if (++ringPos_ >= n)
        ringPos_ = 0;
    uint64_t sumFrames = 0;
    uint64_t sumBytes = 0;
    int64_t sumMs = 0;
    for (std::size_t i = 0; i < n; ++i) {
        sumFrames += ring_[i].frames;
        sumBytes += ring_[i].bytes;
        sumMs += ring_[i].elapsedMs;
    }
    // Averages over the summed time, so 75 frames over 3000 ms give 25.
    m_DecodeParam.nFrameRate = sumMs > 0 ? static_cast<uint32_t>(sumFrames * 1000 / sumMs) : 0;
    // The summed bytes are divided by kAveragedSpanMs rather than by the summed time. Because the
    // integer division happens before the multiplication by 1000, the result is a multiple of
    // 1000.
    m_DecodeParam.nBitRate = static_cast<uint32_t>((sumBytes / kAveragedSpanMs) * 1000);
}

} // namespace kernel::decode
