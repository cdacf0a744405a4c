/*
 * Implements the pure decisions declared beside PlaybackState: the slots' segment texts are
 * OR-merged per level, and a merged text is mapped onto time by splitting the level's begin-to-end
 * span into equal units, one per character. The calendar, day-bar and hour-bar flags each read
 * that mapping at a probe instant inside the local day or hour, so the zone rules come from the
 * local-time helpers. The remaining functions keep channel slots packed, build a month's search
 * range, compare the play time with the set time, lay out the event strip and map refusal codes to
 * text numbers.
 */
#include "viewer/playback/PlaybackState.h"

#include "common/time/modTimeZone.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace viewer::playback {
namespace {

using namespace std::chrono;

// The unit of a level that holds the instant t; -1 outside.
int64_t unitAt(const SegmentBlock& level, const std::string& merged, int64_t t)
{
    // An empty text, a zero or negative span, or a t outside the half-open [begin, end) gives -1,
    // so callers never index past merged.
    if (merged.empty() || level.lEndTime <= level.lBeginTime || t < level.lBeginTime || t >= level.lEndTime)
        return -1;
    // Linear scaling: with a 3600 s span and 360 characters, t = begin + 25 gives 25 * 360 / 3600
    // = 2 (rounded down).
    return (t - level.lBeginTime) * static_cast<int64_t>(merged.size()) / (level.lEndTime - level.lBeginTime);
}

} // namespace

std::string MergeSegmentData(const std::string& a, const std::string& b)
{
    if (a.empty())
        return b;
    if (b.empty())
        return a;
    // A longer a is cut to b's length, because out and the loop only cover b's positions.
    if (a.size() < b.size())
        return {};
    std::string out(b.size(), '0');
    for (size_t p = 0; p < b.size(); ++p) {
        // A non-digit empties the result; in MergedLevel the next slot's text then starts the
        // merge afresh.
        if (!std::isdigit(static_cast<unsigned char>(a[p]))
            || !std::isdigit(static_cast<unsigned char>(b[p])))
            return {};
        out[p] = a[p] == '1' || b[p] == '1' ? '1' : '0'; // only "1" is a recorded unit
    }
    return out;
}

std::string MergedLevel(const SegmentBlock& level)
{
    std::string merged;
    // Folds the slots left to right; the first non-empty text sets the length that every later
    // text must reach.
    for (const std::string& s : level.sSegData)
        merged = MergeSegmentData(merged, s);
    return merged;
}

std::array<int, 42> CalendarDays(int year, int month)
{
    // Zero-initialised, so an invalid year or month returns 42 blanks.
    std::array<int, 42> cells {};
    const year_month ym { std::chrono::year { year }, std::chrono::month { static_cast<unsigned>(month) } };
    if (!ym.ok())
        return cells;
    // c_encoding is 0 for Sunday, so a month starting on a Wednesday puts day 1 in cell 3; the
    // highest index used is 6 + 31 - 1 = 36.
    const weekday first { sys_days { ym / 1 } };
    const auto last = static_cast<unsigned>((ym / last_spec {}).day());
    for (unsigned d = 1; d <= last; ++d)
        cells[first.c_encoding() + d - 1] = static_cast<int>(d);
    return cells;
}

bool DayRecorded(const SegmentBlock& month, int year, int monthNumber, int day)
{
    const std::string merged = MergedLevel(month);
    const int64_t start = LocalToUtc(year, monthNumber, day);
    const int64_t next = LocalDayStart(start + 26 * 3600);
    // A zero start counts as a failed conversion, and a next day not after start rejects the day.
    if (start == 0 || next <= start)
        return false;
    // The unit that holds the middle of the local day, so a 23- or 25-hour day still lands
    // on its own unit.
    const int64_t unit = unitAt(month, merged, start + (next - start) / 2);
    return unit >= 0 && merged[static_cast<size_t>(unit)] == '1';
}

std::array<bool, 24> RecordedHours(const SegmentBlock& dayLevel, int year, int month, int day)
{
    std::array<bool, 24> hours {};
    const std::string merged = MergedLevel(dayLevel);
    for (int h = 0; h < 24; ++h) {
        const int64_t start = LocalToUtc(year, month, day, h);
        const auto local = LocalFields(start);
        if (start == 0 || !local || local->hour != h)
            continue; // the hour skipped by the change to summer time
        // Probes the middle of the hour (start + 1800 s), so the unit comes from where the hour
        // lies in the day level's span rather than from the hour number.
        const int64_t unit = unitAt(dayLevel, merged, start + 1800);
        hours[static_cast<size_t>(h)] = unit >= 0 && merged[static_cast<size_t>(unit)] == '1';
    }
    return hours;
}

std::array<bool, 360> RecordedUnits(const SegmentBlock& hourLevel, size_t slot)
{
    std::array<bool, 360> units {};
    const std::string& s = hourLevel.sSegData[slot];
    // Reads up to the shorter of 360 and the slot's text; units past the text stay false.
    for (size_t v = 0; v < units.size() && v < s.size(); ++v)
        units[v] = s[v] == '1';
    return units;
}

std::optional<int64_t> HourBarTime(int64_t hourBegin, int x)
{
    if (x < 0 || x > 359)
        return std::nullopt;
    // Each pixel is one ten-second unit: x = 359 gives hourBegin + 3590, the last unit.
    return hourBegin + static_cast<int64_t>(x) * 10;
}

bool AddChannel(Slots& chans, int16_t channel)
{
    // An already chosen channel, or no free slot (-1), leaves chans unchanged and returns false.
    if (std::find(chans.begin(), chans.end(), channel) != chans.end())
        return false;
    auto free = std::find(chans.begin(), chans.end(), int16_t { -1 });
    if (free == chans.end())
        return false;
    *free = channel;
    return true;
}

bool RemoveChannel(Slots& chans, int16_t channel)
{
    auto it = std::find(chans.begin(), chans.end(), channel);
    if (it == chans.end())
        return false;
    *it = -1;
    // Rebuilds the slots so the remaining channels keep their order with -1s at the end: {3, 5, 7,
    // -1} minus 5 gives {3, 7, -1, -1}.
    Slots packed { -1, -1, -1, -1 };
    size_t n = 0;
    for (int16_t c : chans)
        if (c >= 0)
            packed[n++] = c;
    chans = packed;
    return true;
}

SearchRange MonthSearch(int year, int month, int64_t nowUtc, bool monthMove)
{
    SearchRange r;
    r.begin = LocalMonthStart(year, month);
    r.end = LocalMonthStart(year, month + 1);
    const auto now = LocalFields(nowUtc);
    // In the current month, reached other than by a month move, the set time is one minute before
    // now; otherwise it is the month's local start.
    if (now && now->year == year && now->month == month && !monthMove)
        r.setTime = nowUtc - 60;
    else
        r.setTime = r.begin;
    return r;
}

int LevelLeft(int64_t followTime, int64_t setTime)
{
    const auto p = LocalFields(followTime);
    const auto o = LocalFields(setTime);
    if (!p || !o)
        return 0;
    // Checked from the coarsest level down, so a different month reports kMonth even when the day
    // and hour differ too; a failed conversion reports 0.
    if (p->month != o->month || p->year != o->year)
        return kMonth;
    if (p->day != o->day)
        return kDay;
    if (p->hour != o->hour)
        return kHour;
    return 0;
}

std::optional<int> StripGap(int widthPx, int pictures, int pictureTwips)
{
    if (pictures < 1 || widthPx < 201)
        return std::nullopt;
    // Width is converted at 15 twips per pixel: 400 px holding 3 pictures of 1500 twips gives
    // (6000 - 4500) / 3 = 500.
    const double gap
        = (static_cast<double>(widthPx) * 15 - static_cast<double>(pictures) * pictureTwips) / pictures;
    return static_cast<int>(std::nearbyint(gap));
}

int64_t GetLeastEventTime(const std::vector<PlaybackEventRec>& list, int direction)
{
    // Reverse takes the first positive time from the front, forward the first from the back; zero
    // times are skipped, and any other direction or no usable entry gives 0.
    if (direction == -1) {
        for (const auto& e : list)
            if (e.lEventTime > 0)
                return e.lEventTime;
    } else if (direction == 1) {
        for (auto it = list.rbegin(); it != list.rend(); ++it)
            if (it->lEventTime > 0)
                return it->lEventTime;
    }
    return 0;
}

int RefusalText(int32_t result)
{
    // Any code not listed gives 0, so no text is shown.
    switch (result) {
    case -1:
        return 219;
    case -2:
        return 328;
    case -3:
        return 329;
    case -4:
        return 327;
    case -8:
        return kTextNoSnapshots;
    default:
        return 0;
    }
}

} // namespace viewer::playback
