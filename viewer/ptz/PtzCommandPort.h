#pragma once
// The port through which a window steers a camera: one PTZ action to a channel's recorder,
// the stop of the continuous motions, a wheel notch (a press and its release), and the
// joystick bound to the channel last steered. The main viewer and the full-screen windows
// call it with what their own controls show (`PtzWindowView`); one `PtzDispatcher` serves
// them all, so they share the continuous flags.
#include "viewer/ptz/PresetCommandPort.h"

#include <cstdint>
#include <string>
#include <vector>

namespace viewer::ptz {

// One fisheye mode of a channel, as its mode list names it.
struct PtzFisheyeMode {
    std::string word;
    bool pan = false, tilt = false, zoom = false;
};

// What the calling window shows for the steered channel.
struct PtzWindowView {
    std::vector<std::string> lensEntries; // the lens list: "L"/"R" or lens numbers
    int lensSelected = -1;
    // The picture decoded in the PTZ pane (pane 0 in the single-pane view).
    int32_t pictureWidth = 0, pictureHeight = 0;
    // The channel's current fisheye mode and its parsed mode list.
    std::string fisheyeMode;
    std::vector<PtzFisheyeMode> fisheyeModes;
    // The caller has no use for a dual-lens camera's view text, so the recorder is not asked
    // for it (the question blocks the window for a round trip).
    bool skipViewQuery = false;
};

class PtzCommandPort {
public:
    virtual ~PtzCommandPort() = default;
    // Sends action `index` (PtzActionIndex) to the channel at `speed`, after binding the
    // joystick to it. -1 does nothing.
    virtual void GetPTZ_Act(int16_t index, int32_t channel, int16_t speed, const PtzWindowView& view) = 0;
    // Stops every raised continuous motion on the channel's recorder and clears the flags.
    virtual void StopContinuousPTZ(int32_t channel) = 0;
    // A wheel notch: zoom in (amount below 1) or out, and its stop shortly after the last
    // notch, as a press and a release would.
    virtual void WheelZoom(int32_t channel, int amount, int16_t speed, const PtzWindowView& view) = 0;
    // Binds the kernel's joystick to the channel; the channel's view text.
    virtual std::string SetJoystick(int32_t channel, const PtzWindowView& view) = 0;
    // Leaves the joystick unbound.
    virtual void ReleaseJoystick() = 0;
    // The preset page's requests to the same recorders; none: the page asks nothing.
    virtual PresetCommandPort* Presets() { return nullptr; }
};

} // namespace viewer::ptz
