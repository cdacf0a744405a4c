#pragma once
// PTZ mode on a pane without widgets: what a click on a pane's PTZ icon does, and which
// marks each pane shows for the PTZ target and the channels' digital-PTZ flags.
#include <cstdint>

namespace viewer::ptz {

enum class PtzIconAction {
    None, // a pane without a channel: never the target
    ToggleDigital, // a channel without PTZ
    EnterPtz, // the pane's channel becomes the target (joystick bound)
    LeavePtz, // the target is left and the channel goes into digital PTZ (joystick -1)
    DigitalOff,
    DigitalOn, // no PTZ right: digital PTZ instead
};

PtzIconAction DecideIconClick(int32_t channel, bool hasPtz, bool digital, int32_t target, bool mayPtz);

enum class PaneMark {
    Unchanged,
    NoChannel, // picture 10, no frame
    Target, // picture 12, PTZ mode, blue frame, tag "1"
    Digital, // picture 18, tooltip 766, digital PTZ
    Plain, // picture 11
};

// The marks of one pane; `displayInPtzMode`: the pane's display control is in PTZ mode.
PaneMark MarkOf(int32_t channel, bool hasPtz, bool digital, int32_t target, bool displayInPtzMode);
// The icon picture of a mark (0 for Unchanged).
int MarkPicture(PaneMark mark);

} // namespace viewer::ptz
