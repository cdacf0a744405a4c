#pragma once
// Conversions by the UTC offset in force at the moment of the call, whatever the date being
// converted, and the UTC clock. The overloads taking `now` exist so the moment can be
// chosen (tests, and callers that already hold the clock's reading).
#include "common/time/DateTime.h"

#include <chrono>
#include <cstdint>

namespace Module_Time {

using common::time::DateTime;

// A calendar record as the system clock reports it; day of week and milliseconds are
// carried along and never read.
struct SystemTime {
    uint16_t wYear = 0;
    uint16_t wMonth = 0;
    uint16_t wDayOfWeek = 0;
    uint16_t wDay = 0;
    uint16_t wHour = 0;
    uint16_t wMinute = 0;
    uint16_t wSecond = 0;
    uint16_t wMilliseconds = 0;
};

// Seconds from 1970-01-01 00:00:00 to the record's date-time; 0 when it is no date-time.
int64_t SystemTimeToUnixTime(const SystemTime& st);

// The current UTC time as a stored time.
int64_t GetUTCUnixTime();

// The PC's current local date-time.
DateTime LocalNow();

// UTC offset (seconds, local = UTC + offset) and daylight state in force now.
int32_t GetUTCOffset();
int32_t GetUTCOffset(std::chrono::sys_seconds now);
bool IsDaylightSaving();
bool IsDaylightSaving(std::chrono::sys_seconds now);

// The local now, or the given local date-time, minus the current offset; kZeroDate on failure.
DateTime LocalToUTC();
DateTime LocalToUTC(DateTime local);
DateTime LocalToUTC(DateTime local, std::chrono::sys_seconds now);

// The UTC date-time plus the current offset; kZeroDate on failure.
DateTime UTCToLocal(DateTime utc);
DateTime UTCToLocal(DateTime utc, std::chrono::sys_seconds now);

// The UTC date-time of a stored time (1970-01-01 00:00:00 + t); kZeroDate when out of range.
DateTime UnixTimeToDate(int64_t t);

// The stored time of a local date-time by the current offset; 0 on failure.
int64_t DateToUnixTime(DateTime local);
int64_t DateToUnixTime(DateTime local, std::chrono::sys_seconds now);

} // namespace Module_Time
