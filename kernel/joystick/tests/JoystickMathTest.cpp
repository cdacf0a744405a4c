// Stick geometry, the move a sample reports, and the dual-lens click point.
#include "kernel/joystick/JoystickMath.h"

#include <gtest/gtest.h>

namespace j = kernel::joystick;

namespace {

// One case: the sector mode, the stick's x and y, and the expected direction and speed.
struct DirectionCase {
    int mode, x, y, direction, speed;
};

TEST(JoystickMath, DirectionAndSpeedOfTheStick)
{
    // Negative y is up; directions run 1 left, 2 right, 3 up, 4 down, 5 to 8 up-left, up-right,
    // down-left, down-right, and -1 none. Speed is the radius in hundreds: 700,700 has radius
    // about 990, so 9.
    const DirectionCase cases[] = {
        { 8, 0, -1000, 3, 10 }, // forward is up
        { 2, 0, -1000, 2, 10 }, // a = pi/2 lies just below the two-sector bound
        { 8, 1000, 0, 2, 10 }, { 8, -1000, 0, 1, 10 }, { 8, 0, 1000, 4, 10 }, { 8, 700, -700, 6, 9 },
        { 8, -700, -700, 5, 9 }, { 8, -700, 700, 7, 9 }, { 8, 700, 700, 8, 9 },
        { 4, 700, -700, 2, 9 }, // pi/4 lies just below the four-sector bound
        { 4, 600, -800, 3, 10 }, { 4, 1000, 100, 2, 10 },
        { 8, 70, 70, 8, 0 }, // radius 98: inside the dead zone
        { 8, 1000, 1000, 8, 10 }, // 14 capped at 10
        { 8, 2500, 0, 2, 0 }, // beyond any range a device could report: no speed
        { 8, 0, 0, -1, 0 }, { 3, 1000, 0, -1, 10 }, // no such mode
    };
    // Speed is checked without the mode, as it depends on x and y alone.
    for (const auto& c : cases) {
        EXPECT_EQ(j::jctl_Direction(c.mode, c.x, c.y), c.direction) << c.mode << " " << c.x << "," << c.y;
        EXPECT_EQ(j::jctl_Speed(c.x, c.y), c.speed) << c.x << "," << c.y;
    }
}

// Negative zoom is direction 1, positive 0 and zero -1; speed is the deflection in hundreds capped
// at 10, so 99 gives 0, -1900 gives 10, and 2001 is beyond range and gives 0.
TEST(JoystickMath, ZoomAxis)
{
    EXPECT_EQ(j::jctl_ZoomDirection(-150), 1);
    EXPECT_EQ(j::jctl_ZoomSpeed(-150), 1);
    EXPECT_EQ(j::jctl_ZoomDirection(99), 0);
    EXPECT_EQ(j::jctl_ZoomSpeed(99), 0);
    EXPECT_EQ(j::jctl_ZoomDirection(0), -1);
    EXPECT_EQ(j::jctl_ZoomSpeed(1000), 10);
    EXPECT_EQ(j::jctl_ZoomSpeed(-1900), 10);
    EXPECT_EQ(j::jctl_ZoomSpeed(2001), 0);
}

// Only x, y and zoom, the first three axes, are set; the rest keep the state's defaults.
j::JoystickState stick(int x, int y, int z = 0)
{
    j::JoystickState s;
    s.axes[0] = x;
    s.axes[1] = y;
    s.axes[2] = z;
    return s;
}

// A fresh move per sample, so each check sees only what that one sample reported.
j::JoystickMove track(j::MoveTracker& t, const j::JoystickState& s)
{
    j::JoystickMove m;
    t.track(s, m);
    return m;
}

TEST(JoystickMath, StepModeReportsEverySampleAndNothingWhenReleased)
{
    j::MoveTracker t;
    t.setMoveType(0);
    for (int i = 0; i < 3; ++i) {
        const auto m = track(t, stick(1000, 0));
        EXPECT_EQ(m.moveDirection, 2);
        EXPECT_EQ(m.moveSpeed, 10);
    }
    // The first released sample still marks a stop, once; the second reports none.
    const auto released = track(t, stick(0, 0));
    EXPECT_EQ(released.moveDirection, -1);
    EXPECT_EQ(released.moveStop, 1); // the driver sends no stop in step mode
    EXPECT_EQ(track(t, stick(0, 0)).moveStop, 0);
}

TEST(JoystickMath, ContinuousModeReportsChangesAndOneStop)
{
    j::MoveTracker t;
    t.setMoveType(1);
    EXPECT_EQ(track(t, stick(0, -1000)).moveDirection, 3);
    EXPECT_EQ(track(t, stick(0, -1000)).moveDirection, -1); // held: nothing new
    const auto stop = track(t, stick(0, 0));
    EXPECT_EQ(stop.moveStop, 1);
    EXPECT_EQ(track(t, stick(0, 0)).moveStop, 0);
    EXPECT_EQ(track(t, stick(0, -1000)).moveDirection, 3); // the same push moves again
}

TEST(JoystickMath, ContinuousZoomStartsAgainAfterItsStop)
{
    j::MoveTracker t;
    t.setMoveType(1);
    const auto start = track(t, stick(0, 0, 500));
    EXPECT_EQ(start.zoomDirection, 0);
    EXPECT_EQ(start.zoomSpeed, 5);
    // The stop also clears direction and speed to -1, so the same push at 500 is a change again
    // and restarts the zoom.
    const auto stop = track(t, stick(0, 0, 0));
    EXPECT_EQ(stop.zoomStop, 1);
    EXPECT_EQ(stop.zoomDirection, -1);
    EXPECT_EQ(stop.zoomSpeed, -1);
    const auto again = track(t, stick(0, 0, 500));
    EXPECT_EQ(again.zoomDirection, 0);
    EXPECT_EQ(again.zoomSpeed, 5);
}

TEST(JoystickMath, OtherMoveTypesReportNoMoves)
{
    j::MoveTracker t;
    t.setMoveType(3);
    // Move type 3 is neither step nor continuous, so even full deflection yields no move or zoom.
    const auto m = track(t, stick(1000, 0, 1000));
    EXPECT_EQ(m.moveDirection, -1);
    EXPECT_EQ(m.zoomDirection, -1);
}

TEST(JoystickMath, DualLensClickPoint)
{
    int32_t x = 0, y = 0;
    EXPECT_EQ(j::PTZC_GetMobotixClickPoint("both", "right", "640x480", 2, 3, x, y), 0);
    EXPECT_EQ(x, 990);
    EXPECT_EQ(y, 240);
    // Empty lens and mode give the middle of a 1280x480 frame, half of each side.
    EXPECT_EQ(j::PTZC_GetMobotixClickPoint("", "", "1280x480", 0, 0, x, y), 0);
    EXPECT_EQ(x, 640);
    EXPECT_EQ(y, 240);
    // The value 9 in place of 2 is refused with -2, and a size without a height with -1.
    EXPECT_EQ(j::PTZC_GetMobotixClickPoint("both", "right", "640x480", 9, 3, x, y), -2);
    EXPECT_EQ(j::PTZC_GetMobotixClickPoint("both", "right", "640", 2, 3, x, y), -1);
}

} // namespace
