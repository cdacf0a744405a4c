/*
 * Does the pad's arithmetic without widgets. PanePress turns a press on a pane into a direction
 * and a speed, SpeedBarFor reads a channel's speed range into a bar, and SpeedOf and StepSpeed
 * read and move that bar. Every rounding goes through nearest, which sends halves to even.
 */
#include "viewer/ptz/PtzPad.h"

#include "common/devicecmd/PtzCommandMap.h"
#include "common/util/JudgmentDirection.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace viewer::ptz {

namespace {

double nearest(double v)
{
    return std::nearbyint(v); // the default rounding: halves to even
}

// The whole text must be a number: "2.5" reads, while "2.5x" or an empty text do not.
std::optional<double> number(const std::string& text)
{
    double v = 0;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || r.ec != std::errc() || r.ptr != text.data() + text.size())
        return std::nullopt;
    return v;
}

} // namespace

std::optional<PtzPress> PanePress(double width, double height, double x, double y, double maxSpeed)
{
    const double w = nearest(width), h = nearest(height);
    if (w == 0 || h == 0)
        return std::nullopt;
    const double cx = nearest(w / 2), cy = nearest(h / 2);
    // dy is flipped so that a press above the centre is positive.
    const double dx = nearest(x - cx), dy = nearest(cy - y);
    const double d = std::sqrt(dx * dx + dy * dy);
    // Past the vertical half, the distance is scaled by the horizontal half instead. On a 200 x
    // 100 pane, a press at (150, 20) gives dx 50, dy 30 and distance 58, so with maxSpeed 10 the
    // speed is round(5.8) = 6.
    double speed = d > cy ? nearest(maxSpeed * nearest(d) / cx) : nearest(maxSpeed * nearest(d) / cy);
    if (speed > maxSpeed)
        speed = nearest(maxSpeed);
    PtzPress press;
    press.speed = static_cast<int16_t>(speed);
    press.action = static_cast<int16_t>(
        Module_PublicFunction::JudgmentDirection(static_cast<int32_t>(dx), static_cast<int32_t>(dy)));
    return press;
}

SpeedBar SpeedBarFor(const std::string& range, std::string* logged)
{
    SpeedBar bar;
    if (range.empty()) {
        bar.value = 5;
        return bar;
    }
    const auto comma = range.find(',');
    // No comma, or the same text on both sides such as "5,5", disables the bar at 1..10 with value
    // 1.
    if (comma == std::string::npos || range.substr(0, comma) == range.substr(comma + 1)) {
        bar.enabled = false;
        bar.value = 1;
        return bar;
    }
    const auto a = number(range.substr(0, comma));
    const auto b = number(range.substr(comma + 1));
    if (!a || !b || *a > *b) {
        if (logged)
            *logged = "speed range \"" + range + "\" is not two rising numbers";
        bar.value = 5;
        return bar;
    }
    bar.minimum = *a;
    bar.maximum = *b;
    // Half the maximum, brought into the range: "6,8" starts at 6, not at 4.
    bar.value = std::clamp(*b / 2, *a, *b);
    return bar;
}

int16_t SpeedOf(const SpeedBar& bar)
{
    // A bar of 1..5 starts at 2.5, which sends 2 because halves go to even.
    return static_cast<int16_t>(nearest(bar.value));
}

SpeedBar StepSpeed(SpeedBar bar, int16_t action)
{
    if (!bar.enabled)
        return bar;
    // Steps one at a time and never past an end, so 9.5 of 10 steps up to 10.
    if (action == devicecmd::PtzSpeedUp && bar.value < bar.maximum)
        bar.value = std::min(bar.value + 1, bar.maximum);
    else if (action == devicecmd::PtzSpeedDown && bar.value > bar.minimum)
        bar.value = std::max(bar.value - 1, bar.minimum);
    return bar;
}

} // namespace viewer::ptz
