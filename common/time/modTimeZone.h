#pragma once
// Conversions by the PC zone's rules for the date being converted (the daylight state in
// force on that date), so the skipped and the repeated hour are recognised.
#include "common/time/DateTime.h"

#include <cstdint>
#include <vector>

namespace modTimeZone {

using common::time::DateTime;

// The UTC offset in force now, in seconds (local = UTC + offset).
int32_t GetUTCOffset();

// Every UTC date-time whose local reading is `local`, earliest first: one for an ordinary
// time, two inside the repeated hour (the daylight reading first), none inside the
// skipped hour.
std::vector<DateTime> ConvertLocalToUTC(DateTime local);

// The local date-time of a UTC date-time under the rules of its date; kZeroDate on failure.
DateTime ConvertUTCToLocal(DateTime utc);

// The stored time of a local date-time: the first entry of ConvertLocalToUTC. A local time
// inside the skipped hour is read with the offset in force before the change (02:30 on a
// spring-forward night is the instant shown as 03:30 afterwards), the way the C library
// reads it. 0 on failure.
int64_t GetUnixTime(DateTime local);

} // namespace modTimeZone
