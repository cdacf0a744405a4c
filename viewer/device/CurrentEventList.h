#pragma once
// The list of the most recent events, newest first: the duplicate rule and the insertion
// that the control host's handlers use. Pure functions over the list, so they are tested
// without a form.
#include "viewer/device/DeviceRecords.h"

#include <cstdint>

namespace viewer::device {

// The custom event type: a duplicate of any listed entry with the same server, channel and time.
inline constexpr int32_t kCustomEventType = 3002;

// Every entry emptied (lTime -1, other fields 0).
void InitCurrentEventList(CurrentEventList& list);

// Adds one event in time order (a later arrival before an equal time). False when nothing
// was written: a duplicate, a full list with no room for it, or a server or channel out of
// range. Type and trigger beyond 16 bits are held at the 16-bit limits.
bool UpdateCurrentEventList(
    CurrentEventList& list, int32_t server, int32_t channel, int32_t type, int32_t time, int32_t trigger);

// The event type of a kernel analytics mode: 1..6 give 2001..2006, any other 0.
int16_t TranslateIntelligentType(int32_t mode);

} // namespace viewer::device
