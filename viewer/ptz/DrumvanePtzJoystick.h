#pragma once
// The joystick members set on the kernel control's automation interface.
#include "viewer/ptz/PtzJoystickKernel.h"

namespace drumvane_nb {
class _DDrumvane;
}

namespace viewer::ptz {

class DrumvanePtzJoystick final : public PtzJoystickKernel {
public:
    explicit DrumvanePtzJoystick(drumvane_nb::_DDrumvane& control)
        : control_(control)
    {
    }
    void Bind(const JoystickBinding& b) override;
    void Release() override;

private:
    drumvane_nb::_DDrumvane& control_;
};

} // namespace viewer::ptz
