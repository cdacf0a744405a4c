#pragma once
// The joystick PTZ driver: one per control. Its thread "PTZC_MainThread" opens the bound
// recorder's session, samples the stick every 100 ms once driving, turns deflections
// into moves and zooms through the PTZ-over-CGI client (at most five unanswered) and
// reports buttons and errors to the owner module.
#include "common/time/Clock.h"
#include "kernel/base/Thread.h"
#include "kernel/joystick/JoystickControl.h"
#include "kernel/joystick/PtzCgiClient.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

namespace kernel::joystick {

inline constexpr uint32_t kPollPeriodMs = 100;
inline constexpr int kMaxOutstandingMoves = 5;
inline constexpr uint32_t kErrorNoSession = 1;
inline constexpr uint32_t kErrorDevicesChanged = 16;

// Drive states.
inline constexpr int kDriveOff = 0;
inline constexpr int kDriveRequested = 1;
inline constexpr int kDriving = 2;

class PtzJoystickController {
public:
    // Registers the driver's module, makes its joystick control and starts its thread;
    // null when one of them fails (nothing is left behind).
    static std::unique_ptr<PtzJoystickController> PTZC_Initial(uint16_t ownerModule, PtzCgiClient& client,
        std::unique_ptr<JoystickSource> source, const common::time::Clock& clock);
    ~PtzJoystickController(); // PTZC_Release
    PtzJoystickController(const PtzJoystickController&) = delete;
    PtzJoystickController& operator=(const PtzJoystickController&) = delete;

    int PTZC_EnableJoystick(int32_t moveType);
    int PTZC_DisableJoystick();
    int PTZC_ReopenJoystick();
    int PTZC_SetTargetDevice(std::string_view host, uint16_t port, std::string_view user,
        std::string_view password, uint16_t channel);
    int PTZC_SetMobotixTarget(std::string_view lens, int32_t x, int32_t y);
    int PTZC_SetFishEyeParam(std::string_view mode, int16_t lens, uint32_t pan, uint32_t tilt, uint32_t zoom);
    void setDirectionMode(int mode);
    void setCommandForm(int16_t form);
    void setReports(uint16_t buttonCode, uint16_t errorCode, uint32_t channelTag);

    int driveState() const { return driveState_.load(); }
    int outstandingMoves() const;

private:
    // Requests of one target: its completions lower this target's count only.
    struct Outstanding {
        std::atomic<int> count { 0 };
    };
    PtzJoystickController(PtzCgiClient& client, const common::time::Clock& clock);
    void driveThread();
    void openTarget();
    void sample();
    void startDriving();
    // What one move or zoom request is sent with, read under the lock; counted as
    // outstanding when it is to be sent.
    struct Issue {
        bool send = false, continuous = false;
        int moving = 0;
        PtzSessionRef session;
        std::string lens, fisheye;
        int16_t fisheyeLens = -1;
        int32_t x = -1, y = -1;
    };
    Issue issue(int direction, bool stop);
    void issueMove(const JoystickMove& move);
    void issueZoom(const JoystickMove& move);
    void report(uint16_t code, const uint8_t (&payload)[8]);
    void reportError(uint32_t error);

    PtzCgiClient& client_;
    const common::time::Clock& clock_;
    std::unique_ptr<JoystickControl> joystick_;
    uint16_t ownerModule_ = 0;
    uint16_t ownModule_ = 0;
    std::atomic<int> driveState_ { kDriveOff };
    kernel::base::Thread thread_;

    // Settings the host thread writes and the drive thread reads.
    mutable std::mutex mutex_;
    std::string host_, user_, password_;
    uint16_t port_ = 0;
    uint16_t channel_ = 0;
    int directionMode_ = 8;
    uint32_t moveType_ = 0;
    int16_t commandForm_ = 0;
    std::string lensTarget_;
    int32_t clickX_ = -1, clickY_ = -1;
    std::string fisheyeMode_;
    bool fisheyePending_ = false;
    uint32_t panCap_ = 0, tiltCap_ = 0, zoomCap_ = 0;
    int16_t fisheyeLens_ = -1;
    uint16_t buttonCode_ = 0x0500, errorCode_ = 0x0501;
    uint32_t channelTag_ = 0;
    PtzSessionRef session_;
    std::shared_ptr<Outstanding> outstanding_ = std::make_shared<Outstanding>();
    bool connected_ = false;
    int64_t lastSample_ = 0;
};

} // namespace kernel::joystick
