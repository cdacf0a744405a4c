#pragma once
// The viewer's kernel control on its control host: the shared host of common/kernelhost,
// with the control's events handed to Form_COM's Drumvane_* handlers and the control
// published to the live grids (viewer::live::HostLiveKernel) while it lives.
#include "common/kernelhost/KernelHost.h"
#include "viewer/device/KernelControl.h"

#include <filesystem>
#include <memory>

class QTimer;

namespace viewer::device {
class Form_COM;
}
namespace viewer::live {
class LiveKernel;
}

namespace viewer::startup {

class KernelHost : public viewer::device::KernelControl {
public:
    explicit KernelHost(viewer::device::Form_COM& host);
    ~KernelHost() override;

    // Loads the library from `library` and creates the control; false (and logged) when
    // either fails: the viewer then runs without live video.
    bool Load(const std::filesystem::path& library);
    drumvane_nb::_DDrumvane* control() const { return kernel_.control(); }
    QTimer& timer() { return kernel_.timer(); }

    // viewer::device::KernelControl
    void Shutdown() override { kernel_.Shutdown(); }
    void IM_Release() override { kernel_.IM_Release(); }

private:
    class Events;

    std::unique_ptr<Events> events_;
    common::kernelhost::KernelHost kernel_;
    std::unique_ptr<viewer::live::LiveKernel> live_;
};

} // namespace viewer::startup
