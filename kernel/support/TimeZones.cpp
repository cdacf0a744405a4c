/*
 * Turns the fixed 52-row zone table into UTC instants and conversions. ruleInstant resolves one
 * start or end rule for a given year into a UTC second count, using daysFromCivil and weekday.
 * periodsOfYear pairs those instants into the daylight periods that touch a year. Each public
 * function checks the zone, finds the zone's calendar year with yearOf, then tests the stamp
 * against those periods; nothing is cached.
 */
#include "kernel/support/TimeZones.h"

#include <vector>

namespace kernel::support {
namespace {

// Placeholder for rows without daylight saving time; periodsOfYear returns before reading it
// because such rows have dstOffset 0.
constexpr TimeZoneRule kNone { 0, 0, 0, "00:00:00" };

// A row without daylight saving time: dstOffset 0 makes every conversion use the bias alone.
constexpr TimeZoneRow row(int32_t bias)
{
    return TimeZoneRow { bias, kNone, kNone, 0 };
}

// A row with daylight saving time; each such row shifts the clock by 3600 seconds.
constexpr TimeZoneRow row(int32_t bias, TimeZoneRule start, TimeZoneRule end)
{
    return TimeZoneRow { bias, start, end, 3600 };
}

// Indexed by zone number. Reading row 20: bias 3600; start selector -1, weekday 0, month 2 is the
// last Sunday of March at 02:00 standard time; the end is the last Sunday of October at 02:00. A
// row whose start comes later in the year than its end, such as row 42, has a period that runs
// across New Year.
constexpr std::array<TimeZoneRow, kTimeZoneCount> kTable = {
    row(0), // 0
    row(-50400), // 1
    row(-46800), // 2
    row(-43200), // 3
    row(-39600), // 4
    row(-36000, { 1, 0, 3, "02:00:00" }, { -1, 0, 9, "01:00:00" }), // 5
    row(-32400, { 8, 0, 2, "02:00:00" }, { 1, 0, 10, "01:00:00" }), // 6
    row(-28800, { 8, 0, 2, "02:00:00" }, { 1, 0, 10, "01:00:00" }), // 7
    row(-25200, { 8, 0, 2, "02:00:00" }, { 1, 0, 10, "01:00:00" }), // 8
    row(-21600, { 8, 0, 2, "02:00:00" }, { 1, 0, 10, "01:00:00" }), // 9
    row(-18000, { 0, 1, 3, "12:00:00" }, { -1, 0, 9, "00:00:00" }), // 10
    row(-18000, { 8, 0, 2, "02:00:00" }, { 1, 0, 10, "01:00:00" }), // 11
    row(-14400, { 1, 0, 9, "12:00:00" }, { 1, 0, 2, "11:00:00" }), // 12
    row(-14400, { 8, 0, 9, "12:00:00" }, { 8, 0, 2, "11:00:00" }), // 13
    row(-14400, { 0, 1, 3, "02:00:00" }, { -1, 0, 8, "01:00:00" }), // 14
    row(-12600, { 0, 3, 3, "00:00:59" }, { 0, 30, 9, "00:00:59" }), // 15
    row(-10800, { 8, 0, 9, "12:00:00" }, { 15, 0, 1, "11:00:00" }), // 16
    row(-7200), // 17
    row(-3600, { -1, 0, 2, "12:00:00" }, { -1, 0, 9, "00:00:00" }), // 18
    row(0, { -1, 0, 2, "01:00:00" }, { -1, 0, 9, "01:00:00" }), // 19
    row(3600, { -1, 0, 2, "02:00:00" }, { -1, 0, 9, "02:00:00" }), // 20
    row(7200, { -1, 0, 2, "03:00:00" }, { -1, 0, 9, "03:00:00" }), // 21
    row(7200, { -1, 5, 4, "12:00:00" }, { -1, 5, 8, "11:00:00" }), // 22
    row(7200, { 8, 1, 3, "01:00:00" }, { -1, 1, 8, "00:00:00" }), // 23
    row(7200), // 24
    row(7200, { -1, 0, 3, "12:00:00" }, { -1, 0, 9, "11:00:00" }), // 25
    row(7200, { 0, 1, 3, "12:00:00" }, { 0, 1, 9, "11:00:00" }), // 26
    row(10800, { -1, 0, 2, "02:00:00" }, { -1, 0, 8, "02:00:00" }), // 27
    row(10800, { 0, 1, 3, "03:00:00" }, { 0, 1, 9, "03:00:00" }), // 28
    row(12600, { 15, 3, 2, "12:00:00" }, { 15, 0, 8, "11:00:00" }), // 29
    row(14400, { -1, 0, 2, "01:00:00" }, { -1, 0, 8, "00:00:00" }), // 30
    row(16200), // 31
    row(18000), // 32
    row(19800), // 33
    row(20700), // 34
    row(21600, { -1, 0, 2, "01:59:59" }, { -1, 0, 8, "02:00:00" }), // 35
    row(23400), // 36
    row(25200), // 37
    row(28800), // 38
    row(32400), // 39
    row(34200), // 40
    row(34200, { -1, 0, 9, "02:59:59" }, { -1, 0, 2, "02:00:00" }), // 41
    row(36000, { 1, 0, 9, "02:59:59" }, { -1, 0, 2, "02:00:00" }), // 42
    row(36000, { -1, 0, 9, "02:59:59" }, { -1, 0, 2, "02:00:00" }), // 43
    row(39600), // 44
    row(41400), // 45
    row(43200, { 1, 0, 9, "02:59:59" }, { 15, 0, 2, "02:00:00" }), // 46
    row(43200), // 47
    row(43200, { 0, 27, 2, "01:59:59" }, { 0, 30, 9, "02:59:59" }), // 48
    row(43200), // 49
    row(46800), // 50
    row(49500, { 0, 20, 2, "03:44:59" }, { 0, 2, 9, "02:44:59" }), // 51
};

constexpr int64_t kDay = 86400;

// Days since 1970-01-01 of a proleptic Gregorian date (month 1-12; day may run past
// the month's end).
int64_t daysFromCivil(int64_t y, unsigned m, int64_t d)
{
    // Moves January and February to the end of the previous year so the leap day falls last.
    // Check: daysFromCivil(1970, 1, 1) gives y 1969, era 4, yoe 369, doy 306, doe 135080, and 4 *
    // 146097 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Floor division into 400-year eras of 146097 days, so negative years work too.
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const int64_t yoe = y - era * 400;
    const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5;
    const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + doe - 719468 + (d - 1);
}

int weekday(int64_t days) // 0 Sunday
{
    const int64_t w = (days + 4) % 7; // 1970-01-01 was a Thursday
    // C++ % keeps the dividend's sign, so days before 1970 are moved back into 0-6: weekday(-5)
    // gives -1 + 7 = 6, a Saturday.
    return static_cast<int>(w < 0 ? w + 7 : w);
}

int yearOf(int64_t stamp)
{
    // Floors the stamp to a day count, so -1 gives day -1 (1969-12-31) rather than 0. It then runs
    // the inverse of daysFromCivil, adding one to the March-based year for January and February.
    int64_t z = (stamp >= 0 ? stamp : stamp - (kDay - 1)) / kDay + 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const int64_t doe = z - era * 146097;
    const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const int64_t mp = (5 * doy + 2) / 153;
    const int64_t month = mp < 10 ? mp + 3 : mp - 9;
    return static_cast<int>(yoe + era * 400 + (month <= 2));
}

bool isDigitPair(const char* p)
{
    return p[0] >= '0' && p[0] <= '9' && p[1] >= '0' && p[1] <= '9';
}

// The UTC instant a rule names in a year, or none for a selector the table does not know.
std::optional<int64_t> ruleInstant(const TimeZoneRule& r, int year, int32_t bias)
{
    // Any month outside 0-11 or any negative day gives no instant, which reaches every public
    // caller as std::nullopt.
    if (r.month < 0 || r.month > 11 || r.day < 0)
        return std::nullopt;
    const unsigned month = static_cast<unsigned>(r.month + 1);
    int64_t days = 0;
    if (r.selector == -1) {
        if (r.day > 6)
            return std::nullopt;
        // Day count of the month's last day; December takes 31 directly because the formula has no
        // month 13.
        const int64_t last = daysFromCivil(year, month, 1)
            + (month == 12 ? 31 : daysFromCivil(year, month + 1, 1) - daysFromCivil(year, month, 1)) - 1;
        // Steps back from the last day to the wanted weekday. March 2014 ends on a Monday (1), so
        // for Sunday (0) days = last - 1, 30 March.
        days = last - (weekday(last) - r.day + 7) % 7;
    } else if (r.selector == 0) {
        days = daysFromCivil(year, month, r.day);
    } else if (r.selector >= 1 && r.selector <= 31) {
        if (r.day > 6)
            return std::nullopt;
        const int64_t first = daysFromCivil(year, month, r.selector);
        // Steps forward to the wanted weekday. For row 7's start, 8 March 2014 is a Saturday (6),
        // so (0 - 6 + 7) % 7 = 1 gives Sunday 9 March.
        days = first + (r.day - weekday(first) + 7) % 7;
    } else {
        return std::nullopt;
    }
    const char* t = r.time;
    // Only the digit pairs at offsets 0, 3 and 6 are read; the separators are not looked at.
    if (!isDigitPair(t) || !isDigitPair(t + 3) || !isDigitPair(t + 6))
        return std::nullopt;
    const int64_t secs = ((t[0] - '0') * 10 + (t[1] - '0')) * 3600 + ((t[3] - '0') * 10 + (t[4] - '0')) * 60
        + (t[6] - '0') * 10 + (t[7] - '0');
    // The rule's time is standard time, so subtracting the bias gives UTC. For row 7, 02:00 (7200)
    // minus -28800 is 36000, which is 10:00 UTC on 9 March 2014.
    return days * kDay + secs - bias;
}

bool validZone(int zone)
{
    return zone >= 0 && zone < kTimeZoneCount;
}

bool validYear(int year)
{
    return year >= kFirstRuleYear && year <= kLastRuleYear;
}

// The daylight-saving periods that touch `year`: one for northern zones; for zones whose
// period spans New Year the one ending in the year and the one starting in it.
std::optional<std::vector<DstRange>> periodsOfYear(const TimeZoneRow& z, int year)
{
    std::vector<DstRange> out;
    // An empty list, not std::nullopt: a zone without daylight saving time succeeds with no
    // periods.
    if (z.dstOffset == 0)
        return out;
    const auto start = ruleInstant(z.start, year, z.bias);
    const auto end = ruleInstant(z.end, year, z.bias);
    if (!start || !end)
        return std::nullopt;
    if (*start <= *end) {
        out.push_back({ *start, *end });
        return out;
    }
    // The neighbouring years are not checked against the rule years. So 2030 still finds its
    // period's end in 2031, and 1970 finds its start in 1969.
    const auto prevStart = ruleInstant(z.start, year - 1, z.bias);
    const auto nextEnd = ruleInstant(z.end, year + 1, z.bias);
    if (!prevStart || !nextEnd)
        return std::nullopt;
    out.push_back({ *prevStart, *end });
    out.push_back({ *start, *nextEnd });
    return out;
}

} // namespace

const std::array<TimeZoneRow, kTimeZoneCount>& TimeZoneRuleTable()
{
    return kTable;
}

std::optional<DstRange> TZ_GetDSTRange(int zone, int year)
{
    if (!validZone(zone) || !validYear(year))
        return std::nullopt;
    const auto periods = periodsOfYear(kTable[zone], year);
    if (!periods)
        return std::nullopt;
    // A zero range for zones without daylight saving time, kept apart from failure.
    if (periods->empty())
        return DstRange {};
    // For a zone whose period spans New Year, front() runs from the previous year's start to this
    // year's end.
    return periods->front();
}

int TZ_InDST(int64_t utc, int zone)
{
    if (!validZone(zone))
        return -1;
    const TimeZoneRow& z = kTable[zone];
    // The year comes from the zone's standard-time calendar, not from UTC. In zone 42 (bias
    // 36000), 20:00 UTC on 31 December 2014 is already 2015, so 2015's periods are searched; the
    // first of them began in October 2014.
    const int year = yearOf(utc + z.bias);
    if (!validYear(year))
        return -1;
    const auto periods = periodsOfYear(z, year);
    if (!periods)
        return -1;
    // Both ends are inclusive, unlike TZ_UtcToLocal, so the end instant reports 1 yet converts
    // without the offset.
    for (const auto& p : *periods)
        if (p.start <= utc && utc <= p.end)
            return 1;
    return 0;
}

std::optional<int64_t> TZ_UtcToLocal(int64_t utc, int zone, bool applyDst)
{
    if (!validZone(zone))
        return std::nullopt;
    const TimeZoneRow& z = kTable[zone];
    const int64_t local = utc + z.bias;
    if (!applyDst)
        return local;
    const int year = yearOf(local);
    if (!validYear(year))
        return std::nullopt;
    const auto periods = periodsOfYear(z, year);
    if (!periods)
        return std::nullopt;
    // End exclusive: from the end instant on, only the bias applies.
    for (const auto& p : *periods)
        if (p.start <= utc && utc < p.end)
            return local + z.dstOffset;
    return local;
}

std::optional<int64_t> TZ_LocalToUtc(int64_t local, int zone, bool applyDst)
{
    if (!validZone(zone))
        return std::nullopt;
    const TimeZoneRow& z = kTable[zone];
    // Reads the local value as standard time first; v is then compared with the period bounds
    // shifted by the offset.
    const int64_t v = local - z.bias;
    if (!applyDst)
        return v;
    const int year = yearOf(local);
    if (!validYear(year))
        return std::nullopt;
    const auto periods = periodsOfYear(z, year);
    if (!periods)
        return std::nullopt;
    // A daylight reading L is UTC L - bias - dstOffset, valid inside [start, end). In zone 20 on
    // 30 March 2014, 02:30 gives v = 01:30 UTC, inside [01:00, 02:00), so the start is returned.
    // On 26 October, 02:30 gives v = 01:30, which is below end + 3600, so the result is 00:30 UTC.
    for (const auto& p : *periods) {
        if (p.start <= v && v < p.start + z.dstOffset)
            return p.start; // in the hour the clock skips
        if (p.start + z.dstOffset <= v && v < p.end + z.dstOffset)
            return v - z.dstOffset;
    }
    return v;
}

std::optional<int64_t> TransTime(int64_t time, int zone, int isDst, int transType)
{
    // A non-zero isDst turns daylight saving on; a non-zero transType picks UTC to local.
    return transType != 0 ? TZ_UtcToLocal(time, zone, isDst != 0) : TZ_LocalToUtc(time, zone, isDst != 0);
}

int InDST(int64_t utc, int zone)
{
    return TZ_InDST(utc, zone);
}

} // namespace kernel::support
