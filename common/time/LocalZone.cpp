#include "common/time/LocalZone.h"

#include <ctime>

namespace common::time {

// localtime_r reads the zone once per process; tzset reads it again.
void RefreshZone()
{
    ::tzset();
}

std::optional<ZoneState> ZoneStateAt(int64_t utcSeconds)
{
    const std::time_t t = static_cast<std::time_t>(utcSeconds);
    std::tm tm {};
    if (!::localtime_r(&t, &tm))
        return std::nullopt;
    return ZoneState { static_cast<int32_t>(tm.tm_gmtoff), tm.tm_isdst > 0 };
}

std::chrono::sys_seconds UtcNow()
{
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

} // namespace common::time
