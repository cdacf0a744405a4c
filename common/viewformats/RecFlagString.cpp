/*
 * Tests whether a segment is a finished hour, gives the stored form of a one-"0" hour, and splits
 * a segment into one slice per flag.
 */
#include "common/viewformats/RecFlagString.h"

namespace common::viewformats {

bool IsFinishedSegment(int64_t begin, int64_t end, std::string_view flags)
{
    return end - begin == kHour_s && (flags == "0" || flags.size() == kDetailedHourSlices);
}

std::string WriteRecFlagString(int64_t begin, int64_t end, std::string_view flags)
{
    if (flags == "0" && end - begin == kHour_s)
        return std::string(kDetailedHourSlices, '0');
    return std::string(flags);
}

int64_t SliceLength(int64_t begin, int64_t end, size_t count)
{
    if (count == 0)
        return 0;
    const int64_t span = end - begin;
    const auto n = static_cast<int64_t>(count);
    int64_t q = span / n;
    // For 10 s and 4 flags q is 2, r is 2 and 2r equals n with q even, so 2 stays; for 7 s and 2
    // flags q is 3 and odd, so 4.
    const int64_t r = span % n;
    // Round half to even on the exact remainder, for positive spans.
    if (2 * r > n || (2 * r == n && (q % 2) != 0))
        ++q;
    return q;
}

RecFlagParse ParseRecFlagString(int64_t begin, int64_t end, std::string_view flags)
{
    RecFlagParse r;
    if (flags.empty()) {
        r.problem = "empty flag string";
        return r;
    }
    if (end <= begin) {
        r.problem
            = "segment ends at " + std::to_string(end) + ", not after its begin " + std::to_string(begin);
        return r;
    }
    const int64_t slice = SliceLength(begin, end, flags.size());
    // 1 s over four flags gives q 0 and r 1, so slice 0, which is refused.
    if (slice <= 0) {
        r.problem = std::to_string(flags.size()) + " flags do not fit a segment of "
            + std::to_string(end - begin) + " s";
        return r;
    }
    r.slices.reserve(flags.size());
    for (size_t i = 0; i < flags.size(); ++i) {
        // Slices are placed at multiples of the rounded length, so the last end may differ from
        // end: 100 to 110 over four flags ends at 108.
        const int64_t b = begin + static_cast<int64_t>(i) * slice;
        r.slices.push_back({ b, b + slice, std::string(1, flags[i]) });
    }
    return r;
}

} // namespace common::viewformats
