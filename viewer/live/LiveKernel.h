#pragma once
// What the live grid calls in the kernel control held by the control host: the live
// connection of a pane's display control and its release. The control host's adapter
// forwards these to the control's Connect and Disconnect; tests give a fake.
#include <cstdint>
#include <string>

namespace platform::tessaline {
class Tessaline;
}

namespace viewer::live {

struct ConnectRequest {
    int32_t lChannelIndex = -1; // the channel code that keys the stream
    std::string URL; // the recorder's address
    int32_t lHTTPPort = 0;
    int32_t lVtcPort = 0;
    std::string User;
    std::string Password;
    int32_t lCameraID = 0;
    int32_t lChType = 0; // 0 for device type "KDT", 5 otherwise
    int32_t lUserData = 0; // 0 for live video
};

class LiveKernel {
public:
    virtual ~LiveKernel() = default;
    // -1 unusable or failed, 0 no free connection, 1 bound, 2 started as a replacement.
    virtual int32_t Connect(const ConnectRequest& request, platform::tessaline::Tessaline& video) = 0;
    virtual void Disconnect(platform::tessaline::Tessaline& video) = 0;
    // Stream modules the kernel still has to remove; a sequence waits for 0.
    virtual int32_t GetRPMTry2RemoveCount() { return 0; }
    // The channel code the joystick steers (-1 none).
    virtual void SetJoystickChannel(int32_t /*channelCode*/) { }
};

} // namespace viewer::live
