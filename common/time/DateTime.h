#pragma once
// The date-time value of both programs: a wall-clock reading to the whole second with no
// zone attached (a local or a UTC reading, as each procedure says), and the stored time,
// 64-bit seconds since 1970-01-01 00:00:00 UTC so that dates past 2038 still work.
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

namespace common::time {

using DateTime = std::chrono::local_seconds;

// The failure value of the procedures that return a date-time (1899-12-30 00:00:00).
inline constexpr DateTime kZeroDate { std::chrono::local_days { std::chrono::year { 1899 } / 12 / 30 } };
// 1970-01-01 00:00:00, the origin of stored times.
inline constexpr DateTime kEpochDate { std::chrono::local_days { std::chrono::year { 1970 } / 1 / 1 } };
// The years a date-time may hold; outside them a conversion fails.
inline constexpr int kMinYear = 100;
inline constexpr int kMaxYear = 9999;

struct DateTimeFields {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// A date-time from its six fields; nullopt when they do not form a date-time of
// kMinYear..kMaxYear (month 1-12, a day of that month, 0-23, 0-59, 0-59).
std::optional<DateTime> MakeDateTime(const DateTimeFields& f);
DateTimeFields SplitDateTime(DateTime t);
bool InRange(DateTime t);

// The plain calendar of stored times: 1970-01-01 00:00:00 advanced by the seconds, and back.
inline DateTime DateFromStored(int64_t seconds)
{
    return kEpochDate + std::chrono::seconds { seconds };
}
inline int64_t StoredFromDate(DateTime t)
{
    return (t - kEpochDate).count();
}

// "yyyy/MM/dd HH:mm:ss", the form in which both programs show times.
std::string FormatDateTime(DateTime t);

} // namespace common::time
