#pragma once
// The control's own motion detector for one live connection: runs the motion core on
// every decoded picture, hands the picture with the motion drawn in back for display,
// and turns the per-picture counts into alarm intervals reported as IM_MSG_DETECT_START
// and IM_MSG_MOTION_ALARM.
//
// DetectMotion runs on the connection's decode thread; the set-up calls on the control's
// thread. One lock guards the detector (held only for one picture or one call).
#include "kernel/analytics/events/MessagePost.h"
#include "kernel/analytics/motion/MotionCore.h"
#include "kernel/decode/DecodeClock.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace kernel::analytics::detection {

inline constexpr int32_t kInitialWidth = 704;
inline constexpr int32_t kInitialHeight = 480;
inline constexpr int32_t kMethodHold = 1;

// user value, 1 (the motion view), drawn picture, width, height
using MotionPictureCallback
    = void (*)(void* user, int32_t view, const uint8_t* picture, int32_t width, int32_t height);

class CMotionDetection {
public:
    CMotionDetection() = default;
    CMotionDetection(const CMotionDetection&) = delete;
    CMotionDetection& operator=(const CMotionDetection&) = delete;

    // 0, or -1 when memory ran out. Sets the detector up for 704 x 480.
    int Init(int32_t channel, uint16_t destinationModule);
    // The messages go to `post` instead of the message framework (must outlive the detector).
    void SetMessagePost(events::MessagePost* post);
    // Clock of the alarm intervals (must outlive the detector); the system clock by default.
    void SetClock(const kernel::decode::DecodeClock& clock);

    // Does nothing before Init.
    void SetParam(int32_t methodType, int32_t displayMode, int32_t noiseThreshold, int32_t motionThreshold,
        int32_t updateFrequency, int32_t unionFrames, int32_t pixelThreshold);
    void SetAlarmInterval(int32_t milliseconds);
    void SetFrameCallback(MotionPictureCallback cb, void* user);
    // The 24 x 32 cell grid of the connection (1 = analysed).
    bool SetROIMask(const motion::CellGrid& mask);

    // Changed picture pixels; -1 when the picture set the detector up for a new size or the
    // analysis failed, -2 for a zero size, -3 when a plane, the picture or the output is missing.
    int DetectMotion(const uint8_t* picture, int64_t stamp, int32_t width, int32_t height);
    // Sends the open interval's summary now.
    void ReportAlarm();
    void FreeMemory();
    void Release() { FreeMemory(); }

    // Inspection.
    int32_t channel() const;
    int32_t pixelThreshold() const;
    int32_t width() const;
    int32_t height() const;
    std::size_t outputCapacity() const;
    motion::CellGrid roiMask() const;

private:
    bool restart(int32_t width, int32_t height);
    void send(uint16_t code, int32_t a, int32_t b, int32_t c, int32_t d, int32_t e);
    void closeInterval();

    mutable std::mutex lock_;
    int32_t channel_ = -1;
    int32_t methodType_ = 0;
    int32_t displayMode_ = 0;
    int32_t noiseThreshold_ = 0;
    int32_t motionThreshold_ = 0;
    int32_t updateFrequency_ = 0;
    int32_t unionFrames_ = 0;
    int32_t pixelThreshold_ = 0;
    MotionPictureCallback frameCallback_ = nullptr;
    void* callbackUser_ = nullptr;
    int32_t width_ = 0, height_ = 0;
    int32_t paddedWidth_ = 0, paddedHeight_ = 0;
    int32_t alarmIntervalMs_ = 1000;
    int32_t alarmCount_ = 0;
    int32_t alarmPeak_ = 0;
    int32_t startStamp_ = 0;
    int32_t peakStamp_ = 0;
    int64_t startClockMs_ = 0; // 0: no interval open
    bool alarmActive_ = false;
    bool padded_ = false;
    std::vector<uint8_t> cropBuffer_;
    std::vector<uint8_t> paddedBuffer_;
    motion::MotionContext context_;
    motion::MotionPlanes planes_;
    // Sized to the analysed (padded) picture, never to the largest picture the grid takes.
    std::vector<uint8_t> outputPicture_;
    std::unique_ptr<events::MctMessagePost> ownPost_;
    events::MessagePost* post_ = nullptr;
    const kernel::decode::DecodeClock* clock_ = &kernel::decode::systemDecodeClock();
};

} // namespace kernel::analytics::detection
