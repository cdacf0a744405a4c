#pragma once
// The set-up program's control host: the one CGI command control, device-search control and
// protocol control every page uses, and the kernel control on the shared kernel host of
// common/kernelhost (its 10 ms timer runs while the control lives). It keeps no timers,
// sessions or queues of its own: it releases finished requests, records the protocol
// control's service status, hands the kernel's snapshot event to the page that asked, and at
// unload closes the search control and then shuts the kernel down.
#include "common/kernelhost/KernelHost.h"

#include <QObject>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>
#include <vector>

namespace platform::quillon {
class Quillon;
}
namespace platform::scoutwell {
class Scoutwell;
}
namespace platform::zephyrix {
class Zephyrix;
}

namespace setup::controlhost {

// The page that receives the kernel's snapshot event (the preset page).
using SnapshotPort = std::function<void(int32_t id, int32_t index, std::string_view fullFilePath)>;

// Which finished requests the host frees: a transmitted request with a status of 0 or more,
// a prepared command with a result of 0 or more (failed ones the control frees itself).
bool ReleasesTransmit(int status);
bool ReleasesGroupCommand(int result);

// The two steps of an unload, each allowed to fail without stopping the other.
struct UnloadSteps {
    std::function<void()> closeSearch;
    std::function<void()> shutdownKernel;
};
void RunUnload(const UnloadSteps& steps);

// Writes a service status into entry `connectionId` of the table; false (and logged) when
// the table has no such entry.
bool StoreServiceStatus(std::vector<int16_t>& table, int connectionId, int status);

class SetupControlHost : public QObject {
    Q_OBJECT
public:
    SetupControlHost();
    ~SetupControlHost() override;

    // Loads the kernel library; a missing or broken one is logged and the program carries on
    // without the kernel control.
    bool LoadKernel(const std::filesystem::path& library);

    platform::quillon::Quillon& quillon() { return *quillon_; }
    platform::scoutwell::Scoutwell& scoutwell() { return *scoutwell_; }
    platform::zephyrix::Zephyrix& zephyrix() { return *zephyrix_; }
    common::kernelhost::KernelHost& kernel() { return *kernel_; }
    // The kernel events as the host receives them (its listener).
    common::kernelhost::KernelListener& kernelEvents();

    void setSnapshotPort(SnapshotPort port) { snapshot_ = std::move(port); }
    // ProConnectionTable's service-status fields, sized by the page that opens sessions.
    std::vector<int16_t>& serviceStatus() { return serviceStatus_; }

    // Closes the search control, then shuts the kernel down; runs once.
    void Unload();

private:
    class Events;

    std::unique_ptr<Events> events_;
    std::unique_ptr<platform::quillon::Quillon> quillon_;
    std::unique_ptr<platform::scoutwell::Scoutwell> scoutwell_;
    std::unique_ptr<platform::zephyrix::Zephyrix> zephyrix_;
    std::unique_ptr<common::kernelhost::KernelHost> kernel_;
    SnapshotPort snapshot_;
    std::vector<int16_t> serviceStatus_;
    bool unloaded_ = false;
};

} // namespace setup::controlhost
