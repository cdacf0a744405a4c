/*
 * Converts between local time and UTC with the offset the zone has at the instant in question, so
 * daylight changes on that date count. A local reading is resolved in three steps: it collects
 * every offset the zone uses within about a day of the reading, tries each one, and keeps the UTC
 * instants whose own offset gives back the reading. GetUnixTime builds on this and has its own
 * path for readings that never occur.
 */
#include "common/time/modTimeZone.h"

#include "common/time/LocalZone.h"

#include <algorithm>
#include <optional>

namespace modTimeZone {

using common::time::InRange;
using common::time::StoredFromDate;
using common::time::ZoneStateAt;

namespace {

// Offsets are within a day of UTC; sampling the zone hourly across that window finds
// every offset a local reading could have been made under.
constexpr int64_t kSearchWindow_s = 27 * 3600;
constexpr int64_t kSampleStep_s = 3600;

std::vector<int32_t> OffsetsAround(int64_t localAsUtc)
{
    std::vector<int32_t> offsets;
    // Reads the local seconds as if they were UTC, samples from 27 h before to 27 h after, and
    // keeps each distinct offset once.
    for (int64_t t = localAsUtc - kSearchWindow_s; t <= localAsUtc + kSearchWindow_s; t += kSampleStep_s) {
        if (auto z = ZoneStateAt(t);
            z && std::find(offsets.begin(), offsets.end(), z->offsetSeconds) == offsets.end())
            offsets.push_back(z->offsetSeconds);
    }
    return offsets;
}

} // namespace

int32_t GetUTCOffset()
{
    common::time::RefreshZone();
    const auto z = ZoneStateAt(common::time::UtcNow().time_since_epoch().count());
    return z ? z->offsetSeconds : 0;
}

std::vector<DateTime> ConvertLocalToUTC(DateTime local)
{
    std::vector<DateTime> result;
    if (!InRange(local))
        return result;
    common::time::RefreshZone();
    const int64_t l = StoredFromDate(local);
    for (int32_t offset : OffsetsAround(l)) {
        const int64_t u = l - offset;
        // A candidate counts only if the zone really uses the tried offset at that UTC instant.
        // Berlin 2024-10-27 02:30 works with both +2 h (00:30 UTC) and +1 h (01:30 UTC);
        // 2024-03-31 02:30 works with neither.
        if (auto z = ZoneStateAt(u); z && z->offsetSeconds == offset)
            result.push_back(common::time::DateFromStored(u));
    }
    // Sorting puts the earlier instant, the daylight reading, first.
    std::sort(result.begin(), result.end());
    result.erase(std::unique(result.begin(), result.end()), result.end());
    return result;
}

DateTime ConvertUTCToLocal(DateTime utc)
{
    if (!InRange(utc))
        return common::time::kZeroDate;
    const int64_t u = StoredFromDate(utc);
    common::time::RefreshZone();
    const auto z = ZoneStateAt(u);
    if (!z)
        return common::time::kZeroDate;
    const DateTime local = common::time::DateFromStored(u + z->offsetSeconds);
    return InRange(local) ? local : common::time::kZeroDate;
}

int64_t GetUnixTime(DateTime local)
{
    // The front entry is the earliest, so a repeated hour resolves to the daylight reading.
    if (const auto utc = ConvertLocalToUTC(local); !utc.empty())
        return StoredFromDate(utc.front());
    if (!InRange(local))
        return 0;
    // Skipped hour: of the readings that land past the gap, take the nearest one.
    const int64_t l = StoredFromDate(local);
    std::optional<int64_t> best;
    int64_t bestShown = 0;
    for (int32_t offset : OffsetsAround(l)) {
        const int64_t u = l - offset;
        const auto z = ZoneStateAt(u);
        if (!z)
            continue;
        const int64_t shown = u + z->offsetSeconds;
        // For each offset, the candidate u is shown at u plus the zone's own offset at u; the
        // smallest shown value past l wins. For Berlin 02:30 on 2024-03-31, +1 h gives 01:30 UTC,
        // shown as 03:30; +2 h gives 00:30 UTC, shown as 01:30, which is not past l; so 01:30 UTC
        // is kept.
        if (shown > l && (!best || shown < bestShown)) {
            best = u;
            bestShown = shown;
        }
    }
    // 0 when no candidate lands past the reading, the same as the range failure.
    return best.value_or(0);
}

} // namespace modTimeZone
