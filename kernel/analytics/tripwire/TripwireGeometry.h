#pragma once
// Up to three tripwire lines of one channel, and the test whether a tracked object
// crossed one of them since it was last seen far from the line on the other side.
#include "kernel/analytics/tracker/MotionTracker.h"

#include <array>
#include <cstdint>

namespace kernel::analytics::tripwire {

inline constexpr int kLines = 3;
inline constexpr int32_t kMinObjectArea = 192;

struct TripwireSegment {
    bool valid = false;
    int32_t width = 0, height = 0; // picture size the line was set for
    double slope = 0, intercept = 0;
    double projection = 0;
    double lengthSquared = 0;
    int32_t referenceSide = 0;
    bool nonEmpty = false;
    int32_t minDistance = 0;
    int64_t minDistanceSquared = 0;
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    int32_t referenceX = 0, referenceY = 0;
    int32_t offsetX = 0, offsetY = 0;
    int32_t dx = 0, dy = 0;
};

struct TripwireLineRec {
    bool defined = false;
    int32_t kind = 0; // 0 = straight segment
    TripwireSegment segment;
    int32_t minObjectArea = kMinObjectArea;
    int32_t positiveCount = 0;
    int32_t negativeCount = 0;
};

using TripwireLines = std::array<TripwireLineRec, kLines>;

// Sets line 0-2 from fractions of a width x height picture: end points (x1, y1)-(x2, y2),
// reference point (r, 0). 1 done; 0 for a bad line, a size not above 0 or a negative
// minimum distance.
int itl_tw_set_line(TripwireLines& lines, int line, int32_t width, int32_t height, double x1, double y1,
    double x2, double y2, double r);
// Keeps every defined line at the same place relative to a new picture size.
void itl_tw_rescale_lines(TripwireLines& lines, int32_t width, int32_t height);
// True when the track crossed the line in this frame; `count` is then the line's positive
// count after a crossing into the reference side, or minus its negative count.
bool itl_tw_test_track(TripwireLines& lines, tracker::MotionTrack& track, int line, int32_t& count);

// The classification of a point against a line (0 outside the span, 1-4 inside);
// sets the matching bit of `flags`. Exposed for tests.
int itl_tw_classify(TripwireSegment& s, int32_t x, int32_t y, uint8_t& flags);

} // namespace kernel::analytics::tripwire
