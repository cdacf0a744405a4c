#pragma once
// The pad's decisions without widgets: where a press on a pane moves the camera and how
// fast, the speed bar of a channel and its steps.
#include <cstdint>
#include <optional>
#include <string>

namespace viewer::ptz {

struct PtzPress {
    int16_t action = 0; // PtzActionIndex
    int16_t speed = 0;
};

// A press at (x, y) on a pane of the given size (the same units): the direction from the
// centre and a speed growing to `maxSpeed` at the edge. None for a pane of no size.
std::optional<PtzPress> PanePress(double width, double height, double x, double y, double maxSpeed);

struct SpeedBar {
    double minimum = 1, maximum = 10, value = 3;
    bool enabled = true;
};

// The bar of a channel whose speed range is "a,b" (or empty): a..b at b / 2, kept inside
// the range; equal ends disable it at 1..10 and 1. `logged` tells why a range was not read.
SpeedBar SpeedBarFor(const std::string& range, std::string* logged = nullptr);
// The speed the pad and the wheel send: the value to the nearest whole number, halves to even.
int16_t SpeedOf(const SpeedBar& bar);
// Images 17 (one step up) and 18 (one step down): nothing at the ends or when disabled.
SpeedBar StepSpeed(SpeedBar bar, int16_t action);

} // namespace viewer::ptz
