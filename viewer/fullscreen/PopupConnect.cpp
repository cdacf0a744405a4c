/*
 * Checks a pop-up slot against kPopupCount and turns a pop-up's start data into the kernel's
 * connect request for its channel.
 */
#include "viewer/fullscreen/PopupConnect.h"

#include "viewer/live/PaneAssignment.h"

namespace viewer::fullscreen {

bool ValidPopupSlot(int slot)
{
    return slot >= 0 && slot < kPopupCount;
}

viewer::live::ConnectRequest PopupRequest(const PopupStart& start)
{
    viewer::live::ConnectRequest r;
    // Slot 3, for example, connects as 2177 + 3 = 2180.
    r.lChannelIndex = kPopupConnectionBase + start.slot;
    r.URL = start.address;
    r.lHTTPPort = start.httpPort;
    r.lVtcPort = start.videoPort;
    r.User = start.user;
    r.Password = start.password;
    r.lCameraID = start.cameraId;
    r.lChType = viewer::live::StreamTypeFor(start.deviceType);
    r.lUserData = 0;
    return r;
}

} // namespace viewer::fullscreen
