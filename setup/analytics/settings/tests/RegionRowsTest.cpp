/*
 * Checks how stored region rows, kept in picture pixels per server and channel, turn into the text
 * the drawing control reads, and how control text turns back into rows. The load functions write
 * one owner's rows as control units. The commit functions parse control text for one picture size,
 * then rewrite, free or add rows, and report whether they committed, whether anything was drawn
 * and a problem text. CompactRegionRows then drops freed rows, so the tests commit first and
 * compact after.
 */
#include "setup/analytics/settings/RegionRows.h"

#include <gtest/gtest.h>

namespace setup::analytics {
namespace {

constexpr RegionOwner kOwner { 2, 3 };
// A 704 x 480 picture, whose factors 14 and 20 scale it to 9856 x 9600 control units.
constexpr PictureSize kD1 { 704, 480 };

// Builds a rectangle row in pixels for an owner, with the picture size it was drawn on; fields not
// set keep their defaults.
ObjectLossROIInfo rectRow(
    RegionOwner o, int16_t id, int32_t w, int32_t h, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    ObjectLossROIInfo r;
    r.iServerNo = o.iServerNo;
    r.iChannelNo = o.iChannelNo;
    r.iRegionID = id;
    r.lPicWidth = w;
    r.lPicHeight = h;
    r.lLeftTopX = x1;
    r.lLeftTopY = y1;
    r.lRightBottomX = x2;
    r.lRightBottomY = y2;
    return r;
}

TEST(RegionRows, FactorsAndRoundingFollowTheControlUnits)
{
    // The factor is 14 for 704 and 20 for 480, so a full 704-pixel width is 9856 units; a size of
    // 0 or 10001 gives factor 0.
    EXPECT_EQ(ControlFactor(704), 14);
    EXPECT_EQ(ControlFactor(480), 20);
    EXPECT_EQ(ControlFactor(0), 0);
    EXPECT_EQ(ControlFactor(10001), 0);
    struct Case {
        int32_t units;
        int32_t pixels;
    };
    // Pixels are units divided by the factor, with halves going to the even neighbour: 1407/14 =
    // 100.5 gives 100, while 1421/14 = 101.5 gives 102.
    for (const auto& c : { Case { 1400, 100 }, Case { 1407, 100 }, Case { 1421, 102 }, Case { 9856, 704 } })
        EXPECT_EQ(ToPixels(c.units, 14), c.pixels) << c.units;
    // With factor 0 there is no pixel value at all.
    EXPECT_FALSE(ToPixels(100, 0));

    EXPECT_EQ(ParseVideoSize("704,480")->width, 704);
    // A size is exactly two comma-separated numbers; empty text, one field, a third field,
    // letters, 0 and 10001 are all refused.
    for (const char* bad : { "", "704", "0,480", "704,10001", "704,480,1", "a,b" })
        EXPECT_FALSE(ParseVideoSize(bad)) << bad;
}

TEST(RegionRows, LoadTextsUseEachRowsOwnSizeAndSkipSizeZero)
{
    // Rows of other owners and rows with picture size 0 are left out; the 352 x 240 row scales by
    // its own factors 28 and 41, so (10,10,20,20) becomes (280,410,560,820).
    const std::vector<ObjectLossROIInfo> rows { rectRow(kOwner, 1, 704, 480, 10, 20, 100, 200),
        rectRow({ 1, 1 }, 1, 704, 480, 1, 1, 2, 2), rectRow(kOwner, 2, 0, 0, 5, 5, 6, 6),
        rectRow(kOwner, 3, 352, 240, 10, 10, 20, 20) };
    // Each rectangle is written as (x1,y1,x2,y2) followed by a comma; for the first row, 10 x 14 =
    // 140 and 20 x 20 = 400.
    EXPECT_EQ(RectanglesTextFor(rows, kOwner), "(140,400,1400,4000),(280,410,560,820),");
    EXPECT_EQ(RectanglesTextFor(rows, { 5, 5 }), "");

    std::vector<TripwireLineInfo> lines(1);
    // TripwireLineInfo is assigned through its ObjectLossROIInfo base, so the line reuses the
    // rectangle helper for its end points.
    static_cast<ObjectLossROIInfo&>(lines[0]) = rectRow(kOwner, 1, 704, 480, 704, 0, 0, 480);
    lines[0].lDirection = 2;
    // A line adds its direction as a fifth field: (704,0)-(0,480) on 704 x 480 becomes
    // (9856,0)-(0,9600).
    EXPECT_EQ(LinesTextFor(lines, kOwner), "(9856,0,0,9600,2),");

    std::vector<MotionROIInfo> masks(2);
    for (auto& m : masks) {
        m.iServerNo = kOwner.iServerNo;
        m.iChannelNo = kOwner.iChannelNo;
    }
    masks[0].sGridRow[0] = std::string(32, '1');
    masks[1].sGridRow[1] = "01";
    // Two stored rows of one channel show as their union, 24 rows the control accepts.
    const auto text = MotionMaskTextFor(masks, kOwner);
    // The first 66 characters are row 0 (32 ones), a comma, then row 1 padded with zeros to 32
    // characters, and a comma.
    EXPECT_EQ(text.substr(0, 66), std::string(32, '1') + ",01" + std::string(30, '0') + ",");
    EXPECT_EQ(std::count(text.begin(), text.end(), ','), 24);
    EXPECT_TRUE(ParseMotionMaskText(text).ok());

    // Committing the mask keeps it in one row and frees the channel's other row.
    ASSERT_TRUE(CommitMotionMask(masks, kOwner, text, kD1).committed);
    EXPECT_EQ(MotionMaskTextFor(masks, kOwner), text);
    // The second row is freed by setting its owner to -1, -1.
    EXPECT_EQ(masks[1].iServerNo, -1);
    EXPECT_EQ(masks[1].iChannelNo, -1);
    EXPECT_TRUE(masks[0].bChanged);
}

TEST(RegionRows, DrawnRectanglesKeepTheirOwnCorners)
{
    std::vector<ObjectLossROIInfo> rows(1);
    rows[0].iServerNo = rows[0].iChannelNo = -1;
    // The control reports rectangles as a flat list of four numbers each: 1400/14 = 100, 4000/20 =
    // 200, 2800/14 = 200 and 6000/20 = 300.
    const auto c = CommitRectangles(rows, kOwner, "1400,4000,2800,6000,140,400,1400,4000", kD1);
    ASSERT_TRUE(c.committed) << c.problem;
    EXPECT_TRUE(c.drawn);
    ASSERT_EQ(rows.size(), 2u);
    // The free row is taken for the first rectangle and a row is appended for the second; region
    // IDs count from 1 in drawing order.
    EXPECT_EQ(rows[0].iRegionID, 1);
    EXPECT_EQ(rows[0].lLeftTopX, 100);
    EXPECT_EQ(rows[0].lLeftTopY, 200);
    EXPECT_EQ(rows[0].lRightBottomX, 200);
    EXPECT_EQ(rows[0].lRightBottomY, 300);
    EXPECT_EQ(rows[1].iRegionID, 2);
    EXPECT_EQ(rows[1].lLeftTopX, 10);
    EXPECT_EQ(rows[1].lRightBottomY, 200);
    // The row stores the picture size passed to the commit.
    EXPECT_EQ(rows[1].lPicWidth, 704);
    // Loading them again gives back what the control reported.
    EXPECT_EQ(RectanglesTextFor(rows, kOwner), "(1400,4000,2800,6000),(140,400,1400,4000),");
}

TEST(RegionRows, FewerShapesFreeTheChannelsLaterRowsOnly)
{
    std::vector<TripwireLineInfo> rows;
    // Lines are committed as (x1,y1,x2,y2,direction) groups; kOwner fills rows 0 to 2, then
    // channel 1,1 adds row 3.
    ASSERT_TRUE(
        CommitLines(rows, kOwner, "(0,0,1400,2000,1),(0,0,2800,4000,2),(0,0,10,10,3),", kD1).committed);
    ASSERT_TRUE(CommitLines(rows, { 1, 1 }, "(0,0,14,20,1),", kD1).committed);
    ASSERT_EQ(rows.size(), 4u);
    // Two lines for kOwner rewrite its first two rows in place and free its third; the other
    // owner's row stays as it was.
    const auto c = CommitLines(rows, kOwner, "(0,0,1400,2000,3),(0,0,2800,4000,2),", kD1);
    ASSERT_TRUE(c.committed);
    EXPECT_EQ(rows[0].lDirection, 3);
    EXPECT_EQ(rows[2].iServerNo, -1);
    EXPECT_EQ(rows[3].iServerNo, 1);
    // Compaction drops the freed row, and each of the three rows left is marked changed.
    CompactRegionRows(rows);
    ASSERT_EQ(rows.size(), 3u);
    for (const auto& r : rows)
        EXPECT_TRUE(r.bChanged);

    // An empty drawing frees the channel's rows and switches nothing on.
    const auto empty = CommitLines(rows, kOwner, "", kD1);
    EXPECT_TRUE(empty.committed);
    EXPECT_FALSE(empty.drawn);
    CompactRegionRows(rows);
    // Only the row of owner 1,1 remains.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].iServerNo, 1);
}

TEST(RegionRows, UnknownSizeOrBadTextChangesNothing)
{
    std::vector<ObjectLossROIInfo> rows { rectRow(kOwner, 1, 704, 480, 10, 20, 100, 200) };
    const auto before = rows;
    // Without a picture size the commit refuses even empty text and gives a reason; "1,2,3" is not
    // a whole group of four, so it is refused as well.
    const auto noPicture = CommitRectangles(rows, kOwner, "", std::nullopt);
    EXPECT_FALSE(noPicture.committed);
    EXPECT_FALSE(noPicture.problem.empty());
    EXPECT_FALSE(CommitRectangles(rows, kOwner, "1,2,3", kD1).committed);
    ASSERT_EQ(rows.size(), 1u);
    // After both refusals the row keeps its corners and its owner.
    EXPECT_EQ(rows[0].lLeftTopX, before[0].lLeftTopX);
    EXPECT_EQ(rows[0].iServerNo, kOwner.iServerNo);

    std::vector<MotionROIInfo> masks;
    // A mask is refused without a picture size, and the grid text "2," is refused too; no row is
    // added either way.
    EXPECT_FALSE(CommitMotionMask(masks, kOwner, "1,", std::nullopt).committed);
    EXPECT_FALSE(CommitMotionMask(masks, kOwner, "2,", kD1).committed);
    EXPECT_TRUE(masks.empty());
}

TEST(RegionRows, MotionCommitRewritesTheChannelsRowOrTakesAFreeOne)
{
    std::vector<MotionROIInfo> masks(1);
    masks[0].iServerNo = masks[0].iChannelNo = -1;
    // The free row is taken: "01," fills row 0 with 01 and 30 zeros, and each missing row up to
    // row 23 gets 32 zeros.
    const auto c = CommitMotionMask(masks, kOwner, "01,", kD1);
    ASSERT_TRUE(c.committed);
    EXPECT_TRUE(c.drawn);
    ASSERT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].sGridRow[0], "01" + std::string(30, '0'));
    EXPECT_EQ(masks[0].sGridRow[23], std::string(32, '0'));
    EXPECT_EQ(masks[0].lPicHeight, 480);

    // Empty text rewrites the same row to zeros and reports nothing drawn.
    const auto cleared = CommitMotionMask(masks, kOwner, "", kD1);
    EXPECT_TRUE(cleared.committed);
    EXPECT_FALSE(cleared.drawn);
    EXPECT_EQ(masks.size(), 1u);
    EXPECT_EQ(masks[0].sGridRow[0], std::string(32, '0'));
}

TEST(RegionRows, AnEmptiedArrayKeepsOneFreeRow)
{
    std::vector<ObjectLossROIInfo> rows { rectRow(kOwner, 1, 704, 480, 1, 2, 3, 4),
        rectRow({ 3, -1 }, 1, 1, 1, 1, 1, 1, 1) };
    ASSERT_TRUE(CommitRectangles(rows, kOwner, "", kD1).committed);
    CompactRegionRows(rows);
    // After the empty commit and compaction, one row is left with owner -1,-1 and marked changed,
    // so the array does not end up with no rows.
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].iServerNo, -1);
    EXPECT_EQ(rows[0].iChannelNo, -1);
    EXPECT_TRUE(rows[0].bChanged);
    // The next drawing takes that row instead of adding one.
    ASSERT_TRUE(CommitRectangles(rows, { 1, 1 }, "14,20,28,40", kD1).committed);
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].iChannelNo, 1);
}

} // namespace
} // namespace setup::analytics
