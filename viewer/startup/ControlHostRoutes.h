#pragma once
// Where the control host forwards recorder events and finished tagged CGI requests: events
// and trigger replies to event reception, the overview's status replies to the open overview
// window, device-search results to the service form, AVI and snapshot results to the
// playback window. The other events have no receiver in the viewer yet and are dropped.
#include "viewer/device/ServiceForm.h"

#include <functional>
#include <optional>
#include <string_view>

namespace viewer::events {
class EventService;
}
namespace viewer::service {
class Form_Service;
}
namespace viewer::playback {
class PlaybackWindow;
}

namespace viewer::startup {

// The server and channel of a tag "name,server-channel" whose name is `name`.
struct TagTarget {
    int16_t server = 0;
    int16_t channel = 0;
};
std::optional<TagTarget> ParseReplyTag(std::string_view tag, std::string_view name);

class ControlHostRoutes final : public viewer::device::ServiceForm {
public:
    // The service form once it is loaded; null before and after.
    // The service form once it is loaded (null before and after), and event reception.
    explicit ControlHostRoutes(std::function<viewer::service::Form_Service*()> service = {},
        viewer::events::EventService* events = nullptr);

    void Drumvane_OnIMDetectStart(int32_t channel, int32_t mode, int64_t timeUtc, int32_t trigger) override;
    void Drumvane_OnGetEventPictureResult(int32_t, const std::string&, int32_t, int32_t) override { }
    void Drumvane_OnGetSnapshot(int32_t id, int32_t index, const std::string& fullFilePath) override;
    void Drumvane_OnConvertToAVIResult(int32_t id, int32_t result) override;
    void Drumvane_OnRemoteHostEvent(int32_t connection, int32_t time, int32_t event, int32_t action,
        int32_t actionChannel, int32_t actionTrigger, int32_t channel, int32_t trigger) override;
    void Live_Zephyrix_OnNotifyEvent(int32_t connection, const std::string& text) override;
    viewer::device::CurrentEventRec XMLParser_NotifyEvent(int32_t, const std::string&) override;
    void ScoutwellCtrl1_ReceiveDevice(int32_t deviceCount) override;
    void GetTransmitReturn(const std::string& tag, std::string& reply) override;
    void SetProEventSnapshotState(int16_t) override { }
    // The playback window's AVI and snapshot results.
    void setPlayback(viewer::playback::PlaybackWindow* playback) { playback_ = playback; }

private:
    std::function<viewer::service::Form_Service*()> service_;
    viewer::events::EventService* events_ = nullptr;
    viewer::playback::PlaybackWindow* playback_ = nullptr;
};

} // namespace viewer::startup
