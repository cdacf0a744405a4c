/*
 * Keeps the fixed-size current-event list ordered by time, largest first. UpdateCurrentEventList
 * rejects out-of-range indices and duplicates, then moves entries with an equal or smaller time
 * down one place and writes the new event into the gap.
 */
#include "viewer/device/CurrentEventList.h"

#include <algorithm>
#include <limits>

namespace viewer::device {
namespace {

int16_t clamp16(int32_t v)
{
    // Saturates instead of wrapping: 40000 becomes 32767 and -40000 becomes -32768.
    return static_cast<int16_t>(
        std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

} // namespace

void InitCurrentEventList(CurrentEventList& list)
{
    list.fill(CurrentEventRec {});
}

bool UpdateCurrentEventList(
    CurrentEventList& list, int32_t server, int32_t channel, int32_t type, int32_t time, int32_t trigger)
{
    if (server < 0 || server > 15 || channel < 0 || channel > 63)
        return false;
    for (const CurrentEventRec& e : list) {
        if (e.iServer == server && e.iChannel == channel && e.lTime == time
            && (e.iEventType == clamp16(type) || type == kCustomEventType))
            return false;
    }
    const CurrentEventRec event { static_cast<int16_t>(server), static_cast<int16_t>(channel), clamp16(type),
        clamp16(trigger), time };
    const size_t last = list.size() - 1;
    bool copied = false;
    for (size_t j = list.size(); j-- > 0;) {
        // Empty entries (time 0 or less) are skipped and the last entry is never copied, so a full
        // list loses its last entry; example: times 50, 30 and a new 40 copy 30 to index 2 and
        // write 40 at index 1.
        if (list[j].lTime <= 0 || j == last)
            continue;
        if (list[j].lTime > time) {
            list[j + 1] = event;
            return true;
        }
        list[j + 1] = list[j];
        copied = true;
    }
    if (copied) {
        list[0] = event;
        return true;
    }
    // Reached only when no entry before the last holds a positive time; the first slot with a
    // negative time takes the event.
    for (CurrentEventRec& e : list) {
        if (e.lTime < 0) {
            e = event;
            return true;
        }
    }
    return false;
}

int16_t TranslateIntelligentType(int32_t mode)
{
    return mode >= 1 && mode <= 6 ? static_cast<int16_t>(2000 + mode) : 0;
}

} // namespace viewer::device
