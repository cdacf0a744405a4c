/*
 * Drives a Drumvane control's joystick. Bind writes the binding's type, direction and move
 * settings, resets the target and fisheye parameters before optionally setting them, and assigns
 * the channel last. Release gives the joystick up by setting the channel to -1.
 */
#include "viewer/ptz/DrumvanePtzJoystick.h"

#include "drumvane_nb/Drumvane.h"

namespace viewer::ptz {

void DrumvanePtzJoystick::Bind(const JoystickBinding& b)
{
    control_.put_JoyStickKDTType(b.kdtType);
    control_.put_JoystickMoveDirCap(b.moveDirCap);
    control_.put_JoystickMoveType(b.moveType);
    // The target is reset to 0 and set again only when a display mode is given, so a previous
    // binding's target does not carry over.
    control_.put_JoysticMobotixTarget(0);
    if (b.displayMode) {
        control_.SetMobotixDisplayMode(b.displayMode->first, b.displayMode->second);
        control_.put_JoysticMobotixTarget(b.mobotixTarget);
    }
    // Fisheye parameters are cleared on every bind, so a binding without a fisheye mode does not
    // keep the previous one's.
    control_.SetFishEyeParam("", 0, 0, 0, 0);
    if (!b.fisheyeMode.empty())
        control_.SetFishEyeParam(b.fisheyeMode, b.fisheyeLens, b.panCap, b.tiltCap, b.zoomCap);
    // The channel is written after all other settings.
    control_.put_lCh_JoystickCtrl(b.channel);
}

void DrumvanePtzJoystick::Release()
{
    control_.put_lCh_JoystickCtrl(-1);
}

} // namespace viewer::ptz
