/*
 * Turns six calendar fields into a zone-less count of seconds and back, checks a value against the
 * supported years and prints it in slash form. The fields are validated before any chrono
 * arithmetic runs, and printing reuses the splitting step.
 */
#include "common/time/DateTime.h"

#include <cstdio>

namespace common::time {

using namespace std::chrono;

std::optional<DateTime> MakeDateTime(const DateTimeFields& f)
{
    // Hour, minute and second are checked by hand because chrono would carry 24:00 or 61 seconds
    // into the next unit without complaint.
    if (f.year < kMinYear || f.year > kMaxYear || f.hour < 0 || f.hour > 23 || f.minute < 0 || f.minute > 59
        || f.second < 0 || f.second > 59)
        return std::nullopt;
    if (f.month < 1 || f.month > 12 || f.day < 1 || f.day > 31)
        return std::nullopt;
    const year_month_day ymd { year { f.year }, month { static_cast<unsigned>(f.month) },
        day { static_cast<unsigned>(f.day) } };
    // ok() rejects days the month lacks, such as 2023-02-29 or 31 April, which the 1..31 check
    // lets through.
    if (!ymd.ok())
        return std::nullopt;
    return local_days { ymd } + hours { f.hour } + minutes { f.minute } + seconds { f.second };
}

DateTimeFields SplitDateTime(DateTime t)
{
    // floor rather than truncation, so a time before 1970 still splits into a day and a
    // non-negative time of day: -1 s gives 1969-12-31 and 23:59:59.
    const auto d = floor<days>(t);
    const year_month_day ymd { d };
    const hh_mm_ss hms { t - d };
    return { static_cast<int>(ymd.year()), static_cast<int>(static_cast<unsigned>(ymd.month())),
        static_cast<int>(static_cast<unsigned>(ymd.day())), static_cast<int>(hms.hours().count()),
        static_cast<int>(hms.minutes().count()), static_cast<int>(hms.seconds().count()) };
}

bool InRange(DateTime t)
{
    static constexpr DateTime first { local_days { year { kMinYear } / 1 / 1 } };
    static constexpr DateTime last { local_days { year { kMaxYear } / 12 / 31 } + hours { 23 }
        + minutes { 59 } + seconds { 59 } };
    return t >= first && t <= last;
}

std::string FormatDateTime(DateTime t)
{
    const auto f = SplitDateTime(t);
    char buf[40];
    std::snprintf(
        buf, sizeof buf, "%04d/%02d/%02d %02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
    return buf;
}

} // namespace common::time
