#include "viewer/fullscreen/PopupConnect.h"

namespace viewer::fullscreen {

bool ValidPopupSlot(int slot)
{
    return slot >= 0 && slot < kPopupCount;
}

int32_t PopupChannelType(std::string_view deviceType)
{
    return deviceType == "KDT" ? 0 : 5;
}

viewer::live::ConnectRequest PopupRequest(const PopupStart& start)
{
    viewer::live::ConnectRequest r;
    r.lChannelIndex = kPopupConnectionBase + start.slot;
    r.URL = start.address;
    r.lHTTPPort = start.httpPort;
    r.lVtcPort = start.videoPort;
    r.User = start.user;
    r.Password = start.password;
    r.lCameraID = start.cameraId;
    r.lChType = PopupChannelType(start.deviceType);
    r.lUserData = 0;
    return r;
}

} // namespace viewer::fullscreen
