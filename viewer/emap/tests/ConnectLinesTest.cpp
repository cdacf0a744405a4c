#include "viewer/emap/ConnectLines.h"

#include <gtest/gtest.h>

namespace viewer::emap {
namespace {

constexpr PointT kIcon { 5000, 5000 };

struct Case {
    PointT frameCentre;
    RectT frame;
    Corner corner;
    PointT link;
    bool across; // horizontal line at the icon's height
};

TEST(ConnectLines, CornerAndBendFollowWhereTheFrameLies)
{
    const Case cases[] = {
        // below right: sideways, then down to the top-left corner
        { { 8000, 8000 }, { 6000, 6000, 4000, 4000 }, Corner::TopLeft, { 6000, 6000 }, true },
        // below left: down, then sideways to the top-right corner
        { { 2000, 8000 }, { 0, 6000, 4000, 4000 }, Corner::TopRight, { 4000, 6000 }, false },
        // above right: up, then sideways to the bottom-left corner
        { { 8000, 2000 }, { 6000, 0, 4000, 4000 }, Corner::BottomLeft, { 6000, 4000 }, false },
        // above left: sideways, then up to the bottom-right corner
        { { 2000, 2000 }, { 0, 0, 4000, 4000 }, Corner::BottomRight, { 4000, 4000 }, true },
        // level with the icon: top-left
        { { 8000, 5000 }, { 6000, 3000, 4000, 4000 }, Corner::TopLeft, { 6000, 3000 }, false },
        // no stored centre
        { { -1, -1 }, { 5500, 4500, 4000, 4000 }, Corner::TopLeft, { 5500, 4500 }, false },
        // above left but covering the icon: bottom-right lies right of and below the icon
        { { 4900, 4900 }, { 2900, 2900, 4000, 4000 }, Corner::BottomRight, { 6900, 6900 }, false },
    };
    for (const auto& c : cases) {
        const auto r = RouteConnectLines(kIcon, c.frameCentre, c.frame);
        EXPECT_EQ(r.corner, c.corner) << c.frameCentre.x << "," << c.frameCentre.y;
        EXPECT_EQ(r.link, c.link);
        EXPECT_EQ(r.hX1, kIcon.x);
        EXPECT_EQ(r.hX2, c.link.x);
        EXPECT_EQ(r.vY1, kIcon.y);
        EXPECT_EQ(r.vY2, c.link.y);
        EXPECT_EQ(r.hY, c.across ? kIcon.y : c.link.y);
        EXPECT_EQ(r.vX, c.across ? c.link.x : kIcon.x);
    }
}

} // namespace
} // namespace viewer::emap
