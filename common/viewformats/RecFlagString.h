#pragma once
// The recording flag string of a time segment: one character per slice, slices following
// each other from the segment's begin; "0" means nothing was recorded in the slice, any
// other character is the recorder's own code and is kept as it comes. A detailed hour
// has 360 slices of 10 s; a recorder may answer an hour without recording with one "0".
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace common::viewformats {

inline constexpr int64_t kHour_s = 3600;
inline constexpr size_t kDetailedHourSlices = 360;

// An hour that will not change any more: exactly 3600 s with "0" or 360 flags.
bool IsFinishedSegment(int64_t begin, int64_t end, std::string_view flags);

// The flags as they are stored: a finished hour answered with a single "0" becomes 360
// "0"; everything else unchanged.
std::string WriteRecFlagString(int64_t begin, int64_t end, std::string_view flags);

struct RecFlagSlice {
    int64_t begin = 0;
    int64_t end = 0;
    std::string flags;
    bool operator==(const RecFlagSlice&) const = default;
};

struct RecFlagParse {
    std::vector<RecFlagSlice> slices;
    std::string problem; // empty on success
    bool ok() const { return problem.empty(); }
};

// One slice per character. The slice length is (end - begin) / characters rounded to the
// nearest second, a half to the even neighbour, so the last slice ends at
// begin + characters x slice. An empty string, a segment that ends before it begins, or
// slices that would round to no time at all are refused with no slices.
RecFlagParse ParseRecFlagString(int64_t begin, int64_t end, std::string_view flags);

// (end - begin) / count rounded half to even.
int64_t SliceLength(int64_t begin, int64_t end, size_t count);

} // namespace common::viewformats
