#pragma once
// The event pop-ups: system mode's 16 hidden pop-ups, their unload at shutdown, and the
// pop-up of one event's channel, which event reception places and closes.
#include <cstdint>
#include <string>

namespace viewer::fullscreen {

// What a pop-up needs to show a channel's live video at its place.
struct PopupStart {
    int slot = 0; // 0-15
    int32_t channel = 0; // channel code
    int32_t left_twips = 0;
    int32_t top_twips = 0;
    std::string caption;
    std::string deviceType; // the recorder's device type; "KDT" is the plain-CGI recorder
    std::string address;
    int32_t httpPort = 0;
    int32_t videoPort = 0;
    std::string user;
    std::string password;
    int32_t cameraId = 0;
};

class Popups {
public:
    virtual ~Popups() = default;
    virtual void LoadHiddenPopups() { }
    virtual void UnloadPopups() { }
    // Shows the slot's pop-up with the channel's live video.
    virtual void StartPopupVideo(const PopupStart& /*start*/) { }
    // The slot's keep time has run out.
    virtual void ClosePopup(int /*slot*/) { }
};

} // namespace viewer::fullscreen
