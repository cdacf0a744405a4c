/*
 * Converts tripwire lines from picture fractions to pixel segments and decides where a tracked
 * object's position lies against each segment. itl_tw_set_line and itl_tw_rescale_lines both fill
 * a segment through storeSegment, which works out the slope, intercept, reference side and squared
 * lengths once. itl_tw_classify projects a position onto the segment and records its zone as a bit
 * in the track's per-line flags. itl_tw_test_track reports a crossing once those flags hold both
 * far zones, then clears them.
 */
#include "kernel/analytics/tripwire/TripwireGeometry.h"

#include <cmath>

namespace kernel::analytics::tripwire {

namespace {

// Slope given to vertical segments so the intercept stays finite; onReferenceSide tests vertical
// segments by x instead.
constexpr double kVerticalSlope = 99999.0;

bool onReferenceSide(const TripwireSegment& s, double x, double y)
{
    // A point exactly on a vertical line (x == x1) is on neither side, so it counts as not on the
    // reference side.
    if (s.x1 == s.x2)
        return (x < s.x1 && s.referenceX < s.x1) || (x > s.x1 && s.referenceX > s.x1);
    const double e = x * s.slope + s.intercept - y;
    return s.referenceSide == 1 ? e >= 0 : e < 0;
}

// The reference side is always taken from the reference point, so a line means the same
// direction whether or not it has been rescaled since it was first set.
void storeSegment(TripwireSegment& s, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rx, int32_t ry,
    int32_t minDistance)
{
    s.x1 = x1;
    s.y1 = y1;
    s.x2 = x2;
    s.y2 = y2;
    if (x1 == x2) {
        s.slope = y1 < y2 ? kVerticalSlope : -kVerticalSlope;
        s.intercept = y1 - x1 * s.slope;
    } else {
        s.slope = double(y2 - y1) / double(x2 - x1);
        s.intercept = y1 - x1 * s.slope;
    }
    s.referenceX = rx;
    s.referenceY = ry;
    // Uses the same sign test as onReferenceSide, so every point whose e has the reference point's
    // sign is on the reference side.
    s.referenceSide = (rx * s.slope + s.intercept - ry) >= 0 ? 1 : 0;
    s.dx = x2 - x1;
    s.dy = y2 - y1;
    s.lengthSquared = double(s.dx) * s.dx + double(s.dy) * s.dy;
    s.nonEmpty = s.lengthSquared > 0;
    s.minDistance = minDistance;
    // Squared in 64 bits so a large distance cannot overflow.
    s.minDistanceSquared = int64_t(minDistance) * minDistance;
    s.valid = true;
}

bool withinSpan(TripwireSegment& s, int32_t x, int32_t y)
{
    // Offsets and projection stay in the segment for itl_tw_classify to reuse.
    s.offsetX = x - s.x1;
    s.offsetY = y - s.y1;
    s.projection = double(s.offsetY) * s.dy + double(s.offsetX) * s.dx;
    // A projection below 0 lies before (x1, y1) and one above lengthSquared lies beyond (x2, y2);
    // either puts the point outside the span.
    return !((s.nonEmpty && s.projection < 0) || s.projection > s.lengthSquared);
}

} // namespace

int itl_tw_set_line(TripwireLines& lines, int line, int32_t width, int32_t height, double x1, double y1,
    double x2, double y2, double r)
{
    if (line < 0 || line >= kLines || width <= 0 || height <= 0)
        return 0;
    // Minimum distance is 4% of the width, truncated: a width of 640 gives 25.
    const auto minDistance = int32_t(width * 0.04);
    if (minDistance < 0)
        return 0;
    TripwireLineRec& rec = lines[line];
    // The reference point lies on the top edge, at fraction r of the width.
    storeSegment(rec.segment, int32_t(width * x1), int32_t(height * y1), int32_t(width * x2),
        int32_t(height * y2), int32_t(width * r), 0, minDistance);
    rec.segment.width = width;
    rec.segment.height = height;
    rec.kind = 0;
    rec.defined = true;
    rec.positiveCount = 0;
    rec.negativeCount = 0;
    return 1;
}

void itl_tw_rescale_lines(TripwireLines& lines, int32_t width, int32_t height)
{
    if (width <= 0 || height <= 0)
        return;
    for (auto& rec : lines) {
        TripwireSegment& s = rec.segment;
        if (!rec.defined || rec.kind != 0 || s.width <= 0 || s.height <= 0)
            continue;
        // Example: a line set for 640 x 480 and moved to 1280 x 720 gets fx 2 and fy 1.5; the
        // minimum distance scales with fx only.
        const double fx = double(width) / s.width;
        const double fy = double(height) / s.height;
        storeSegment(s, int32_t(s.x1 * fx), int32_t(s.y1 * fy), int32_t(s.x2 * fx), int32_t(s.y2 * fy),
            int32_t(s.referenceX * fx), int32_t(s.referenceY * fy), int32_t(s.minDistance * fx));
        s.width = width;
        s.height = height;
    }
}

int itl_tw_classify(TripwireSegment& s, int32_t x, int32_t y, uint8_t& flags)
{
    if (!withinSpan(s, x, y)) {
        // Leaving the span replaces the flags with bit 0 alone, dropping any far-side history.
        flags = 1;
        return 0;
    }
    // t is the fraction along the segment where the perpendicular lands; ex, ey is the offset from
    // that point, truncated to whole pixels.
    const double t = s.lengthSquared > 0 ? s.projection / s.lengthSquared : 0.0;
    const double ex = x - (s.x1 + std::trunc(s.dx * t));
    const double ey = y - (s.y1 + std::trunc(s.dy * t));
    const bool far = ex * ex + ey * ey > double(s.minDistanceSquared);
    const bool ref = onReferenceSide(s, x, y);
    // 1 far on the other side, 2 near on the other side, 3 near on the reference side, 4 far on
    // the reference side.
    const int result = ref ? (far ? 4 : 3) : (far ? 1 : 2);
    flags = uint8_t(flags | (1u << result));
    return result;
}

bool itl_tw_test_track(TripwireLines& lines, tracker::MotionTrack& track, int line, int32_t& count)
{
    count = 0;
    if (line < 0 || line >= kLines)
        return false;
    TripwireLineRec& rec = lines[line];
    // Objects smaller than the line's minimum area leave the flags untouched.
    if (!rec.defined || track.blob.area < rec.minObjectArea)
        return false;
    uint8_t& flags = track.lineFlags[line];
    const int result = itl_tw_classify(rec.segment, track.positionX, track.positionY, flags);
    // A crossing needs the track to have been far on both sides (bits 4 and 1) since the flags
    // were last cleared.
    if (!((flags & (1u << 4)) && (flags & (1u << 1))))
        return false;
    flags = 0;
    // Direction comes from where the track is now: bit 1 set earlier and result 4 now means it
    // moved into the reference side, so positiveCount goes from 0 to 1.
    if (result == 3 || result == 4)
        count = ++rec.positiveCount;
    else
        count = -(++rec.negativeCount);
    return true;
}

} // namespace kernel::analytics::tripwire
