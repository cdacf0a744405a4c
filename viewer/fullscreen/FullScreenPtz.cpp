/*
 * Turns a click on a pane into a PTZ direction and speed, working in twips at fifteen per pixel
 * and rounding each intermediate value to a whole number.
 */
#include "viewer/fullscreen/FullScreenPtz.h"

#include "common/util/JudgmentDirection.h"

#include <algorithm>
#include <cmath>

namespace viewer::fullscreen {

namespace {
// Whole numbers as the click handling takes them: halves to the even neighbour.
double whole(double v)
{
    return std::nearbyint(v);
}
} // namespace

bool PtzClickStep(int widthPx, int heightPx, double xTwips, double yTwips, PtzStep& step)
{
    const double w = whole(widthPx * 15.0);
    const double h = whole(heightPx * 15.0);
    if (w <= 0 || h <= 0)
        return false;
    const double cx = whole(w / 2);
    const double cy = whole(h / 2);
    const double dx = whole(xTwips - cx);
    const double dy = whole(cy - yTwips);
    const double d = std::sqrt(dx * dx + dy * dy);
    // A 100x100 px pane gives w = h = 1500 and cx = cy = 750; a click 375 twips from the centre
    // gives 375/750*10 = 5. Beyond half the height, the divisor is the half width, and the result
    // is capped at 10.
    const double speed = whole(whole(d) / (d > cy ? cx : cy) * 10);
    step.speed = static_cast<int16_t>(std::min(speed, 10.0));
    // dy was taken as cy - y, so it is positive above the centre.
    step.action = static_cast<int16_t>(
        Module_PublicFunction::JudgmentDirection(static_cast<int32_t>(dx), static_cast<int32_t>(dy)));
    return true;
}

} // namespace viewer::fullscreen
