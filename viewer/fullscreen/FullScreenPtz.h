#pragma once
// What a full-screen window asks of the PTZ sender, and where a click on a pane steers to.
#include <cstdint>

namespace viewer::fullscreen {

// The sender behind a full-screen window's panes; wired to the viewer's PTZ sender at
// start-up. The defaults send nothing.
class FullScreenPtz {
public:
    virtual ~FullScreenPtz() = default;
    // A left click chose this channel for PTZ.
    virtual void Select(int32_t /*channel*/) { }
    // One move of the channel's camera: action 0-7 (up, down, left, right, up-left,
    // up-right, down-left, down-right), speed 0-10.
    virtual void Move(int32_t /*channel*/, int16_t /*action*/, int16_t /*speed*/) { }
    // The wheel: zoom in or out at full speed.
    virtual void Zoom(int32_t /*channel*/, bool /*in*/) { }
    // A button released over a pane: every continuous motion started is stopped.
    virtual void Stop(int32_t /*channel*/) { }
};

struct PtzStep {
    int16_t action = 0;
    int16_t speed = 0;
    bool operator==(const PtzStep&) const = default;
};

// The move of a click at (x, y) twips on a pane of width x height pixels: the direction
// from the centre, and a speed 0-10 that grows with the distance (scaled by the half
// height within it, by the half width beyond). Nothing for a pane without area.
bool PtzClickStep(int widthPx, int heightPx, double xTwips, double yTwips, PtzStep& step);

} // namespace viewer::fullscreen
