#pragma once
// The viewer's subsystems behind the start-up's and service form's hooks: the control host
// (CGI, protocol and search controls, keep-alive, protocol sessions) and the loaders of the
// analytics, event-handling and e-map tables. Members whose subsystem is not built yet keep
// the do-nothing defaults of SubsystemHooks.
#include "viewer/service/SubsystemHooks.h"

#include <functional>
#include <memory>

namespace viewer::device {
class Form_COM;
}
namespace viewer::service {
class Form_Service;
}

namespace viewer::startup {

class ControlHostRoutes;
class KernelHost;

class ViewerSubsystems : public viewer::service::SubsystemHooks {
public:
    ViewerSubsystems();
    ~ViewerSubsystems() override;
    ViewerSubsystems(const ViewerSubsystems&) = delete;
    ViewerSubsystems& operator=(const ViewerSubsystems&) = delete;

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
};

} // namespace viewer::startup
