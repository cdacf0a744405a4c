#pragma once
// The joystick device layer: finds a known joystick among the attached controllers,
// samples it on "JCTL_MainThread" (about every 40 ms), latches button presses, notices
// controllers that come or go (every 3 s) and hands the driver a ready-made move.
#include "common/time/Clock.h"
#include "kernel/base/Thread.h"
#include "kernel/joystick/JoystickSource.h"

#include <array>
#include <atomic>
#include <memory>
#include <mutex>
#include <string_view>
#include <vector>

namespace kernel::joystick {

// Product names of the joysticks the layer opens, in the order they are preferred.
inline constexpr std::array<std::string_view, 4> kKnownJoysticks = {
    "AXIS 295 VIDEO SURVEILLANCE JOYSTICK",
    "CH PRODUCTS IP DESKTOP CONTROLLER",
    "CH OEM 3 AXIS 2 BUTTON JOYSTICK",
    "USB Keyboard",
};

inline constexpr int64_t kSampleGapMs = 33;
inline constexpr int64_t kEnumerateGapMs = 3000;

class JoystickControl {
public:
    // Null when there is no source or its first list of controllers cannot be read.
    static std::unique_ptr<JoystickControl> JCTL_Create(
        std::unique_ptr<JoystickSource> source, const common::time::Clock& clock);
    ~JoystickControl();
    JoystickControl(const JoystickControl&) = delete;
    JoystickControl& operator=(const JoystickControl&) = delete;

    // Opens the first attached controller with a known name: 0, or -1.
    int JCTL_OpenDevice();
    // The move since the last call (button presses latched meanwhile).
    int JCTL_GetMove(JoystickMove& out);

    // The poll thread, started by the driver once it drives.
    bool startPolling(int directionMode, uint32_t moveType);
    void stopPolling();
    bool polling() const { return running_.load(); }

private:
    JoystickControl(std::unique_ptr<JoystickSource> source, const common::time::Clock& clock);
    void pollThread();
    bool refreshDevices(bool& changed); // under mutex_

    const common::time::Clock& clock_;
    std::mutex mutex_;
    std::unique_ptr<JoystickSource> source_;
    std::vector<JoystickDeviceInfo> devices_;
    bool deviceChanged_ = false;
    JoystickState state_;
    std::array<uint8_t, kButtons> latches_ {};
    MoveTracker tracker_;
    std::mutex pollMutex_; // start and stop of the poll thread
    std::atomic<bool> running_ { false };
    kernel::base::Thread thread_;
};

} // namespace kernel::joystick
