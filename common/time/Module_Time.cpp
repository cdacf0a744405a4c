/*
 * Converts between local and UTC date-times and stored seconds with the offset the zone has at one
 * instant, by default the moment of the call, not the offset in force on the date being converted.
 * Each conversion reloads the zone and reads its state through ZoneStateAt. It returns kZeroDate
 * or 0 when a value leaves the supported years.
 */
#include "common/time/Module_Time.h"

#include "common/time/LocalZone.h"

namespace Module_Time {

using common::time::InRange;
using common::time::kZeroDate;
using std::chrono::seconds;
using std::chrono::sys_seconds;

int64_t SystemTimeToUnixTime(const SystemTime& st)
{
    const auto t
        = common::time::MakeDateTime({ st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond });
    // An invalid record, such as day 0 or 29 February in a common year, gives 0, which is also the
    // stored time of the epoch itself.
    return t ? common::time::StoredFromDate(*t) : 0;
}

int64_t GetUTCUnixTime()
{
    return common::time::UtcNow().time_since_epoch().count();
}

int32_t GetUTCOffset(sys_seconds now)
{
    common::time::RefreshZone();
    const auto z = common::time::ZoneStateAt(now.time_since_epoch().count());
    // When the zone cannot be read the offset is 0, so local and UTC are then treated as the same.
    return z ? z->offsetSeconds : 0;
}
int32_t GetUTCOffset()
{
    return GetUTCOffset(common::time::UtcNow());
}

bool IsDaylightSaving(sys_seconds now)
{
    common::time::RefreshZone();
    const auto z = common::time::ZoneStateAt(now.time_since_epoch().count());
    return z && z->daylight;
}
bool IsDaylightSaving()
{
    return IsDaylightSaving(common::time::UtcNow());
}

DateTime LocalNow()
{
    const auto now = common::time::UtcNow();
    return common::time::DateFromStored(now.time_since_epoch().count() + GetUTCOffset(now));
}

DateTime LocalToUTC(DateTime local, sys_seconds now)
{
    if (!InRange(local))
        return kZeroDate;
    // For example, in Berlin in July the offset is 7200, so a local 14:00 gives 12:00 UTC, even
    // when the local date lies in winter.
    const DateTime utc = local - seconds { GetUTCOffset(now) };
    // The second check catches a value that the offset pushed past year 9999 or below year 100.
    return InRange(utc) ? utc : kZeroDate;
}
DateTime LocalToUTC(DateTime local)
{
    return LocalToUTC(local, common::time::UtcNow());
}
DateTime LocalToUTC()
{
    return LocalToUTC(LocalNow());
}

DateTime UTCToLocal(DateTime utc, sys_seconds now)
{
    if (!InRange(utc))
        return kZeroDate;
    const DateTime local = utc + seconds { GetUTCOffset(now) };
    return InRange(local) ? local : kZeroDate;
}
DateTime UTCToLocal(DateTime utc)
{
    return UTCToLocal(utc, common::time::UtcNow());
}

DateTime UnixTimeToDate(int64_t t)
{
    // Bound t first so the sum below cannot overflow.
    constexpr int64_t kLimit_s = int64_t { 400'000 } * 366 * 86400;
    if (t < -kLimit_s || t > kLimit_s)
        return kZeroDate;
    const DateTime d = common::time::DateFromStored(t);
    // The loose bound only protects the arithmetic; InRange then narrows the result to the real
    // year span, so INT64_MAX gives kZeroDate.
    return InRange(d) ? d : kZeroDate;
}

int64_t DateToUnixTime(DateTime local, sys_seconds now)
{
    if (!InRange(local))
        return 0;
    // The offset is subtracted to turn the local reading into UTC seconds; Berlin winter 13:00
    // local becomes 12:00 UTC.
    return common::time::StoredFromDate(local) - GetUTCOffset(now);
}
int64_t DateToUnixTime(DateTime local)
{
    return DateToUnixTime(local, common::time::UtcNow());
}

} // namespace Module_Time
