#pragma once
// What a video grid asks of the PTZ control when panes change or a drag begins.
#include <cstdint>

namespace viewer::ptz {

class PtzControl {
public:
    virtual ~PtzControl() = default;
    virtual void PTZIConChange() { }
    virtual void ClosePTZ() { }
    virtual void StopContinuousPTZ(int32_t /*channel*/) { }
};

} // namespace viewer::ptz
