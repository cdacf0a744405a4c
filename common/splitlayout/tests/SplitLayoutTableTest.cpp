/*
 * Checks the split tables and the geometry derived from them. Each split must tile its k x k grid
 * exactly once, only splits 6 and 13 carry the two-cell pane (at position 0), the regular splits
 * run row by row, and values that are not splits give empty results. The geometry tests lay panes
 * into an 800 x 600 pixel area in twips and compare exact places. They then check that areas add
 * up for an uneven size and how OSD sizes round.
 */
#include "common/splitlayout/SplitLayoutTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

using namespace common::splitlayout;

// Every cell of the k x k grid is covered by exactly one pane, and every pane lies on
// whole cells inside the grid.
TEST(SplitLayoutTable, EverySplitTilesItsGrid)
{
    for (SplitMode split : kSplitModes) {
        SCOPED_TRACE(split);
        const auto table = SplitLayoutTable(split);
        // A split has as many positions as its own value.
        ASSERT_EQ(table.size(), static_cast<std::size_t>(split));
        const int k = CellsPerSide(split);
        ASSERT_GT(k, 0);
        // One counter per grid cell, row-major: cell (r, c) is index r * k + c.
        std::vector<int> cover(static_cast<std::size_t>(k * k), 0);
        for (const PaneCell& cell : table) {
            const double row = cell.top * k;
            const double col = cell.left * k;
            // Fractions such as 2/3 times 3 may miss a whole number by rounding, hence the 1e-9
            // tolerance before taking the cell index.
            ASSERT_NEAR(row, std::round(row), 1e-9);
            ASSERT_NEAR(col, std::round(col), 1e-9);
            const int r0 = static_cast<int>(std::lround(row));
            const int c0 = static_cast<int>(std::lround(col));
            ASSERT_GE(r0, 0);
            ASSERT_GE(c0, 0);
            // A pane starting at row r0 covers rows r0 .. r0 + span - 1, which must stay inside
            // the grid.
            ASSERT_LE(r0 + cell.span, k);
            ASSERT_LE(c0 + cell.span, k);
            for (int r = r0; r < r0 + cell.span; ++r)
                for (int c = c0; c < c0 + cell.span; ++c)
                    ++cover[static_cast<std::size_t>(r * k + c)];
        }
        for (int n : cover)
            EXPECT_EQ(n, 1);
    }
}

TEST(SplitLayoutTable, LargePaneOnlyInSixAndThirteen)
{
    for (SplitMode split : kSplitModes) {
        SCOPED_TRACE(split);
        const auto table = SplitLayoutTable(split);
        for (std::size_t p = 0; p < table.size(); ++p) {
            const bool large = (split == 6 || split == 13) && p == 0;
            EXPECT_EQ(table[p].span, large ? 2 : 1) << "position " << p;
        }
    }
    EXPECT_DOUBLE_EQ(SplitLayoutTable(6)[0].top, 0.0);
    EXPECT_DOUBLE_EQ(SplitLayoutTable(6)[0].left, 0.0);
    // At a quarter of a four-cell grid, the large pane covers cells 1 and 2 each way: the centre.
    EXPECT_DOUBLE_EQ(SplitLayoutTable(13)[0].top, 0.25);
    EXPECT_DOUBLE_EQ(SplitLayoutTable(13)[0].left, 0.25);
}

TEST(SplitLayoutTable, RegularSplitsRunRowByRow)
{
    for (SplitMode split : { 1, 4, 9, 16, 25, 36, 64 }) {
        SCOPED_TRACE(split);
        const int k = CellsPerSide(split);
        const auto table = SplitLayoutTable(split);
        for (int p = 0; p < split; ++p) {
            // For example, p = 5 in a 3 x 3 grid is row 1 and column 2, so top is 1/3 and left is
            // 2/3.
            EXPECT_DOUBLE_EQ(table[static_cast<std::size_t>(p)].top, static_cast<double>(p / k) / k);
            EXPECT_DOUBLE_EQ(table[static_cast<std::size_t>(p)].left, static_cast<double>(p % k) / k);
        }
    }
}

TEST(SplitLayoutTable, ValuesThatAreNotSplits)
{
    // Includes a negative value and the 16-bit maximum, as well as counts that are squares but not
    // splits, such as 49.
    for (int split : { 0, 2, 3, 5, 8, 12, 49, 65, -1, 32767 }) {
        SCOPED_TRACE(split);
        EXPECT_FALSE(IsSplitMode(split));
        EXPECT_EQ(CellsPerSide(split), 0);
        EXPECT_EQ(PaneCount(split), 0);
        EXPECT_TRUE(SplitLayoutTable(split).empty());
        EXPECT_TRUE(LayoutPanes(split, 800, 600).empty());
        const PaneGeometry g = PaneGeometryOf(split, 0, 800, 600);
        EXPECT_EQ(g.width, 0.0);
        EXPECT_EQ(g.height, 0.0);
    }
    // Position 4 is one past the last position of split 4, and -1 is before the first.
    EXPECT_EQ(PaneGeometryOf(4, 4, 800, 600).width, 0.0);
    EXPECT_EQ(PaneGeometryOf(4, -1, 800, 600).width, 0.0);
}

// An area of 800 x 600 pixels laid out in twips.
constexpr double kW = 800 * 15.0;
constexpr double kH = 600 * 15.0;

void expectPane(const PaneGeometry& g, double left, double top, double width, double height)
{
    EXPECT_DOUBLE_EQ(g.left, left);
    EXPECT_DOUBLE_EQ(g.top, top);
    EXPECT_DOUBLE_EQ(g.width, width);
    EXPECT_DOUBLE_EQ(g.height, height);
}

TEST(SplitLayoutTable, FourInTwips)
{
    const auto panes = LayoutPanes(4, kW, kH);
    ASSERT_EQ(panes.size(), 4u);
    // 12000 / 2 = 6000 wide and 9000 / 2 = 4500 high.
    expectPane(panes[0], 0, 0, 6000, 4500);
    expectPane(panes[1], 6000, 0, 6000, 4500);
    expectPane(panes[2], 0, 4500, 6000, 4500);
    expectPane(panes[3], 6000, 4500, 6000, 4500);
}

TEST(SplitLayoutTable, ThirteenInTwips)
{
    const auto panes = LayoutPanes(13, kW, kH);
    ASSERT_EQ(panes.size(), 13u);
    // Left is 0.25 * 12000 = 3000, top is 0.25 * 9000 = 2250, and the width is 2 * 12000 / 4 =
    // 6000.
    expectPane(panes[0], 3000, 2250, 6000, 4500);
    // Top row, the flanks of the large pane, the bottom row.
    const double x[] = { 0, 3000, 6000, 9000, 0, 9000, 0, 9000, 0, 3000, 6000, 9000 };
    const double y[] = { 0, 0, 0, 0, 2250, 2250, 4500, 4500, 6750, 6750, 6750, 6750 };
    for (int p = 1; p < 13; ++p) {
        SCOPED_TRACE(p);
        expectPane(panes[static_cast<std::size_t>(p)], x[p - 1], y[p - 1], 3000, 2250);
    }
}

TEST(SplitLayoutTable, SixInTwips)
{
    const auto panes = LayoutPanes(6, kW, kH);
    ASSERT_EQ(panes.size(), 6u);
    // On a 3 x 3 grid the large pane is 2 * 12000 / 3 = 8000 wide and 2 * 9000 / 3 = 6000 high.
    expectPane(panes[0], 0, 0, 8000, 6000);
    expectPane(panes[1], 8000, 0, 4000, 3000);
    expectPane(panes[2], 8000, 3000, 4000, 3000);
    expectPane(panes[3], 0, 6000, 4000, 3000);
    expectPane(panes[4], 4000, 6000, 4000, 3000);
    expectPane(panes[5], 8000, 6000, 4000, 3000);
}

TEST(SplitLayoutTable, OneAndSixtyFour)
{
    expectPane(PaneGeometryOf(1, 0, kW, kH), 0, 0, kW, kH);
    for (const PaneGeometry& g : LayoutPanes(64, kW, kH)) {
        // 12000 / 8 = 1500 and 9000 / 8 = 1125.
        EXPECT_DOUBLE_EQ(g.width, 1500);
        EXPECT_DOUBLE_EQ(g.height, 1125);
    }
}

// The panes' areas add up to the whole area for an awkward size as well.
TEST(SplitLayoutTable, AreasAddUp)
{
    // 15315 x 11505 twips, which k values such as 2, 4, 6 and 8 do not divide evenly.
    const double w = 1021 * 15.0, h = 767 * 15.0;
    for (SplitMode split : kSplitModes) {
        double sum = 0;
        for (const PaneGeometry& g : LayoutPanes(split, w, h))
            sum += g.width * g.height;
        EXPECT_NEAR(sum, w * h, 1e-3) << split;
    }
}

TEST(SplitLayoutTable, OsdSizeForHeight)
{
    struct Case {
        double twips;
        int size;
    };
    // 2599.5 rounds to the even 2600, giving 20; 2598.5 rounds to 2598, and 2598 / 130 = 19.98
    // drops to 19. A huge height and NaN both give 0.
    const Case cases[] = {
        { 2600, 20 },
        { 2599, 19 },
        { 2599.5, 20 },
        { 2598.5, 19 },
        { 129, 0 },
        { 130, 1 },
        { 0, 0 },
        { -5, 0 },
        { 1e30, 0 },
        { std::nan(""), 0 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(OsdSizeForHeightTwips(c.twips), c.size) << c.twips;
}

} // namespace
