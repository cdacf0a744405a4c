#include "viewer/live/DrumvaneLiveKernel.h"

#include "drumvane_nb/Drumvane.h"
#include "platform/tessaline/Tessaline.h"

namespace viewer::live {

int32_t DrumvaneLiveKernel::Connect(const ConnectRequest& r, platform::tessaline::Tessaline& video)
{
    return control_.Connect(r.lChannelIndex, &video, r.URL, r.lHTTPPort, r.lVtcPort, r.User, r.Password,
        r.lCameraID, r.lChType, r.lUserData);
}

void DrumvaneLiveKernel::Disconnect(platform::tessaline::Tessaline& video)
{
    control_.Disconnect(&video);
}

int32_t DrumvaneLiveKernel::GetRPMTry2RemoveCount()
{
    return control_.GetRPMTry2RemoveCount();
}

void DrumvaneLiveKernel::SetJoystickChannel(int32_t channelCode)
{
    control_.put_lCh_JoystickCtrl(channelCode);
}

} // namespace viewer::live
