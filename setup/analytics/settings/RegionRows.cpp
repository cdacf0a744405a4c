/*
 * Converts between a channel's stored region rows, kept in picture pixels with the picture's size,
 * and the drawing control's texts in control units. Loads pick the owner's rows. For rectangles
 * and lines they multiply each corner by the factor of that row's own stored size. Commits parse
 * the control's text before touching any row, then free, reuse or append rows and divide by the
 * current picture's factor. Freed rows stay in the array as (-1, -1) until CompactRegionRows drops
 * them.
 */
#include "setup/analytics/settings/RegionRows.h"

#include "common/viewformats/NumberList.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace setup::analytics {

namespace vf = common::viewformats;

namespace {

template <typename Row> bool owns(const Row& r, RegionOwner o)
{
    return r.iServerNo == o.iServerNo && r.iChannelNo == o.iChannelNo;
}

// A row with only one of the two numbers -1 is neither free nor owned.
template <typename Row> bool isFree(const Row& r)
{
    return r.iServerNo == -1 && r.iChannelNo == -1;
}

// The first row that qualifies, else a new row at the end; a lone row that names no channel
// is reused rather than followed by another.
template <typename Row, typename Fits> Row& chooseRow(std::vector<Row>& rows, Fits&& fits)
{
    for (auto& r : rows)
        if (fits(r))
            return r;
    // Reusing a half-empty lone row keeps a one-row array from growing. The returned reference is
    // good only until a later emplace_back, so callers must finish with it before choosing again.
    if (rows.size() == 1 && (rows[0].iServerNo == -1 || rows[0].iChannelNo == -1))
        return rows[0];
    rows.emplace_back();
    return rows.back();
}

// Frees the channel's rows past the first `keep`.
template <typename Row> void freeBeyond(std::vector<Row>& rows, RegionOwner owner, std::size_t keep)
{
    std::size_t seen = 0;
    // Counting runs in array order. With keep 2 and owned rows at indices 1, 4 and 6, only the row
    // at 6 is freed, and keep 0 frees them all.
    for (auto& r : rows)
        if (owns(r, owner) && ++seen > keep)
            r.iServerNo = r.iChannelNo = -1;
}

template <typename Row> void compact(std::vector<Row>& rows)
{
    // Kept rows keep their order, and a row with either number -1 is dropped. The placeholder
    // added below is also marked changed.
    std::vector<Row> kept;
    for (const auto& r : rows)
        if (r.iServerNo != -1 && r.iChannelNo != -1)
            kept.push_back(r);
    if (kept.empty()) {
        kept.emplace_back();
        kept[0].iServerNo = kept[0].iChannelNo = -1;
    }
    for (auto& r : kept)
        r.bChanged = true;
    rows = std::move(kept);
}

// Pixels of one shape; nothing when a coordinate cannot be converted.
template <typename Row>
bool placeCorners(Row& r, PictureSize pic, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    // Integer factors give whole pixels. At 704 x 480 the factors are 14 and 20, so control corner
    // (1400, 4000) becomes pixel (100, 200). All four conversions are checked before anything is
    // written, so a failed one leaves the row as it was.
    const int32_t fx = ControlFactor(pic.width), fy = ControlFactor(pic.height);
    const auto a = ToPixels(x1, fx), b = ToPixels(y1, fy), c = ToPixels(x2, fx), d = ToPixels(y2, fy);
    if (!a || !b || !c || !d)
        return false;
    r.lPicWidth = pic.width;
    r.lPicHeight = pic.height;
    r.lLeftTopX = *a;
    r.lLeftTopY = *b;
    r.lRightBottomX = *c;
    r.lRightBottomY = *d;
    return true;
}

RegionCommit unknownSize()
{
    return { false, false, "the picture's size is not known" };
}

} // namespace

std::optional<PictureSize> ParseVideoSize(std::string_view text)
{
    const auto entries = vf::ParseNumberList(text);
    // "704,480" passes. One entry, three entries, or an entry without a value give nothing.
    if (entries.size() != 2 || !entries[0].value || !entries[1].value)
        return std::nullopt;
    const PictureSize s { *entries[0].value, *entries[1].value };
    // A side of 0 or above kControlUnits has factor 0 and is refused here.
    if (ControlFactor(s.width) == 0 || ControlFactor(s.height) == 0)
        return std::nullopt;
    return s;
}

int32_t ControlFactor(int32_t pixels)
{
    // Integer division truncates: 704 gives 14, 480 gives 20, and kControlUnits itself gives 1.
    // Zero, negative or larger sizes give 0.
    return pixels > 0 && pixels <= kControlUnits ? kControlUnits / pixels : 0;
}

std::optional<int32_t> ToPixels(int32_t controlUnits, int32_t factor)
{
    if (factor <= 0)
        return std::nullopt;
    // With factor 14, 21 units give 1.5 and round to 2, and 35 units give 2.5 and also round to 2.
    return static_cast<int32_t>(
        std::nearbyint(double(controlUnits) / factor)); // default mode: halves to even
}

std::string MotionMaskTextFor(std::span<const MotionROIInfo> rows, RegionOwner owner)
{
    // A channel stored with several rows shows their union: the control takes 24 rows.
    std::array<vf::GridRowCells, vf::kGridRows> cells {};
    // A channel with no rows yields an empty text. A channel whose rows have no set cells still
    // yields every grid row.
    bool owned = false;
    for (const auto& r : rows) {
        if (!owns(r, owner))
            continue;
        owned = true;
        for (std::size_t i = 0; i < vf::kGridRows; ++i) {
            const auto& text = r.sGridRow[i];
            for (std::size_t c = 0; c < std::min(text.size(), vf::kGridColumns); ++c)
                if (text[c] == '1')
                    cells[i].set(c);
        }
    }
    std::string out;
    if (owned)
        for (const auto& row : cells)
            out += vf::WriteGridRow(row) + ',';
    return out;
}

std::string RectanglesTextFor(std::span<const ObjectLossROIInfo> rows, RegionOwner owner)
{
    std::vector<ControlRect> rects;
    for (const auto& r : rows) {
        // Each row uses the factor of its own stored size, not the current picture's. A row stored
        // at 704 x 480 with corner (10, 20) loads as (140, 400).
        const int32_t fx = ControlFactor(r.lPicWidth), fy = ControlFactor(r.lPicHeight);
        if (!owns(r, owner) || fx == 0 || fy == 0)
            continue;
        rects.push_back({ r.lLeftTopX * fx, r.lLeftTopY * fy, r.lRightBottomX * fx, r.lRightBottomY * fy });
    }
    return WriteRectanglesText(rects);
}

std::string LinesTextFor(std::span<const TripwireLineInfo> rows, RegionOwner owner)
{
    std::vector<ControlLine> lines;
    for (const auto& r : rows) {
        const int32_t fx = ControlFactor(r.lPicWidth), fy = ControlFactor(r.lPicHeight);
        if (!owns(r, owner) || fx == 0 || fy == 0)
            continue;
        lines.push_back(
            { r.lLeftTopX * fx, r.lLeftTopY * fy, r.lRightBottomX * fx, r.lRightBottomY * fy, r.lDirection });
    }
    return WriteLinesText(lines);
}

RegionCommit CommitMotionMask(std::vector<MotionROIInfo>& rows, RegionOwner owner, std::string_view maskText,
    std::optional<PictureSize> picture)
{
    if (!picture)
        return unknownSize();
    const auto mask = ParseMotionMaskText(maskText);
    if (!mask.ok())
        return { false, false, mask.problem };
    // The drawn mask replaces every stored row of the channel: one row keeps it.
    freeBeyond(rows, owner, 1);
    // After freeBeyond at most one row is still owned. When none is, the first free row is taken,
    // and only after that does chooseRow reuse the placeholder or append a row.
    const bool hasRow = std::any_of(
        rows.begin(), rows.end(), [owner](const MotionROIInfo& row) { return owns(row, owner); });
    auto& r = chooseRow(
        rows, [owner, hasRow](const MotionROIInfo& row) { return hasRow ? owns(row, owner) : isFree(row); });
    r.iServerNo = owner.iServerNo;
    r.iChannelNo = owner.iChannelNo;
    bool drawn = false;
    for (std::size_t i = 0; i < mask.value.size(); ++i) {
        r.sGridRow[i] = vf::WriteGridRow(mask.value[i]);
        // An all-clear mask still commits, with drawn false.
        drawn = drawn || mask.value[i].any();
    }
    r.lPicWidth = picture->width;
    r.lPicHeight = picture->height;
    r.bChanged = true;
    return { true, drawn, {} };
}

RegionCommit CommitRectangles(std::vector<ObjectLossROIInfo>& rows, RegionOwner owner,
    std::string_view rectangleNumbers, std::optional<PictureSize> picture)
{
    if (!picture)
        return unknownSize();
    const auto rects = ParseRectangleNumbers(rectangleNumbers);
    if (!rects.ok())
        return { false, false, rects.problem };
    // Region ids are 1-based in drawing order. The channel keeps its first n owned rows and frees
    // the rest. Rectangle n then reuses a row with id n that is still the channel's or has just
    // been freed. An empty list frees every owned row and reports drawn false.
    freeBeyond(rows, owner, rects.value.size());
    for (std::size_t n = 1; n <= rects.value.size(); ++n) {
        auto& r = chooseRow(rows, [owner, n](const ObjectLossROIInfo& row) {
            return row.iRegionID == int16_t(n) && (owns(row, owner) || isFree(row));
        });
        const auto& q = rects.value[n - 1];
        r.iServerNo = owner.iServerNo;
        r.iChannelNo = owner.iChannelNo;
        r.iRegionID = int16_t(n);
        placeCorners(r, *picture, q.x1, q.y1, q.x2, q.y2);
    }
    return { true, !rects.value.empty(), {} };
}

RegionCommit CommitLines(std::vector<TripwireLineInfo>& rows, RegionOwner owner, std::string_view linesText,
    std::optional<PictureSize> picture)
{
    if (!picture)
        return unknownSize();
    const auto lines = ParseLinesText(linesText);
    if (!lines.ok())
        return { false, false, lines.problem };
    freeBeyond(rows, owner, lines.value.size());
    // Row choice works as for rectangles, and each line also stores its direction.
    for (std::size_t v = 1; v <= lines.value.size(); ++v) {
        auto& r = chooseRow(rows, [owner, v](const TripwireLineInfo& row) {
            return row.iRegionID == int16_t(v) && (owns(row, owner) || isFree(row));
        });
        const auto& l = lines.value[v - 1];
        r.iServerNo = owner.iServerNo;
        r.iChannelNo = owner.iChannelNo;
        r.iRegionID = int16_t(v);
        r.lDirection = l.direction;
        placeCorners(r, *picture, l.x1, l.y1, l.x2, l.y2);
    }
    return { true, !lines.value.empty(), {} };
}

void CompactRegionRows(std::vector<MotionROIInfo>& rows)
{
    compact(rows);
}
void CompactRegionRows(std::vector<ObjectLossROIInfo>& rows)
{
    compact(rows);
}
void CompactRegionRows(std::vector<TripwireLineInfo>& rows)
{
    compact(rows);
}

} // namespace setup::analytics
