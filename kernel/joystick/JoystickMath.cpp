/*
 * Turns raw axes into camera commands. The first two axes give a direction code and a speed of 0
 * to 10, and the third gives a zoom direction and speed. MoveTracker then decides, separately for
 * movement and zoom, whether a sample sends a push, a stop or nothing. PTZC_GetMobotixClickPoint
 * turns a direction code and step into a point in a picture.
 */
#include "kernel/joystick/JoystickMath.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace kernel::joystick {

namespace {

// Sector bounds in pi/8 steps of pi = 3.141592657, as the recorders' joysticks were tuned.
constexpr double kPi = 3.141592657;
constexpr double kEighth = kPi / 8;
constexpr int kOutOfRange = 2000;

// a runs from +x towards -y. x=100,y=0 gives 2, x=0,y=-100 gives 3, x=-100,y=0 gives 1, x=0,y=100
// gives 4, and x=100,y=-100 gives 6.
int direction8(double a)
{
    if (a >= -kEighth && a < kEighth)
        return 2;
    if (a >= kEighth && a < 3 * kEighth)
        return 6;
    if (a >= 3 * kEighth && a < 5 * kEighth)
        return 3;
    if (a >= 5 * kEighth && a < 7 * kEighth)
        return 5;
    if (a >= 7 * kEighth || a < -7 * kEighth)
        return 1;
    if (a >= -7 * kEighth && a < -5 * kEighth)
        return 7;
    if (a >= -5 * kEighth && a < -3 * kEighth)
        return 4;
    return 8;
}

// The same axis codes, with quarter sectors centred on the axes.
int direction4(double a)
{
    if (a >= -2 * kEighth && a < 2 * kEighth)
        return 2;
    if (a >= 2 * kEighth && a < 6 * kEighth)
        return 3;
    if (a >= 6 * kEighth || a < -6 * kEighth)
        return 1;
    return 4;
}

bool inRange(int v)
{
    return v >= -kOutOfRange && v <= kOutOfRange;
}

} // namespace

int jctl_Direction(int mode, int x, int y)
{
    if (x == 0 && y == 0)
        return -1;
    const double a = std::atan2(-static_cast<double>(y), static_cast<double>(x));
    switch (mode) {
    case 8:
        return direction8(a);
    case 4:
        return direction4(a);
    case 2:
        return a >= -4 * kEighth && a < 4 * kEighth ? 2 : 1;
    default:
        return -1;
    }
}

int jctl_Speed(int x, int y)
{
    // x=300,y=400 gives 5; x=1500,y=1500 gives 21, capped to 10; x=50,y=50 gives 0.
    if (!inRange(x) || !inRange(y))
        return 0;
    const auto length = static_cast<int>(std::sqrt(static_cast<double>(x) * x + static_cast<double>(y) * y));
    return std::min(length / 100, 10);
}

int jctl_ZoomDirection(int z)
{
    if (z == 0)
        return -1;
    return z > 0 ? 0 : 1;
}

int jctl_ZoomSpeed(int z)
{
    // z=-250 gives 2, and any |z| under 100 gives 0.
    if (!inRange(z))
        return 0;
    return std::min(std::abs(z / 100), 10);
}

MoveTracker::Send MoveTracker::step(Motion& m, int direction, int speed) const
{
    // Type 0 weighs every sample. Type 1 weighs only a sample whose direction or speed differs
    // from the recorded ones. Any other type sends nothing.
    if (moveType_ != 0 && (moveType_ != 1 || (direction == m.direction && speed == m.speed)))
        return Send::Nothing;
    // A push needs both, so a deflection under 100 counts as idle.
    if (direction != -1 && speed != 0) {
        m.direction = direction;
        m.speed = speed;
        m.stopped = false;
        return Send::Push;
    }
    // Only the first idle sample after motion sends a stop.
    const bool first = !m.stopped;
    m.stopped = true;
    if (!first)
        return Send::Nothing;
    // Forget the last speed, so that the same push after a stop starts the motion again.
    m.speed = 0;
    return Send::Stop;
}

void MoveTracker::track(const JoystickState& state, JoystickMove& out)
{
    const int d = jctl_Direction(directionMode_, state.axes[0], state.axes[1]);
    const int s = jctl_Speed(state.axes[0], state.axes[1]);
    const int zd = jctl_ZoomDirection(state.axes[2]);
    const int zs = jctl_ZoomSpeed(state.axes[2]);
    const Send move = step(move_, d, s);
    if (move == Send::Push) {
        out.moveDirection = d;
        out.moveSpeed = s;
    } else if (move == Send::Stop) {
        out.moveStop = 1;
    }
    const Send zoom = step(zoom_, zd, zs);
    if (zoom == Send::Push) {
        out.zoomDirection = zd;
        out.zoomSpeed = zs;
    } else if (zoom == Send::Stop) {
        // Unlike a move stop, a zoom stop also sets zoom direction and speed to -1.
        out.zoomStop = 1;
        out.zoomDirection = -1;
        out.zoomSpeed = -1;
    }
}

int PTZC_GetMobotixClickPoint(std::string_view view, std::string_view lens, std::string_view size,
    int direction, int step, int32_t& x, int32_t& y)
{
    // Entries have the x and y signs of jctl_Direction's eight-way codes; index 0 is the centre.
    static constexpr int kDx[9] = { 0, -1, 1, 0, 0, -1, 1, -1, 1 };
    static constexpr int kDy[9] = { 0, 0, 0, -1, 1, -1, -1, 1, 1 };
    int w = 0, h = 0;
    const char* end = size.data() + size.size();
    auto rw = std::from_chars(size.data(), end, w);
    if (rw.ec != std::errc() || rw.ptr == end || *rw.ptr != 'x')
        return -1;
    auto rh = std::from_chars(rw.ptr + 1, end, h);
    if (rh.ec != std::errc())
        return -1;
    // x and y are left untouched unless both checks pass.
    if (direction > 8 || direction < 0)
        return -2;
    // "1280x960", direction 2, step 3 gives x = 21*1*3 + 640 = 703 and y = 480.
    x = (w / 60) * kDx[direction] * step + w / 2;
    y = (h / 60) * kDy[direction] * step + h / 2;
    // A view starting with "both" and a lens starting with "right" put x one picture width
    // further.
    if (view.substr(0, 4) == "both" && lens.substr(0, 5) == "right")
        x += w;
    return 0;
}

} // namespace kernel::joystick
