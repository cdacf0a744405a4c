#pragma once
// The recorders' time texts and the segment range of record-sync requests. All work on the
// plain calendar of stored times (a stored time read as its UTC date-time), never with the
// PC's offset.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace Module_PublicFunction {

// "2015:2:1:9:5:0": year, month, day, hour, minute, second without leading zeros.
// nullopt when t lies outside the years a date-time can hold.
std::optional<std::string> SecondsToNVRTime(int64_t t);

// The stored time of a device time text; fields past the sixth are ignored, leading zeros
// and blanks around a number are accepted. nullopt for fewer than six fields or fields
// that do not form a date-time; the caller decides what that failure means.
std::optional<int64_t> NVRTimeToSeconds(std::string_view text);

// "2015,2,1,9,5,0" -> "2015/02/01 09:05:00"; an empty text for an empty text, fewer than
// six fields, or fields that do not form a date-time.
std::string FormatCommaTime(std::string_view text);

struct RecSyncTimeRange {
    int64_t lBeginTime = 0;
    int64_t lEndTime = 0;
    int32_t lSegCount = 0;
};

// Widens [begin, end) to hour, day or month bounds and picks the segment count of a
// record-sync request. Mode 1 asks for the newest segments. All three fields are 0 on failure.
RecSyncTimeRange GetRecSyncTimeRange(int64_t begin, int64_t end, int16_t mode);

} // namespace Module_PublicFunction
