/*
 * Unit tests for the drawing state's editing rules. Edits need a picture and the matching draw
 * mode, each kind holds at most three shapes, rectangles need area and lines need length. Lines
 * cycle through three directions, and a load either replaces a kind whole or leaves it as it was.
 * Every test works on a plain GlimmerpenDrawing value through free functions, with no widget
 * involved.
 */
#include "platform/glimmerpen/GlimmerpenDrawing.h"

#include <gtest/gtest.h>

namespace platform::glimmerpen {
namespace {

// Gives a drawing that already has a picture and the given mode, so a test reaches the shape rules
// without first passing the picture guard.
GlimmerpenDrawing withPicture(DrawMode mode)
{
    GlimmerpenDrawing d;
    d.hasPicture = true;
    d.drawMode = mode;
    return d;
}

// Each edit answers false when nothing changed: no picture, the wrong mode, a cell that is already
// set, or cell (24, 0), which is refused.
TEST(GlimmerpenDrawing, NothingIsEditableBeforeAPictureOrInAnotherMode)
{
    GlimmerpenDrawing d;
    d.drawMode = DrawMode::Rectangles;
    EXPECT_FALSE(AddRectangle(d, { 0, 0, 100, 100 }));
    d.drawMode = DrawMode::MotionGrid;
    EXPECT_FALSE(PaintCell(d, 0, 0, true));
    d.hasPicture = true;
    EXPECT_FALSE(AddLine(d, { 0, 0, 100, 100, 1 }));
    EXPECT_TRUE(PaintCell(d, 0, 0, true));
    EXPECT_FALSE(PaintCell(d, 0, 0, true)); // no change
    EXPECT_FALSE(PaintCell(d, 24, 0, true));
}

TEST(GlimmerpenDrawing, AtMostThreeShapesOfEachKind)
{
    auto d = withPicture(DrawMode::Rectangles);
    // Corners are given with x1 > x2 and y1 > y2 and stored in order: for i = 1, {150, 50, 100, 0}
    // is stored as {100, 0, 150, 50}.
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(AddRectangle(d, { 100 * i + 50, 50, 100 * i, 0 }));
    EXPECT_FALSE(AddRectangle(d, { 0, 0, 10, 10 }));
    EXPECT_EQ(d.rects[1], (ControlRect { 100, 0, 150, 50 })); // corners in order
    // Point (120, 10) lies inside rectangle 1 (x 100..150, y 0..50) and outside rectangles 0 (x
    // 0..50) and 2 (x 200..250).
    EXPECT_EQ(RectangleAt(d, 120, 10), 1u);
    EXPECT_TRUE(RemoveRectangle(d, 1));
    EXPECT_EQ(d.rects.size(), 2u);
    // Only two rectangles remain, so this refusal comes from the zero width (x1 == x2 == 5) and
    // not from the limit of three.
    EXPECT_FALSE(AddRectangle(d, { 5, 5, 5, 50 })); // no area

    d.drawMode = DrawMode::Lines;
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(AddLine(d, { 0, 1000 * i, 10000, 1000 * i, 0 }));
    EXPECT_FALSE(AddLine(d, { 0, 0, 1, 1, 1 }));
    EXPECT_EQ(d.lines[0].direction, kBothDirections);
    EXPECT_FALSE(AddLine(d, { 5, 5, 5, 5, 1 }));
}

TEST(GlimmerpenDrawing, LinesArePickedNearAndTurnThroughTheThreeDirections)
{
    auto d = withPicture(DrawMode::Lines);
    ASSERT_TRUE(AddLine(d, { 0, 5000, 10000, 5000, 1 }));
    ASSERT_TRUE(AddLine(d, { 5000, 0, 5000, 2000, 2 }));
    // (2000, 5050) is 50 units from the horizontal line at y 5000, and (5040, 1000) is 40 units
    // from the vertical line at x 5000, inside its span of 0..2000. (2000, 7000) is far from both
    // lines.
    EXPECT_EQ(LineNear(d, 2000, 5050, 100, 100), 0u);
    EXPECT_EQ(LineNear(d, 5040, 1000, 100, 100), 1u);
    EXPECT_FALSE(LineNear(d, 2000, 7000, 100, 100));
    // Starting from direction 1, each cycle gives 2, then 3, then back to 1.
    for (const int32_t expected : { 2, 3, 1 }) {
        ASSERT_TRUE(CycleLineDirection(d, 0));
        EXPECT_EQ(d.lines[0].direction, expected);
    }
}

TEST(GlimmerpenDrawing, LoadsReplaceAKindWholeOrKeepItWhenRefused)
{
    GlimmerpenDrawing d; // loads need no picture
    EXPECT_EQ(LoadRectangles(d, "(1,2,3,4),(5,6,7,8),"), 0);
    EXPECT_EQ(d.rects.size(), 2u);
    // 40000 is over the 10000 control units, so the whole text is refused and both rectangles are
    // kept.
    EXPECT_EQ(LoadRectangles(d, "(1,2,3,40000),"), -1);
    EXPECT_EQ(d.rects.size(), 2u);
    EXPECT_EQ(LoadRectangles(d, ""), 0);
    EXPECT_TRUE(d.rects.empty());
    EXPECT_EQ(LoadLines(d, "(1,2,3,4,9),"), -1);
    // "11," sets the first two cells of row 0.
    EXPECT_EQ(LoadMotionMask(d, "11,"), 0);
    EXPECT_EQ(d.mask[0].count(), 2u);
    // Code 4 selects Lines. Code 3 is refused and leaves the mode unchanged.
    EXPECT_TRUE(SetDrawMode(d, 4));
    EXPECT_FALSE(SetDrawMode(d, 3));
    EXPECT_EQ(d.drawMode, DrawMode::Lines);
}

} // namespace
} // namespace platform::glimmerpen
