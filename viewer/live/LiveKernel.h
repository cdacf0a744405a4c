#pragma once
// What the live grid calls in the kernel control held by the control host: the live
// connection of a pane's display control, its release, audio, display source and snapshot
// series, and the count of streams still being removed. The control
// host's adapter forwards these to the control; tests give a fake.
#include <cstdint>
#include <string>
#include <string_view>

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
    // Audio of the pane's connection: playback (single-audio mode: one connection at a time)
    // and the microphone post to the camera.
    virtual int32_t SetAudioEnable(platform::tessaline::Tessaline& /*video*/, bool /*on*/) { return -1; }
    virtual int32_t SetAudioPostEnable(platform::tessaline::Tessaline& /*video*/, bool /*on*/) { return -1; }
    // The channel code whose audio plays, -1 none.
    virtual int32_t GetCurrentAudioChannel() { return -1; }
    // 0 the picture alone, 1 with the motion display.
    virtual void SetDisplaySourceType(platform::tessaline::Tessaline& /*video*/, int32_t /*type*/) { }
    virtual int32_t GetDisplaySourceType(platform::tessaline::Tessaline& /*video*/) { return 0; }
    // Stream modules still waiting to be removed; a sequence step waits for 0.
    virtual int32_t GetRPMTry2RemoveCount() { return 0; }
    // A series of `count` BMP pictures of the pane, one per `interval_100ms`, reported by
    // OnGetSnapshot with `id`; false when the kernel refuses the series.
    virtual bool SnapshotToFile(int32_t /*id*/, platform::tessaline::Tessaline& /*video*/,
        std::string_view /*folder*/, std::string_view /*name*/, int32_t /*fileType*/, int32_t /*count*/,
        int32_t /*interval_100ms*/)
    {
        return false;
    }
    // The channel code the joystick steers (-1 none).
    virtual void SetJoystickChannel(int32_t /*channelCode*/) { }
};

} // namespace viewer::live
