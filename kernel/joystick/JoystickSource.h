#pragma once
// The game controllers attached to the PC and the one open among them. The SDL2 source is
// the real one; tests may give a source of their own.
#include "kernel/joystick/JoystickMath.h"

#include <memory>
#include <string>
#include <vector>

namespace kernel::joystick {

// One attached controller; equal only when it is the same attachment (a controller
// plugged in again is a new one).
struct JoystickDeviceInfo {
    std::string productName;
    int64_t instance = -1;
    std::string guid;
    bool operator==(const JoystickDeviceInfo&) const = default;
};

class JoystickSource {
public:
    virtual ~JoystickSource() = default;
    // The attached controllers, in the order the system lists them; false when the list
    // cannot be read.
    virtual bool devices(std::vector<JoystickDeviceInfo>& out) = 0;
    // Opens the controller (closing one open before); false when it is gone.
    virtual bool open(const JoystickDeviceInfo& device) = 0;
    virtual void close() = 0;
    // Axes scaled to -1000..1000 and the buttons; false without an open device or when it
    // stopped answering.
    virtual bool sample(JoystickState& state) = 0;
};

// Null when SDL's joystick subsystem cannot start.
std::unique_ptr<JoystickSource> makeSdlJoystickSource();

} // namespace kernel::joystick
