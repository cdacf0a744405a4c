#pragma once
// The one place where the viewer's ports are plugged in: the control host (CGI, protocol
// and search controls, keep-alive, protocol sessions) and the loaders of the analytics,
// event-handling and e-map tables are built here; every port whose feature is not built yet
// stays empty and does nothing.
#include "viewer/device/ControlHostPort.h"
#include "viewer/emap/EMapWindow.h"
#include "viewer/events/EventReception.h"
#include "viewer/service/ViewerPorts.h"

#include <functional>
#include <memory>

namespace viewer::device {
class Form_COM;
}
namespace viewer::events {
class AlertSenderService;
}
namespace viewer::service {
class Form_Service;
}
namespace viewer::playback {
class PlaybackKernel;
class PlaybackWindowHost;
} // namespace viewer::playback

namespace viewer::startup {

class ControlHostRoutes;
class KernelHost;

class ViewerSubsystems : public viewer::device::ControlHostPort,
                         public viewer::events::EventReception,
                         public viewer::emap::EMapWindow {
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

    // Control host.
    void LoadControlHost() override;
    void SetMyZephyrix() override;
    void InitKeepAlive() override;
    void SetProToZephyrix() override;
    void UnloadControlHost() override;
    bool GetGID(int slot) override;
    void StartDeviceSearch() override;
    std::string DeviceAddress(int32_t d) override;

    // Tables.
    void LoadAnalyticsSettings() override;
    void LoadEventHandling() override;
    void LoadEMapGroups() override;
    void LoadEMapIcons() override;

private:
    std::function<viewer::service::Form_Service*()> service_;
    std::unique_ptr<ControlHostRoutes> routes_;
    std::unique_ptr<viewer::device::Form_COM> host_;
    std::unique_ptr<KernelHost> kernel_;
    std::unique_ptr<viewer::events::AlertSenderService> alerts_;
    std::unique_ptr<viewer::playback::PlaybackKernel> playbackKernel_;
    std::unique_ptr<viewer::playback::PlaybackWindowHost> playback_;
};

} // namespace viewer::startup
