#pragma once
// The PC's time zone as the system's tz database describes it (TZ, else /etc/localtime).
// Read afresh on every call, so a change of zone or of the daylight state takes effect at
// the next conversion; nothing is cached.
#include <chrono>
#include <cstdint>
#include <optional>

namespace common::time {

struct ZoneState {
    int32_t offsetSeconds = 0; // added to UTC to get local time
    bool daylight = false;
};

// The zone's offset and daylight state at an instant (seconds since 1970 UTC).
std::optional<ZoneState> ZoneStateAt(int64_t utcSeconds);

// The system clock, whole seconds since 1970 UTC.
std::chrono::sys_seconds UtcNow();

} // namespace common::time
