#pragma once
// The viewer's PTZ sender as the windows hold it: it lives only while the control host is
// loaded, so each call asks for it and, without one, sends nothing.
#include "viewer/ptz/PtzCommandPort.h"

#include <functional>

namespace viewer::startup {

class PtzCommandRelay final : public viewer::ptz::PtzCommandPort {
public:
    explicit PtzCommandRelay(std::function<viewer::ptz::PtzCommandPort*()> target)
        : target_(std::move(target))
    {
    }
    void GetPTZ_Act(
        int16_t index, int32_t channel, int16_t speed, const viewer::ptz::PtzWindowView& view) override
    {
        if (auto* t = target())
            t->GetPTZ_Act(index, channel, speed, view);
    }
    void StopContinuousPTZ(int32_t channel) override
    {
        if (auto* t = target())
            t->StopContinuousPTZ(channel);
    }
    void WheelZoom(
        int32_t channel, int amount, int16_t speed, const viewer::ptz::PtzWindowView& view) override
    {
        if (auto* t = target())
            t->WheelZoom(channel, amount, speed, view);
    }
    std::string SetJoystick(int32_t channel, const viewer::ptz::PtzWindowView& view) override
    {
        auto* t = target();
        return t ? t->SetJoystick(channel, view) : std::string();
    }
    void ReleaseJoystick() override
    {
        if (auto* t = target())
            t->ReleaseJoystick();
    }
    viewer::ptz::PresetCommandPort* Presets() override
    {
        auto* t = target();
        return t ? t->Presets() : nullptr;
    }

private:
    viewer::ptz::PtzCommandPort* target() const { return target_ ? target_() : nullptr; }

    std::function<viewer::ptz::PtzCommandPort*()> target_;
};

} // namespace viewer::startup
