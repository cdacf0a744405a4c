/*
 * Free functions that read, replace and edit a GlimmerpenDrawing, the state the widget paints.
 * Loads parse a text through RegionTexts and replace one kind whole only when the text is
 * accepted. Edits are refused unless a picture is shown and the matching draw mode is active, and
 * they return whether anything changed so callers emit only real changes. RectangleAt and LineNear
 * map a point in control units to an index that RemoveRectangle, RemoveLine and CycleLineDirection
 * then take.
 */
#include "platform/glimmerpen/GlimmerpenDrawing.h"

#include <algorithm>
#include <cmath>

namespace platform::glimmerpen {

namespace {

bool editable(const GlimmerpenDrawing& d, DrawMode mode)
{
    // Guard shared by every edit: a picture must be shown and the draw mode must match.
    return d.hasPicture && d.drawMode == mode;
}

int32_t clampUnits(int32_t v)
{
    return std::clamp(v, 0, kControlUnits);
}

} // namespace

bool SetDrawMode(GlimmerpenDrawing& d, int32_t mode)
{
    switch (mode) {
    case 0:
    case 1:
    case 2:
    case 4:
        // The accepted values are exactly the DrawMode enumerators, so the cast is exact; 3 is
        // refused.
        d.drawMode = DrawMode(mode);
        return true;
    default:
        return false;
    }
}

int32_t LoadMotionMask(GlimmerpenDrawing& d, std::string_view text)
{
    auto p = ParseMotionMaskText(text);
    if (!p.ok())
        return -1;
    d.mask = p.value;
    return 0;
}

int32_t LoadRectangles(GlimmerpenDrawing& d, std::string_view text)
{
    auto p = ParseRectanglesText(text);
    if (!p.ok())
        return -1;
    d.rects = std::move(p.value);
    return 0;
}

int32_t LoadLines(GlimmerpenDrawing& d, std::string_view text)
{
    auto p = ParseLinesText(text);
    if (!p.ok())
        return -1;
    d.lines = std::move(p.value);
    // Line indices may no longer exist after a load, so the selection is cleared.
    d.selectedLine = 0;
    return 0;
}

bool PaintCell(GlimmerpenDrawing& d, std::size_t row, std::size_t column, bool on)
{
    // Returning false for a cell already at the value keeps a drag stroke from counting repeats.
    if (!editable(d, DrawMode::MotionGrid) || row >= d.mask.size()
        || column >= common::viewformats::kGridColumns || d.mask[row].test(column) == on)
        return false;
    d.mask[row].set(column, on);
    return true;
}

bool AddRectangle(GlimmerpenDrawing& d, ControlRect r)
{
    if (!editable(d, DrawMode::Rectangles) || d.rects.size() >= kMaxShapes)
        return false;
    // Corners are ordered then clamped: (8000, 2000, 3000, 7000) is stored as (3000, 2000, 8000,
    // 7000).
    const ControlRect q { clampUnits(std::min(r.x1, r.x2)), clampUnits(std::min(r.y1, r.y2)),
        clampUnits(std::max(r.x1, r.x2)), clampUnits(std::max(r.y1, r.y2)) };
    // Zero width or height after clamping is refused, as when both x lie beyond 10000.
    if (q.x1 == q.x2 || q.y1 == q.y2)
        return false;
    d.rects.push_back(q);
    return true;
}

bool RemoveRectangle(GlimmerpenDrawing& d, std::size_t index)
{
    if (!editable(d, DrawMode::Rectangles) || index >= d.rects.size())
        return false;
    d.rects.erase(d.rects.begin() + std::ptrdiff_t(index));
    return true;
}

bool AddLine(GlimmerpenDrawing& d, ControlLine l)
{
    if (!editable(d, DrawMode::Lines) || d.lines.size() >= kMaxShapes)
        return false;
    const ControlLine q { clampUnits(l.x1), clampUnits(l.y1), clampUnits(l.x2), clampUnits(l.y2),
        l.direction >= 1 && l.direction <= 3 ? l.direction : kBothDirections };
    if (q.x1 == q.x2 && q.y1 == q.y2)
        return false;
    d.lines.push_back(q);
    return true;
}

bool RemoveLine(GlimmerpenDrawing& d, std::size_t index)
{
    if (!editable(d, DrawMode::Lines) || index >= d.lines.size())
        return false;
    d.lines.erase(d.lines.begin() + std::ptrdiff_t(index));
    // Later lines shift down one index, so the selection is cleared rather than left on another
    // line.
    d.selectedLine = 0;
    return true;
}

bool CycleLineDirection(GlimmerpenDrawing& d, std::size_t index)
{
    if (!editable(d, DrawMode::Lines) || index >= d.lines.size())
        return false;
    auto& dir = d.lines[index].direction;
    // Turns 1 into 2, 2 into 3 and 3 into 1.
    dir = dir % 3 + 1;
    return true;
}

std::optional<std::size_t> RectangleAt(const GlimmerpenDrawing& d, int32_t x, int32_t y)
{
    // Searched from the last, so where rectangles overlap the one added last, painted on top,
    // wins.
    for (std::size_t i = d.rects.size(); i-- > 0;) {
        const auto& r = d.rects[i];
        if (x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2)
            return i;
    }
    return std::nullopt;
}

std::optional<std::size_t> LineNear(
    const GlimmerpenDrawing& d, int32_t x, int32_t y, int32_t toleranceX, int32_t toleranceY)
{
    // Distances measured in tolerances, so that the test is the same along both axes.
    const double sx = std::max(toleranceX, 1), sy = std::max(toleranceY, 1);
    std::optional<std::size_t> best;
    // Starting at 1 means a line counts only within one tolerance; <= lets a later line win a tie.
    double bestDistance = 1.0;
    for (std::size_t i = 0; i < d.lines.size(); ++i) {
        const auto& l = d.lines[i];
        const double ax = l.x1 / sx, ay = l.y1 / sy, bx = l.x2 / sx, by = l.y2 / sy, px = x / sx, py = y / sy;
        const double vx = bx - ax, vy = by - ay, len2 = vx * vx + vy * vy;
        // t is the nearest point's position along the segment, clamped to its ends; a line of no
        // length is measured from its first end.
        const double t = len2 > 0 ? std::clamp(((px - ax) * vx + (py - ay) * vy) / len2, 0.0, 1.0) : 0.0;
        const double distance = std::hypot(px - (ax + t * vx), py - (ay + t * vy));
        if (distance <= bestDistance) {
            bestDistance = distance;
            best = i;
        }
    }
    return best;
}

} // namespace platform::glimmerpen
