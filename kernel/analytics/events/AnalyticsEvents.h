#pragma once
// The analytics alarms as the control's events. The control implements the sink and, in
// its event pump on the host's thread, hands every message it takes from its queue to
// DispatchAnalyticsMessage; the messages it does not know stay its own business.
#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kernel::analytics::events {

// Alarm codes inside ITL_MSG_ALARM.
inline constexpr uint32_t kAlarmMotion = 8193;
inline constexpr uint32_t kAlarmMaliciousAttack = 8194;
inline constexpr uint32_t kAlarmObjectLoss = 8195;
inline constexpr uint32_t kAlarmTripwire = 8196;
inline constexpr uint32_t kAlarmMaliciousAttackReset = 8197;
inline constexpr uint32_t kAlarmObjectLossReset = 8198;

// Event modes: 1 client motion detection, 2-6 the alarm codes 8194-8198.
inline constexpr int32_t kModeMotion = 1;

class AnalyticsEventSink {
public:
    virtual ~AnalyticsEventSink() = default;
    // An alarm began (mode 1) or an analytics alarm arrived (modes 2-6).
    virtual void OnIMDetectStart(int32_t channel, int32_t mode, int64_t timeInSec, int32_t triggerId) = 0;
    // The summary of one motion interval of the client detector.
    virtual void OnIMDetect(
        int32_t channel, int32_t mode, int32_t peak, int32_t peakStamp, int32_t count, int32_t intervalStart)
        = 0;
};

struct ObjectLossRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    uint16_t region = 0;
};

// An ITL_MSG_ALARM payload read back.
struct ItlAlarm {
    int64_t seconds = 0;
    uint32_t code = 0;
    uint16_t channel = 0;
    uint16_t region = 0;
    uint32_t kind = 0;
    std::vector<ObjectLossRect> rects; // object loss: the paused rectangles
    std::vector<uint8_t> cellAlarm; // motion: columns, rows, rests, then 24 x 32 cells
};
std::optional<ItlAlarm> ParseItlAlarm(std::span<const uint8_t> payload);
// The reset message the control sends itself after a successful alarm reset.
std::array<uint8_t, 248> MakeResetMessage(int64_t seconds, uint32_t code, uint16_t channel, uint16_t region);

// true when the message was one of the analytics' (the sink was called for those it acts
// on; motion alarms of the engine, 8193, are known but not acted on).
bool DispatchAnalyticsMessage(uint16_t code, std::span<const uint8_t> payload, AnalyticsEventSink& sink);

} // namespace kernel::analytics::events
