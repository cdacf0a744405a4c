#pragma once
// What a sample of the stick means: direction and speed of the stick and of the zoom
// axis, the move a sample reports (every sample, or only changes), and the click point
// of a dual-lens camera. Pure functions and one small tracker, no device.
#include <array>
#include <cstdint>
#include <string_view>

namespace kernel::joystick {

inline constexpr int kAxisLimit = 1000; // axes are scaled to -1000..1000
inline constexpr int kButtons = 128;
inline constexpr int kReportedButtons = 120; // 120-127 are never reported

// One sample: X, Y, Z, Rx, Ry, Rz, then the buttons (1 down). Y below 0 is forward.
struct JoystickState {
    std::array<int32_t, 6> axes {};
    std::array<uint8_t, kButtons> buttons {};
};

// What the driver gets for one sample.
struct JoystickMove {
    std::array<uint8_t, kButtons> buttonPressed {};
    int32_t moveSpeed = 0; // 1-10 with a move
    int32_t moveDirection = -1; // 1-8 with a move
    int32_t zoomSpeed = 0; // 1-10 with a zoom, -1 with a zoom stop
    int32_t zoomDirection = -1; // 0 in, 1 out with a zoom
    int32_t moveStop = 0;
    int32_t zoomStop = 0;
    int32_t deviceChanged = 0;
};

// Direction code (1 left ... 8 down-right) in 2, 4 or 8 sectors; -1 at the centre or for
// another mode.
int jctl_Direction(int mode, int x, int y);
// 0-10 from the deflection; 0 inside a tenth of the range or beyond -2000..2000.
int jctl_Speed(int x, int y);
// -1 centred, 0 in (z > 0), 1 out.
int jctl_ZoomDirection(int z);
// 0-10.
int jctl_ZoomSpeed(int z);

// Move type 0 reports every deflected sample, 1 only changes and one stop on return to
// the centre, any other none.
class MoveTracker {
public:
    void setMoveType(uint32_t type) { moveType_ = type; }
    void setDirectionMode(int mode) { directionMode_ = mode; }
    // Fills the move and zoom fields of `out` from a sample.
    void track(const JoystickState& state, JoystickMove& out);

private:
    // What one motion (the move or the zoom) last sent.
    struct Motion {
        int direction = -1, speed = -1;
        bool stopped = true;
    };
    enum class Send { Nothing, Push, Stop };
    Send step(Motion& m, int direction, int speed) const;

    uint32_t moveType_ = 0;
    int directionMode_ = 8;
    Motion move_, zoom_;
};

// Click point of a dual-lens camera for a direction 0-8 and a step: 0, -1 when the size
// text is not "<w>x<h>", -2 for a direction above 8.
int PTZC_GetMobotixClickPoint(std::string_view view, std::string_view lens, std::string_view size,
    int direction, int step, int32_t& x, int32_t& y);

} // namespace kernel::joystick
