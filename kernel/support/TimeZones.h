#pragma once
// The kernel's own table of 52 recorder time zones with their daylight-saving rules,
// addressed by the zone index the programs keep for each recorder, and the conversions
// behind the control's TransTime and InDST. The recorders apply the same table, so the
// PC's own zone settings are never used. Plain functions without state; any thread.
//
// Time stamps are seconds since 1970-01-01 00:00:00 UTC; a "local" stamp is the same
// count read on the zone's clock. Failures (zone outside 0-51, a year outside 1970-2030
// where the rules are needed) are std::nullopt, never a time: -1 is a valid time stamp.
#include <array>
#include <cstdint>
#include <optional>

namespace kernel::support {

inline constexpr int kTimeZoneCount = 52;
inline constexpr int kFirstRuleYear = 1970;
inline constexpr int kLastRuleYear = 2030;

// One change of clock: selector -1 the last `day`-weekday (0 Sunday) of `month` (0
// January); selector 0 day-of-month `day`; selector 1-31 the first `day`-weekday on or
// after day `selector`. `time` is the zone's standard time "hh:mm:ss".
struct TimeZoneRule {
    int32_t selector;
    int32_t day;
    int32_t month;
    char time[12];
};

struct TimeZoneRow {
    int32_t bias; // seconds to add to UTC for the zone's standard time
    TimeZoneRule start;
    TimeZoneRule end;
    int32_t dstOffset; // 0: no daylight saving time
};

const std::array<TimeZoneRow, kTimeZoneCount>& TimeZoneRuleTable();

struct DstRange {
    int64_t start = 0; // UTC instants; both 0 for a zone without daylight saving time
    int64_t end = 0;
    bool operator==(const DstRange&) const = default;
};

// The daylight-saving period that ends in `year`; for zones whose period spans New
// Year it starts in the year before.
std::optional<DstRange> TZ_GetDSTRange(int zone, int year);

// 1 in daylight saving time (both ends of a period included), 0 not, -1 for a bad zone
// or a year outside the rules. Zones whose period spans New Year are in daylight saving
// time from the start of their period to the year's end as well.
int TZ_InDST(int64_t utc, int zone);
std::optional<int64_t> TZ_UtcToLocal(int64_t utc, int zone, bool applyDst);
// A local time in the hour the clock skips gives the period's start; one in the hour
// that repeats gives its first (daylight) occurrence.
std::optional<int64_t> TZ_LocalToUtc(int64_t local, int zone, bool applyDst);

// The control's TransTime: transType 0 converts local to UTC, any other UTC to local.
std::optional<int64_t> TransTime(int64_t time, int zone, int isDst, int transType);
// The control's InDST.
int InDST(int64_t utc, int zone);

} // namespace kernel::support
