/*
 * Makes the PTZ-mode decisions for panes without touching widgets. DecideIconClick picks what a
 * click on a pane's PTZ icon does, MarkOf picks the mark a pane shows, and MarkPicture maps a mark
 * to its icon picture.
 */
#include "viewer/ptz/PtzMode.h"

namespace viewer::ptz {

PtzIconAction DecideIconClick(int32_t channel, bool hasPtz, bool digital, int32_t target, bool mayPtz)
{
    if (channel < 0)
        return PtzIconAction::None;
    if (!hasPtz)
        return PtzIconAction::ToggleDigital;
    // The checks run in order, so a PTZ channel that is neither digital nor the target, clicked
    // without the PTZ right, falls through to DigitalOn.
    if (!digital && channel != target && mayPtz)
        return PtzIconAction::EnterPtz;
    if (!digital && channel == target)
        return PtzIconAction::LeavePtz;
    if (digital)
        return PtzIconAction::DigitalOff;
    return PtzIconAction::DigitalOn;
}

PaneMark MarkOf(int32_t channel, bool hasPtz, bool digital, int32_t target, bool displayInPtzMode)
{
    if (channel < 0)
        return PaneMark::NoChannel;
    if (hasPtz) {
        if (channel == target && !digital)
            return PaneMark::Target;
        if (channel != target && digital)
            return PaneMark::Digital;
        if (!digital)
            return PaneMark::Plain;
        // A digital channel that is also the target keeps its mark.
        return PaneMark::Unchanged;
    }
    if (digital)
        return PaneMark::Digital;
    return displayInPtzMode ? PaneMark::Unchanged : PaneMark::Plain;
}

int MarkPicture(PaneMark mark)
{
    switch (mark) {
    case PaneMark::NoChannel:
        return 10;
    case PaneMark::Target:
        return 12;
    case PaneMark::Digital:
        return 18;
    case PaneMark::Plain:
        return 11;
    default:
        return 0;
    }
}

} // namespace viewer::ptz
