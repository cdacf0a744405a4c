#pragma once
// The one place where the viewer's ports are plugged in: the control host (CGI, protocol
// and search controls, keep-alive, protocol sessions) and the loaders of the analytics,
// event-handling and e-map tables are built here; every port whose feature is not built yet
// stays empty and does nothing.
#include "viewer/device/ControlHostPort.h"
#include "viewer/emap/EMapWindow.h"
#include "viewer/events/EventMonitorWindow.h"
#include "viewer/events/EventReception.h"
#include "viewer/events/EventService.h"
#include "viewer/service/ViewerPorts.h"

#include <functional>
#include <memory>

namespace viewer::device {
class Form_COM;
}
namespace viewer::events {
class EventMonitorHost;
}
namespace viewer::emap {
class EMapMonitor;
}
namespace viewer::events {
class AlertSenderService;
}
namespace viewer::service {
class Form_Service;
}
namespace viewer::fullscreen {
class FullScreenHost;
class PopupWindows;
} // namespace viewer::fullscreen
namespace viewer::ptz {
class PtzDispatcher;
class PtzJoystickKernel;
} // namespace viewer::ptz
namespace viewer::playback {
class PlaybackKernel;
class PlaybackWindowHost;
} // namespace viewer::playback

namespace viewer::startup {

class ControlHostRoutes;
class FullScreenPtzSender;
class PtzCommandRelay;
class KernelAnalytics;
class KernelHost;
class PaneDevicesOverHost;

class ViewerSubsystems : public viewer::device::ControlHostPort,
                         public viewer::events::EventReception,
                         public viewer::emap::EMapWindow,
                         public viewer::events::EventMonitorWindow {
public:
    ViewerSubsystems();
    ~ViewerSubsystems() override;
    ViewerSubsystems(const ViewerSubsystems&) = delete;
    ViewerSubsystems& operator=(const ViewerSubsystems&) = delete;

    // Every port of the viewer, as the start-up hands them on.
    viewer::service::ViewerPorts ports();

    // The service form (null until the start-up has loaded it), which receives the control
    // host's device-search results.
    void setServiceForm(std::function<viewer::service::Form_Service*()> service);
    // The loaded control host; null before LoadControlHost and after UnloadControlHost.
    viewer::device::Form_COM* controlHost() const { return host_.get(); }
    // The kernel control on the control host; null when it could not be loaded.
    KernelHost* kernel() const { return kernel_.get(); }
    // The service form's event side: intake, alarms, triggers, manual-recording keep-alive.
    viewer::events::EventService& events() { return *events_; }
    // The clock of event reception (the system's unless set before the first event).
    void setClock(const common::time::Clock* clock);
    // Another alert sender or other pop-ups in place of the viewer's own (tests).
    void setAlertSender(viewer::events::AlertSender* alerts) { alerts_ = alerts; }
    viewer::events::AlertSender* alerts() const;
    void setPopups(viewer::fullscreen::Popups* popups) { popups_ = popups; }

    // Control host.
    void LoadControlHost() override;
    void SetMyZephyrix() override;
    void InitKeepAlive() override;
    void SetProToZephyrix() override;
    void UnloadControlHost() override;
    bool GetGID(int slot) override;
    void SetUpRecorderServices() override;
    bool QueryRecorderTimeZone(int slot, int32_t& zoneNumber, int16_t& summer) override;
    void StartDeviceSearch() override;
    viewer::device::Form_COM* LoadedHost() override { return host_.get(); }
    std::string DeviceAddress(int32_t d) override;

    // Tables, and the rest of event reception (handed on to the event service).
    void LoadAnalyticsSettings() override;
    void LoadEventHandling() override;
    void SendMotionTriggers() override { events_->SendMotionTriggers(); }
    void ManualRecordKeepAlive() override { events_->ManualRecordKeepAlive(); }
    void SetManualRecordList(int server, const std::string& channels) override
    {
        events_->SetManualRecordList(server, channels);
    }
    void EventTimerTick() override { events_->EventTimerTick(); }
    void LoadEMapGroups() override;
    void LoadEMapIcons() override;
    void OpenEMap() override;
    void OpenEventMonitor() override;

private:
    std::function<viewer::service::Form_Service*()> service_;
    viewer::events::AlertSender* alerts_ = nullptr;
    viewer::fullscreen::Popups* popups_ = nullptr;
    std::unique_ptr<viewer::events::EventService> events_;
    std::unique_ptr<KernelAnalytics> analytics_;
    std::unique_ptr<ControlHostRoutes> routes_;
    std::unique_ptr<viewer::device::Form_COM> host_;
    std::unique_ptr<KernelHost> kernel_;
    std::unique_ptr<viewer::events::AlertSenderService> alertService_;
    std::unique_ptr<viewer::playback::PlaybackKernel> playbackKernel_;
    std::unique_ptr<viewer::playback::PlaybackWindowHost> playback_;
    std::unique_ptr<PaneDevicesOverHost> paneDevices_;
    std::unique_ptr<viewer::emap::EMapMonitor> emap_;
    std::unique_ptr<viewer::events::EventMonitorHost> eventMonitor_;
    std::unique_ptr<viewer::fullscreen::PopupWindows> popupWindows_;
    // The one PTZ sender of every window, made with the control host; the full-screen
    // windows reach it through their port.
    std::unique_ptr<viewer::ptz::PtzJoystickKernel> ptzJoystick_;
    std::unique_ptr<viewer::ptz::PtzDispatcher> ptz_;
    std::unique_ptr<PtzCommandRelay> ptzRelay_;
    std::unique_ptr<FullScreenPtzSender> fullScreenPtz_;
    std::unique_ptr<viewer::fullscreen::FullScreenHost> fullScreen_;
};

} // namespace viewer::startup
