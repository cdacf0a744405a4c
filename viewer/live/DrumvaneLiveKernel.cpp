/*
 * Implements the LiveGrid kernel interface by forwarding each call unchanged to the wrapped kernel
 * control. Display controls are passed to the control by address, and results come straight back
 * from it. No call here adds checks, state or retries of its own.
 */
#include "viewer/live/DrumvaneLiveKernel.h"

#include "drumvane_nb/Drumvane.h"
#include "platform/tessaline/Tessaline.h"

namespace viewer::live {

int32_t DrumvaneLiveKernel::Connect(const ConnectRequest& r, platform::tessaline::Tessaline& video)
{
    // The request fields must stay in the control's positional order: channel index, display
    // control, URL, HTTP port, VTC port, user, password, camera id, channel type and user data. A
    // swapped pair of same-typed fields would still compile.
    return control_.Connect(r.lChannelIndex, &video, r.URL, r.lHTTPPort, r.lVtcPort, r.User, r.Password,
        r.lCameraID, r.lChType, r.lUserData);
}

void DrumvaneLiveKernel::Disconnect(platform::tessaline::Tessaline& video)
{
    control_.Disconnect(&video);
}

int32_t DrumvaneLiveKernel::SetAudioEnable(platform::tessaline::Tessaline& video, bool on)
{
    return control_.SetAudioEnable(&video, on);
}

int32_t DrumvaneLiveKernel::SetAudioPostEnable(platform::tessaline::Tessaline& video, bool on)
{
    return control_.SetAudioPostEnable(&video, on);
}

int32_t DrumvaneLiveKernel::GetCurrentAudioChannel()
{
    return control_.GetCurrentAudioChannel();
}

void DrumvaneLiveKernel::SetDisplaySourceType(platform::tessaline::Tessaline& video, int32_t type)
{
    control_.SetDisplaySourceType(&video, type);
}

int32_t DrumvaneLiveKernel::GetDisplaySourceType(platform::tessaline::Tessaline& video)
{
    return control_.GetDisplaySourceType(&video);
}

int32_t DrumvaneLiveKernel::GetRPMTry2RemoveCount()
{
    return control_.GetRPMTry2RemoveCount();
}

bool DrumvaneLiveKernel::SnapshotToFile(int32_t id, platform::tessaline::Tessaline& video,
    std::string_view folder, std::string_view name, int32_t fileType, int32_t count, int32_t interval_100ms)
{
    return control_.SnapshotToFile(id, &video, folder, name, fileType, count, interval_100ms);
}

void DrumvaneLiveKernel::SetJoystickChannel(int32_t channelCode)
{
    // The joystick channel is set through the control's property setter rather than a method call,
    // so nothing is returned to check.
    control_.put_lCh_JoystickCtrl(channelCode);
}

} // namespace viewer::live
