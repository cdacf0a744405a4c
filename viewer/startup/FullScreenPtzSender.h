#pragma once
// The full-screen windows' PTZ port over the viewer's one PTZ sender, so their clicks share
// its continuous flags and joystick with the main viewer's panel.
#include "viewer/fullscreen/FullScreenPtz.h"
#include "viewer/ptz/PtzCommandPort.h"

namespace viewer::startup {

class FullScreenPtzSender final : public viewer::fullscreen::FullScreenPtz {
public:
    // The wheel zooms at full speed.
    static constexpr int16_t kZoomSpeed = 10;

    explicit FullScreenPtzSender(viewer::ptz::PtzCommandPort& port)
        : port_(port)
    {
    }
    void Select(int32_t channel) override;
    void Move(int32_t channel, int16_t action, int16_t speed) override;
    void Zoom(int32_t channel, bool in) override;
    void Stop(int32_t channel) override;

private:
    viewer::ptz::PtzCommandPort& port_;
    // A full-screen pane shows no lens list or fisheye mode, and uses no view text.
    viewer::ptz::PtzWindowView view_ = [] {
        viewer::ptz::PtzWindowView v;
        v.skipViewQuery = true;
        return v;
    }();
};

} // namespace viewer::startup
