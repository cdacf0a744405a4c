/*
 * Reads and writes the colon- and comma-separated six-field time texts, and widens a record-sync
 * request to hour, day or month bounds with a segment count. All arithmetic uses stored seconds on
 * the plain UTC calendar. Both text forms go through one field reader that feeds MakeDateTime. The
 * range logic builds on floor-style rounding helpers that stay correct for negative times.
 */
#include "common/time/PublicFunctionTime.h"

#include "common/time/DateTime.h"

#include <charconv>
#include <chrono>
#include <vector>

namespace Module_PublicFunction {

using namespace std::chrono;
using common::time::DateFromStored;
using common::time::DateTime;
using common::time::StoredFromDate;

namespace {

constexpr int64_t kHour_s = 3600;
constexpr int64_t kDay_s = 86400;
constexpr int64_t kMonthSpan_s = 31 * kDay_s;
// A range that widens to a single hour is split into 360 segments.
constexpr int kSegmentsPerHour = 360; // ten-second segments
// The begin used when a request gives begin 0.
constexpr int64_t kNoBeginTime = 1199145600; // 2008-01-01 00:00:00

std::string_view Trim(std::string_view s)
{
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t'))
        s.remove_suffix(1);
    return s;
}

// The first six fields of a text split at `sep`, read as a date-time.
std::optional<DateTime> ReadSixFields(std::string_view text, char sep)
{
    int v[6] = {};
    for (int i = 0; i < 6; ++i) {
        const size_t cut = text.find(sep);
        // A missing separator is allowed only after the sixth field; text after the sixth
        // separator is never parsed, which is why extra fields are ignored.
        if (cut == std::string_view::npos && i < 5)
            return std::nullopt;
        const std::string_view field = Trim(text.substr(0, cut));
        // The number must use up the whole trimmed field, so "5x" fails, and so does an empty
        // field between two separators.
        const auto [end, ec] = std::from_chars(field.data(), field.data() + field.size(), v[i]);
        if (field.empty() || ec != std::errc {} || end != field.data() + field.size())
            return std::nullopt;
        // When no separator follows, the sixth field takes the rest of the text and nothing is
        // left.
        text = cut == std::string_view::npos ? std::string_view {} : text.substr(cut + 1);
    }
    return common::time::MakeDateTime({ v[0], v[1], v[2], v[3], v[4], v[5] });
}

int64_t FloorTo(int64_t t, int64_t unit)
{
    const int64_t q = t / unit;
    // Floor division: C++ truncates toward zero, so a negative remainder moves the quotient down
    // by one. For t=-1 and unit 3600, q=0 and the remainder is -1, so the result is -3600.
    return (t % unit < 0 ? q - 1 : q) * unit;
}

int64_t StartOfHour(int64_t t)
{
    return FloorTo(t, kHour_s);
}
int64_t EndOfHour(int64_t t)
{
    // The end is exclusive: 10:20 gives 11:00, and an exact 11:00 gives 12:00, which is why
    // callers pass end-1 when an end on the hour must stay.
    return StartOfHour(t) + kHour_s;
}
int64_t StartOfDay(int64_t t)
{
    return FloorTo(t, kDay_s);
}
int64_t EndOfDay(int64_t t)
{
    return StartOfDay(t) + kDay_s;
}

int64_t StartOfMonth(int64_t t)
{
    // floor<days> keeps a time before 1970 in its own calendar day.
    const year_month_day ymd { floor<days>(sys_seconds { seconds { t } }) };
    return sys_seconds { sys_days { ymd.year() / ymd.month() / 1 } }.time_since_epoch().count();
}

int64_t LastSecondOfMonth(int64_t t)
{
    const year_month_day ymd { floor<days>(sys_seconds { seconds { t } }) };
    // Adding one month to December rolls over into January of the next year; one second before
    // that first day gives, for example, 2015-12-31 23:59:59.
    const sys_days next { (ymd.year() / ymd.month() / 1) + months { 1 } };
    return sys_seconds { next }.time_since_epoch().count() - 1;
}

} // namespace

std::optional<std::string> SecondsToNVRTime(int64_t t)
{
    constexpr int64_t kLimit_s = int64_t { 400'000 } * 366 * kDay_s;
    // The coarse bound stops DateFromStored from overflowing on values like INT64_MAX before
    // InRange checks the real year span.
    if (t < -kLimit_s || t > kLimit_s || !common::time::InRange(DateFromStored(t)))
        return std::nullopt;
    const auto f = common::time::SplitDateTime(DateFromStored(t));
    // to_string writes no leading zeros, which is the device form.
    return std::to_string(f.year) + ':' + std::to_string(f.month) + ':' + std::to_string(f.day) + ':'
        + std::to_string(f.hour) + ':' + std::to_string(f.minute) + ':' + std::to_string(f.second);
}

std::optional<int64_t> NVRTimeToSeconds(std::string_view text)
{
    const auto t = ReadSixFields(text, ':');
    if (!t)
        return std::nullopt;
    return StoredFromDate(*t);
}

std::string FormatCommaTime(std::string_view text)
{
    // Returns at once for empty text.
    if (text.empty())
        return {};
    const auto t = ReadSixFields(text, ',');
    return t ? common::time::FormatDateTime(*t) : std::string {};
}

RecSyncTimeRange GetRecSyncTimeRange(int64_t begin, int64_t end, int16_t mode)
{
    // Keep every step inside the years a date-time can hold.
    constexpr int64_t kLimit_s = int64_t { 8000 } * 366 * kDay_s;
    // Any input past this bound, such as end INT64_MAX, returns all three fields as 0.
    if (begin < -kLimit_s || begin > kLimit_s || end < -kLimit_s || end > kLimit_s)
        return {};
    // A begin of 0 means there is no begin: the range runs from 2008-01-01 to the unchanged end,
    // with one segment, in either mode.
    if (begin == 0)
        return { kNoBeginTime, end, 1 };

    const int64_t span = end - begin;
    RecSyncTimeRange r;
    // Mode 1 always takes this branch, whatever the span.
    if (mode == 1 || span <= kHour_s) {
        r.lBeginTime = StartOfHour(begin);
        // An exact hour that ends on the hour keeps its end: 10:00..11:00 stays 10:00..11:00
        // through EndOfHour(10:59:59). A span off the bounds widens: 10:20..11:20 becomes
        // 10:00..12:00.
        r.lEndTime = span == kHour_s ? EndOfHour(end - 1) : EndOfHour(end);
        const int64_t width = r.lEndTime - r.lBeginTime;
        // In mode 1, one hour gives 360 segments. More than 24 hours is cut to the first day with
        // 24 segments. Otherwise there is one segment per hour: 10:00..13:00 widens to
        // 10:00..14:00 and gets 4.
        if (mode == 1) {
            if (width == kHour_s) {
                r.lSegCount = kSegmentsPerHour;
            } else if (width / kHour_s > 24) {
                r.lSegCount = 24;
                r.lEndTime = r.lBeginTime + kDay_s;
            } else {
                r.lSegCount = static_cast<int32_t>(width / kHour_s);
            }
        } else {
            // A short span that crosses an hour bound gets 2. Zero and negative spans also land
            // here: 10:00..08:00 becomes 10:00..09:00, and its negative width still gives 360.
            r.lSegCount = width <= kHour_s ? kSegmentsPerHour : 2;
        }
    } else if (span <= kDay_s) {
        r.lBeginTime = StartOfHour(begin);
        // One segment per hour, with end-1 so that an end on the hour is not widened: 10:00 to
        // 10:00 the next day gives 24.
        r.lEndTime = EndOfHour(end - 1);
        r.lSegCount = static_cast<int32_t>((r.lEndTime - r.lBeginTime) / kHour_s);
    } else if (span <= kMonthSpan_s) {
        r.lBeginTime = StartOfDay(begin);
        // There is no -1 here, so an end at midnight adds a day: March 1..31 becomes March
        // 1..April 1 with 31 segments, and exactly 31 days widens to 32 and so gives 2.
        r.lEndTime = EndOfDay(end);
        const int64_t width = r.lEndTime - r.lBeginTime;
        r.lSegCount = width > kMonthSpan_s ? 2 : static_cast<int32_t>(width / kDay_s);
    } else {
        r.lBeginTime = StartOfMonth(begin);
        r.lEndTime = LastSecondOfMonth(end);
        // The end is the inclusive last second. Jan 1..Mar 31 23:59:59 is 89 whole days; 89/31 is
        // 2, and 2+1 gives 3 segments. Nov 1..Dec 31 is 60 days, which gives 2.
        r.lSegCount = static_cast<int32_t>((r.lEndTime - r.lBeginTime) / kDay_s / 31 + 1);
    }
    return r;
}

} // namespace Module_PublicFunction
