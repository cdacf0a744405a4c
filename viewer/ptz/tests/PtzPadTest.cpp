// Presses on a pane, the speed bar of a channel and its steps.
#include "viewer/ptz/PtzPad.h"

#include <gtest/gtest.h>

namespace p = viewer::ptz;

namespace {

struct PressCase {
    double x, y;
    int16_t action, speed;
};

TEST(PtzPad, PressesAtThePanesEdgesAndCentre)
{
    // A 200 x 100 pane at speed 10: the centre is (100, 50).
    const PressCase cases[] = {
        { 100, 50, 0, 0 }, // the centre: up at speed 0
        { 200, 50, 3, 10 }, // right edge
        { 0, 50, 2, 10 }, // left edge
        { 100, 0, 0, 10 }, // top edge
        { 100, 100, 1, 10 }, // bottom edge
        { 110, 49, 3, 2 }, // 10 right, 1 up: right
        { 110, 40, 5, 3 }, // 10 right, 10 up: upper right
        { 102, 49, 0, 0 }, // on a sector boundary (dx 2, dy 1): up
        { 40, 100, 6, 8 }, // lower left
        { 0, 0, 0, 10 }, // a corner on a sector boundary: up, capped at the maximum
    };
    for (const auto& c : cases) {
        const auto press = p::PanePress(200, 100, c.x, c.y, 10);
        ASSERT_TRUE(press);
        EXPECT_EQ(press->action, c.action) << c.x << "," << c.y;
        EXPECT_EQ(press->speed, c.speed) << c.x << "," << c.y;
    }
    EXPECT_FALSE(p::PanePress(0, 100, 10, 10, 10));
    EXPECT_FALSE(p::PanePress(200, 0.4, 10, 10, 10));
}

TEST(PtzPad, SpeedBarOfAChannel)
{
    struct Case {
        std::string range;
        double minimum, maximum, value;
        bool enabled;
        int16_t speed;
    };
    const Case cases[] = {
        { "", 1, 10, 5, true, 5 },
        { "1,8", 1, 8, 4, true, 4 },
        { "3,3", 1, 10, 1, false, 1 },
        { "1,9", 1, 9, 4.5, true, 4 }, // halves to even
        { "6,8", 6, 8, 6, true, 6 }, // half the maximum lies below the range: kept inside
        { "5", 1, 10, 1, false, 1 },
    };
    for (const auto& c : cases) {
        const auto bar = p::SpeedBarFor(c.range);
        EXPECT_EQ(bar.minimum, c.minimum) << c.range;
        EXPECT_EQ(bar.maximum, c.maximum) << c.range;
        EXPECT_EQ(bar.value, c.value) << c.range;
        EXPECT_EQ(bar.enabled, c.enabled) << c.range;
        EXPECT_EQ(p::SpeedOf(bar), c.speed) << c.range;
    }
    std::string why;
    const auto bad = p::SpeedBarFor("x,9", &why);
    EXPECT_EQ(bad.maximum, 10);
    EXPECT_FALSE(why.empty());
}

TEST(PtzPad, SpeedStepsStopAtTheEnds)
{
    auto bar = p::SpeedBarFor("1,8");
    bar.value = 8;
    EXPECT_EQ(p::StepSpeed(bar, 17).value, 8);
    EXPECT_EQ(p::StepSpeed(bar, 18).value, 7);
    bar.value = 1;
    EXPECT_EQ(p::StepSpeed(bar, 18).value, 1);
    auto off = p::SpeedBarFor("3,3");
    EXPECT_EQ(p::StepSpeed(off, 17).value, 1);
}

} // namespace
