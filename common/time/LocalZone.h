#pragma once
// The PC's time zone as the system's tz database describes it (TZ, else /etc/localtime).
// Each public conversion calls RefreshZone once, so a change of zone takes effect at the
// next conversion.
#include <chrono>
#include <cstdint>
#include <optional>

namespace common::time {

struct ZoneState {
    int32_t offsetSeconds = 0; // added to UTC to get local time
    bool daylight = false;
};

// Makes a changed zone (TZ or /etc/localtime) count from now on.
void RefreshZone();

// The zone's offset and daylight state at an instant (seconds since 1970 UTC).
std::optional<ZoneState> ZoneStateAt(int64_t utcSeconds);

// The system clock, whole seconds since 1970 UTC.
std::chrono::sys_seconds UtcNow();

} // namespace common::time
