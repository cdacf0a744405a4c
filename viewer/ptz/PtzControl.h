#pragma once
// What a video grid asks of the PTZ control when panes change or a drag begins.
#include <cstdint>

namespace viewer::ptz {

class PtzControl {
public:
    virtual ~PtzControl() = default;
    virtual void PTZIConChange() { }
    virtual void ClosePTZ() { }
    // A click on the PTZ icon of a pane.
    virtual void PtzIconClick(int /*pane*/) { }
    virtual void StopContinuousPTZ(int32_t /*channel*/) { }
    // A left press on a PTZ channel's pane at (x, y) of a pane width x height (twips): the
    // pane becomes the target and its camera moves towards the point.
    virtual void PanePress(
        int /*pane*/, int32_t /*channel*/, double /*width*/, double /*height*/, double /*x*/, double /*y*/)
    {
    }
    // A wheel notch over any pane zooms the target channel.
    virtual void PaneWheel(int16_t /*amount*/) { }
};

} // namespace viewer::ptz
