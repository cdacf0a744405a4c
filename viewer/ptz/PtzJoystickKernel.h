#pragma once
// The kernel control's joystick members, set in the order the kernel takes them over: every
// setting first, the channel last.
#include <cstdint>
#include <optional>
#include <string>

namespace viewer::ptz {

struct JoystickBinding {
    int32_t kdtType = 0; // 1 for the XML families
    int32_t moveDirCap = 8; // 2, 4 or 8 directions
    int32_t moveType = 0; // 1 continuous
    int32_t mobotixTarget = 0; // 1 left lens, 2 right lens
    std::optional<std::pair<std::string, std::string>> displayMode; // picture size, view text
    std::string fisheyeMode;
    int32_t fisheyeLens = 0;
    int32_t panCap = 0, tiltCap = 0, zoomCap = 0;
    int32_t channel = -1;
};

class PtzJoystickKernel {
public:
    virtual ~PtzJoystickKernel() = default;
    virtual void Bind(const JoystickBinding& binding) = 0;
    virtual void Release() = 0; // lCh_JoystickCtrl = -1
};

} // namespace viewer::ptz
