#pragma once
// The wall sequence: every second, once the dwell has passed and the kernel has removed
// the streams of the last step, every open wall shows the next pattern of its list.
// Only the edition with walls runs it.
#include "viewer/videowall/WallWindows.h"

#include <QTimer>

#include <cstdint>
#include <functional>
#include <optional>

namespace common::time {
class Clock;
}

namespace viewer::videowall {

inline constexpr int kWallSequenceTick_ms = 1000;
inline constexpr int16_t kDefaultWallDwell_s = 15;

struct WallSequenceContext {
    WallWindows* walls = nullptr;
    // The kernel's count of streams still being removed.
    std::function<int32_t()> removing;
    const common::time::Clock* clock = nullptr;
    // "Pattern Name" in the operator's language.
    std::function<std::string()> patternWord;
};

class VideoWallSequence {
public:
    explicit VideoWallSequence(WallSequenceContext context, bool edition);

    // Enables the timer; the first tick steps at once. Does nothing without the edition.
    void Start();
    void Stop();
    bool Running() const { return timer_.isActive(); }
    void SetDwell(int16_t seconds) { dwell_s_ = seconds; }
    int16_t Dwell() const { return dwell_s_; }

    // One tick of the timer.
    void Timer_VW_SEQ_Timer();

private:
    void showCountdown(int64_t sinceStep_ms);

    WallSequenceContext context_;
    bool edition_;
    QTimer timer_;
    int16_t dwell_s_ = kDefaultWallDwell_s;
    // Monotonic time of the last step; none until the first.
    std::optional<int64_t> lastStep_ms_;
};

} // namespace viewer::videowall
