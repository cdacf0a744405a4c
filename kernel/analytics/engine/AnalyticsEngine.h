#pragma once
// The analytics engine: one process-wide object shared by every control. It reads each
// channel's settings and regions from the configuration database once, at ITL_Init, and
// runs the handler set of each enabled type on the pictures the decode threads hand it;
// it decides how often a picture is analysed, when a level becomes an alarm and how often
// an alarm may repeat, and posts ITL_MSG_ALARM to the control that initialised it.
//
// Threads: ITL_Init, ITL_Release and ITL_ResetAlarm on the control's thread;
// ITL_ProcessFrame on the decode threads, one picture at a time per channel.
#include "kernel/analytics/events/MessagePost.h"
#include "kernel/analytics/handlers/HandlerSet.h"

#include <chrono>
#include <cstdint>
#include <optional>

namespace kernel::analytics::engine {

using handlers::ITLTimeStamp;

enum ITLAnalyticsType : uint32_t {
    ITL_MOTION = 1,
    ITL_MALICIOUS_ATTACK = 4,
    ITL_OBJECT_LOSS = 8,
    ITL_TRIPWIRE = 16,
};

inline constexpr int kMaxChannels = 64;
inline constexpr std::size_t kMessageBlockBytes = 1020;
inline constexpr std::size_t kMessageHeaderBytes = 248;
// An alarm the control's queue refuses is tried again this often, then dropped, so a
// decode thread never waits longer than kPostRetries x kPostRetryStep for a full queue.
inline constexpr int kPostRetries = 3;
inline constexpr std::chrono::milliseconds kPostRetryStep { 100 };

struct ITLSizes {
    uint16_t channels = 0;
    uint16_t motion = 0;
    uint16_t maliciousAttack = 0;
    uint16_t objectLoss = 0;
    uint16_t tripwire = 0;
};

// The count of controls using the engine (ITLUsers): the control's IM_Initial adds one
// and runs ITL_Init when the count was 0. Returns the count before.
int ITL_AddUser();
int ITL_Users();

// 0, or -1 for missing sizes or folder, a channel count of 0 or above 64, a database that
// cannot be opened or an engine that cannot be made. `post` (optional, must outlive the
// engine) replaces the message framework as the alarms' destination.
int ITL_Init(
    const char* folder, const ITLSizes* sizes, uint16_t destination, events::MessagePost* post = nullptr);
// Takes one user off; the last frees the engine. Always 0.
int ITL_Release();
// -1 bad argument or no engine, -2 slot not active, else the analysis's outcome
// (0 nothing raised, 1 an alarm was posted).
int ITL_ProcessFrame(
    const ITLTimeStamp* t, int16_t channel, uint32_t type, const uint8_t* picture, uint32_t length);
// -1 bad argument or no reset for this type, 1 when the region had no alarm, 0 cleared.
int ITL_ResetAlarm(uint32_t type, int channel, int region);

// Inspection for the control shell and tests.
struct ITLSlotInfo {
    bool opened = false;
    bool active = false;
    uint16_t minInterval = 0;
    uint16_t handlerIndex = 0;
    uint32_t alarmInterval = 0;
    uint32_t period = 0;
    int32_t alarmLevel = 0;
};
std::optional<ITLSlotInfo> ITL_SlotInfo(int channel, uint32_t type);
// Alarms dropped because the destination's queue stayed full.
uint64_t ITL_DroppedAlarms();

} // namespace kernel::analytics::engine
