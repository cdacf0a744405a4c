/*
 * Runs the motion core on each decoded picture of one channel under a single mutex, passes the
 * picture with motion drawn on it to an optional callback, and turns the per-picture counts into
 * alarm intervals that are posted as messages. Init sizes the buffers for 704 x 480 and must come
 * first: SetParam and SetROIMask return early while channel_ is -1. A picture of a new size
 * reallocates the buffers through restart and is not analysed itself. Pictures whose size the core
 * cannot take directly are copied row by row into a larger padded buffer, and the output is
 * cropped back before the callback. An interval opens on the first picture over the threshold and
 * closes when the alarm interval has passed or when ReportAlarm is called.
 */
#include "kernel/analytics/detection/CMotionDetection.h"

#include "kernel/mct/MessageCodes.h"

#include <chrono>
#include <cstring>
#include <new>

namespace kernel::analytics::detection {

namespace {

// Makes v hold at least n bytes. A smaller v is refilled with n zero bytes, so its old content is
// lost. If allocation fails, v is emptied and false is returned, so no caller sees a half-sized
// buffer.
bool grow(std::vector<uint8_t>& v, std::size_t n)
{
    if (v.size() >= n)
        return true;
    try {
        v.assign(n, 0);
    } catch (const std::bad_alloc&) {
        v = {};
        return false;
    }
    return true;
}

} // namespace

int CMotionDetection::Init(int32_t channel, uint16_t destinationModule)
{
    std::lock_guard lock(lock_);
    channel_ = channel;
    const std::size_t pixels = std::size_t(kInitialWidth) * kInitialHeight;
    // Emptied first because grow keeps any buffer that is already large enough. This makes the
    // sizes exact: 704 * 480 = 337920 pixels and 1013760 output bytes.
    planes_ = {};
    outputPicture_ = {};
    // Any failure undoes the allocations and leaves channel_ at -1, so SetParam, SetROIMask and
    // DetectMotion all treat the detector as not set up.
    if (!planes_.ensure(pixels) || !grow(outputPicture_, pixels * 3)
        || !motion::MD_Init(context_, channel, kInitialWidth, kInitialHeight, motion::kScaleHalf)) {
        planes_ = {};
        outputPicture_ = {};
        channel_ = -1;
        return -1;
    }
    width_ = kInitialWidth;
    height_ = kInitialHeight;
    padded_ = false;
    // A post given earlier through SetMessagePost survives Init. A post that Init created itself
    // is replaced with one for the new destination.
    if (!post_ || ownPost_) {
        ownPost_ = std::make_unique<events::MctMessagePost>(destinationModule);
        post_ = ownPost_.get();
    }
    return 0;
}

// Drops any post that Init created, so post_ never points at a freed object. A null post silences
// all messages, because send returns early.
void CMotionDetection::SetMessagePost(events::MessagePost* post)
{
    std::lock_guard lock(lock_);
    ownPost_.reset();
    post_ = post;
}

void CMotionDetection::SetClock(const kernel::decode::DecodeClock& clock)
{
    std::lock_guard lock(lock_);
    clock_ = &clock;
}

void CMotionDetection::SetParam(int32_t methodType, int32_t displayMode, int32_t noiseThreshold,
    int32_t motionThreshold, int32_t updateFrequency, int32_t unionFrames, int32_t pixelThreshold)
{
    std::lock_guard lock(lock_);
    if (channel_ == -1)
        return;
    methodType_ = methodType;
    displayMode_ = displayMode;
    noiseThreshold_ = noiseThreshold;
    motionThreshold_ = motionThreshold;
    updateFrequency_ = updateFrequency;
    unionFrames_ = unionFrames;
    pixelThreshold_ = pixelThreshold;
    context_.displayFlags = displayMode;
    context_.noiseThreshold = noiseThreshold;
    context_.motionThreshold = motionThreshold;
    context_.trackingEnabled = false;
    // methodType chooses which frame-count value reaches the core: a nonzero value sets
    // unionFrames and zero sets updateFrequency. The other value is only stored in its field.
    if (methodType != 0)
        context_.unionFrames = unionFrames;
    else
        context_.updateFrequency = updateFrequency;
}

void CMotionDetection::SetAlarmInterval(int32_t milliseconds)
{
    std::lock_guard lock(lock_);
    alarmIntervalMs_ = milliseconds;
}

void CMotionDetection::SetFrameCallback(MotionPictureCallback cb, void* user)
{
    std::lock_guard lock(lock_);
    frameCallback_ = cb;
    callbackUser_ = user;
}

bool CMotionDetection::SetROIMask(const motion::CellGrid& mask)
{
    std::lock_guard lock(lock_);
    if (channel_ == -1)
        return false;
    motion::MD_SetROIMask(context_, mask);
    return true;
}

// MD_PadToGrid rounds pw and ph up in place. A negative result refuses the size, 1 turns padding
// on, and any other result leaves pictures unpadded. width_ and height_ change only on full
// success, so after a failure the next picture of the new size calls restart again.
bool CMotionDetection::restart(int32_t width, int32_t height)
{
    int32_t pw = width, ph = height;
    const int pad = motion::MD_PadToGrid(pw, ph);
    if (pad < 0)
        return false;
    if (pad == 1) {
        paddedWidth_ = pw;
        paddedHeight_ = ph;
        padded_ = true;
        // cropBuffer_ receives the unpadded output (width * height * 3 bytes) and paddedBuffer_
        // receives the padded input. On failure both are dropped and padding is turned off.
        if (!grow(cropBuffer_, std::size_t(width) * height * 3)
            || !grow(paddedBuffer_, std::size_t(pw) * ph * 3)) {
            cropBuffer_ = {};
            paddedBuffer_ = {};
            paddedWidth_ = paddedHeight_ = 0;
            padded_ = false;
            return false;
        }
    } else {
        padded_ = false;
    }
    // pw and ph are the padded sizes here, so the planes and the output match the picture that is
    // actually analysed, not the input picture.
    const std::size_t pixels = std::size_t(pw) * ph;
    planes_ = {};
    outputPicture_ = {};
    if (!planes_.ensure(pixels) || !grow(outputPicture_, pixels * 3))
        return false;
    if (!motion::MD_Restart(context_, pw, ph, 0, 0, false, false))
        return false;
    width_ = width;
    height_ = height;
    return true;
}

int CMotionDetection::DetectMotion(const uint8_t* picture, int64_t stamp, int32_t width, int32_t height)
{
    std::unique_lock lock(lock_);
    // Checked before the size comparison, so a zero-sized picture never causes a restart.
    if (width == 0 || height == 0)
        return -2;
    if (width != width_ || height != height_) {
        restart(width, height);
        // The threshold is scaled to the new area as motionThreshold * width * height >> 18. For
        // example, 100 * 704 * 480 = 33792000, and 33792000 >> 18 = 128. The picture that changed
        // the size returns -1 even when restart failed.
        pixelThreshold_ = int32_t((int64_t(motionThreshold_) * width * height) >> 18);
        return -1;
    }
    if (channel_ == -1 || !picture || outputPicture_.empty() || !planes_.fits(context_))
        return -3;
    const uint8_t* input = picture;
    // Each row of width * 3 bytes goes to the start of a padded row. The padding bytes keep
    // whatever the buffer already held.
    if (padded_) {
        const std::size_t row = std::size_t(width) * 3;
        const std::size_t stride = std::size_t(paddedWidth_) * 3;
        for (int y = 0; y < height; ++y)
            std::memcpy(paddedBuffer_.data() + y * stride, picture + y * row, row);
        input = paddedBuffer_.data();
    }
    // kMethodHold (1) selects the hold analysis; every other method value uses the plain analysis.
    const int result = methodType_ == kMethodHold
        ? motion::MD_AnalyseFrameHold(context_, input, outputPicture_.data(), planes_)
        : motion::MD_AnalyseFrame(context_, input, outputPicture_.data(), planes_);
    if (result < 0)
        return -1;
    // The callback runs on the decode thread while lock_ is held. std::mutex is not recursive, so
    // a callback that calls a locking method of this detector would deadlock.
    if (frameCallback_) {
        const uint8_t* shown = outputPicture_.data();
        if (padded_) {
            const std::size_t row = std::size_t(width) * 3;
            const std::size_t stride = std::size_t(paddedWidth_) * 3;
            for (int y = 0; y < height; ++y)
                std::memcpy(cropBuffer_.data() + y * row, outputPicture_.data() + y * stride, row);
            shown = cropBuffer_.data();
        }
        frameCallback_(callbackUser_, 1, shown, width, height);
    }
    const auto now
        = std::chrono::duration_cast<std::chrono::milliseconds>(clock_->wallNow().time_since_epoch());
    // Held to at least 1 because startClockMs_ uses 0 to mean that no interval is open.
    const int64_t nowMs = std::max<int64_t>(1, now.count());
    const auto stamp32 = int32_t(stamp);
    // Only pictures over pixelThreshold_ are counted. The peak keeps the stamp of the first
    // picture that reached the highest count, so a later tie does not replace it.
    if (result > pixelThreshold_) {
        ++alarmCount_;
        if (result > alarmPeak_) {
            alarmPeak_ = result;
            peakStamp_ = stamp32;
        }
    }
    // The start message goes out once per interval, on its first counted picture, and carries the
    // channel and that picture's stamp.
    if (startClockMs_ == 0 && alarmCount_ > 0) {
        send(kernel::mct::IM_MSG_DETECT_START, channel_, 0, 0, 0, stamp32);
        startClockMs_ = nowMs;
        alarmActive_ = true;
        startStamp_ = stamp32;
    }
    // The summary goes out once the alarm interval has passed on the clock. For example, with a
    // start at 10000 ms and an interval of 1000 ms, the first picture at 11000 ms or later sends
    // it. The payload is the channel, the peak count, the number of counted pictures, the peak
    // stamp and the start stamp.
    if (startClockMs_ != 0 && nowMs - startClockMs_ >= alarmIntervalMs_) {
        send(kernel::mct::IM_MSG_MOTION_ALARM, channel_, alarmPeak_, alarmCount_, peakStamp_, startStamp_);
        closeInterval();
    }
    return result;
}

// Lets the control close an open interval early; when no interval is open, nothing is sent.
void CMotionDetection::ReportAlarm()
{
    std::lock_guard lock(lock_);
    if (!alarmActive_)
        return;
    send(kernel::mct::IM_MSG_MOTION_ALARM, channel_, alarmPeak_, alarmCount_, peakStamp_, startStamp_);
    closeInterval();
}

// startStamp_ is left as it is; it is overwritten when the next interval opens.
void CMotionDetection::closeInterval()
{
    alarmCount_ = 0;
    alarmPeak_ = 0;
    peakStamp_ = 0;
    startClockMs_ = 0;
    alarmActive_ = false;
}

// The result is not looked at: a full queue loses the message, never the decode thread.
void CMotionDetection::send(uint16_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e)
{
    if (!post_)
        return;
    // Packs five values into 20 bytes, each in little-endian order whatever the host order. For
    // example, 258 becomes 02 01 00 00.
    uint8_t payload[20];
    const int32_t v[5] = { a, b, c, d, e };
    for (int i = 0; i < 5; ++i)
        for (int k = 0; k < 4; ++k)
            payload[i * 4 + k] = uint8_t(uint32_t(v[i]) >> (8 * k));
    post_->post(code, payload);
}

// Frees the buffers but keeps channel_, the size and the settings. DetectMotion then returns -3
// for pictures of the current size, because only a size change or Init allocates the buffers
// again.
void CMotionDetection::FreeMemory()
{
    std::lock_guard lock(lock_);
    planes_ = {};
    outputPicture_ = {};
    cropBuffer_ = {};
    paddedBuffer_ = {};
    padded_ = false;
}

// Each accessor takes the lock, so it reads a consistent value while the decode thread is running.
int32_t CMotionDetection::channel() const
{
    std::lock_guard lock(lock_);
    return channel_;
}
int32_t CMotionDetection::pixelThreshold() const
{
    std::lock_guard lock(lock_);
    return pixelThreshold_;
}
int32_t CMotionDetection::width() const
{
    std::lock_guard lock(lock_);
    return width_;
}
int32_t CMotionDetection::height() const
{
    std::lock_guard lock(lock_);
    return height_;
}
std::size_t CMotionDetection::outputCapacity() const
{
    std::lock_guard lock(lock_);
    return outputPicture_.size();
}
motion::CellGrid CMotionDetection::roiMask() const
{
    std::lock_guard lock(lock_);
    return context_.roiMask;
}

} // namespace kernel::analytics::detection
