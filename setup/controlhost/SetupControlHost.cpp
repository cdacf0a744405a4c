/*
 * Implements the control host. The constructor wires the protocol controls' signals to release
 * finished requests and to record service status. An inner listener forwards the kernel's snapshot
 * event to the registered port. Unload runs the two shutdown steps once, and the destructor calls
 * it as well.
 */
#include "setup/controlhost/SetupControlHost.h"

#include "common/log/Module_Log.h"
#include "platform/quillon/Quillon.h"
#include "platform/scoutwell/Scoutwell.h"
#include "platform/zephyrix/Zephyrix.h"

#include <exception>
#include <limits>
#include <string>

namespace setup::controlhost {

bool ReleasesTransmit(int status)
{
    return status >= 0;
}

bool ReleasesGroupCommand(int result)
{
    return result >= 0;
}

void RunUnload(const UnloadSteps& steps)
{
    // The steps run in this order, each in its own try, so a throwing search close still lets the
    // kernel shut down; an empty step is skipped.
    for (const auto& step : { steps.closeSearch, steps.shutdownKernel }) {
        try {
            if (step)
                step();
        } catch (const std::exception& e) {
            Module_Log::LogError("Form_COM - Form_Unload", e.what());
        }
    }
}

bool StoreServiceStatus(std::vector<int16_t>& table, int connectionId, int status)
{
    if (connectionId < 0 || connectionId >= static_cast<int>(table.size())) {
        Module_Log::LogError("Form_COM - ZephyrixCtl_OnNotifyServiceStatus",
            "no connection " + std::to_string(connectionId) + " in the table");
        return false;
    }
    // A status outside int16_t, such as 40000, is rejected before the narrowing cast and leaves
    // the table unchanged.
    if (status < std::numeric_limits<int16_t>::min() || status > std::numeric_limits<int16_t>::max()) {
        Module_Log::LogError("Form_COM - ZephyrixCtl_OnNotifyServiceStatus", "status out of range");
        return false;
    }
    table[connectionId] = static_cast<int16_t>(status);
    return true;
}

class SetupControlHost::Events : public common::kernelhost::KernelListener {
public:
    explicit Events(SetupControlHost& host)
        : host_(host)
    {
    }
    void OnGetSnapshot(int32_t id, int32_t index, std::string_view path) override
    {
        // With no port set, the event is dropped.
        if (host_.snapshot_)
            host_.snapshot_(id, index, path);
    }

private:
    SetupControlHost& host_;
};

SetupControlHost::SetupControlHost()
    : events_(std::make_unique<Events>(*this))
    , quillon_(std::make_unique<platform::quillon::Quillon>())
    , scoutwell_(std::make_unique<platform::scoutwell::Scoutwell>())
    , zephyrix_(std::make_unique<platform::zephyrix::Zephyrix>())
    , kernel_(std::make_unique<common::kernelhost::KernelHost>(*events_, "Form_COM"))
{
    auto* q = quillon_.get();
    // The lambdas capture the raw control pointer; passing `this` as the context disconnects them
    // when the host is destroyed.
    connect(q, &platform::quillon::Quillon::TransmitCommandReceive, this, [q](int handle, int status) {
        if (ReleasesTransmit(status))
            q->ReleaseRequest(1, handle);
    });
    connect(q, &platform::quillon::Quillon::GroupCommandReceive, this, [q](int handle, int, int result) {
        if (ReleasesGroupCommand(result))
            q->ReleaseRequest(0, handle);
    });
    connect(zephyrix_.get(), &platform::zephyrix::Zephyrix::OnNotifyServiceStatus, this,
        [this](int id, int status) { StoreServiceStatus(serviceStatus_, id, status); });
    // The search results are read right after each search; the event itself carries nothing.
}

SetupControlHost::~SetupControlHost()
{
    Unload();
}

bool SetupControlHost::LoadKernel(const std::filesystem::path& library)
{
    return kernel_->Load(library);
}

common::kernelhost::KernelListener& SetupControlHost::kernelEvents()
{
    return *events_;
}

void SetupControlHost::Unload()
{
    if (unloaded_)
        return;
    // The flag is set before the steps run, so the destructor's call after an explicit Unload does
    // nothing.
    unloaded_ = true;
    RunUnload({ [this] { scoutwell_->Close(); }, [this] { kernel_->Shutdown(); } });
}

} // namespace setup::controlhost
