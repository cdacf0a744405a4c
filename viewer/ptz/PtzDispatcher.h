#pragma once
// The one place where a PTZ action of any window becomes a request to a recorder (the XML
// route for the XML families, command 6 for the others), where the kernel's joystick is
// bound to the channel steered last, and where a wheel notch gets its release.
#include "viewer/ptz/PresetPage.h"
#include "viewer/ptz/PtzCommandPort.h"
#include "viewer/ptz/PtzJoystickKernel.h"

#include <QObject>

#include <functional>
#include <optional>
#include <string>

class QTimer;

namespace platform::quillon {
class Quillon;
}

namespace viewer::ptz {

class PtzDispatcher final : public QObject, public PtzCommandPort {
    Q_OBJECT
public:
    // The stop of a wheel notch follows the last notch by this much.
    static constexpr int kWheelReleaseMs = 200;
    static constexpr int32_t kTextNotConnected = 77;

    PtzDispatcher(platform::quillon::Quillon& control, PtzJoystickKernel& joystick,
        std::function<void(int32_t textId)> showInformation, QObject* parent = nullptr);

    void GetPTZ_Act(int16_t index, int32_t channel, int16_t speed, const PtzWindowView& view) override;
    void StopContinuousPTZ(int32_t channel) override;
    void WheelZoom(int32_t channel, int amount, int16_t speed, const PtzWindowView& view) override;
    std::string SetJoystick(int32_t channel, const PtzWindowView& view) override;
    void ReleaseJoystick() override;
    PresetCommandPort* Presets() override { return &presets_; }

private:
    std::string viewQuery(int32_t server, int32_t channel);

    platform::quillon::Quillon& control_;
    PtzJoystickKernel& joystick_;
    std::function<void(int32_t)> showInformation_;
    QTimer* wheelRelease_ = nullptr;
    int32_t wheelChannel_ = -1;
    PresetPage presets_ { control_ };
};

// The directions the stick tells apart from a channel's pan-tilt range; 8 when the text is
// empty or no number (and the caller logs it).
std::optional<int32_t> PanTiltDirections(const std::string& range);

} // namespace viewer::ptz
