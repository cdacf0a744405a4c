#pragma once
// The viewer's one kernel control: loaded from libdrumvane_nb.so in the application
// folder, created through the library's class factory, its 10 ms timer driven by a QTimer
// on the user-interface thread, and its events handed to the control host. The live grids
// reach it through viewer::live::HostLiveKernel while it lives.
#include "viewer/device/KernelControl.h"

#include "drumvane_nb/Drumvane.h"

#include <QLibrary>
#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

class QTimer;

namespace viewer::device {
class Form_COM;
}
namespace viewer::live {
class LiveKernel;
}

namespace viewer::startup {

class KernelHost : public QObject, public viewer::device::KernelControl {
    Q_OBJECT
public:
    explicit KernelHost(viewer::device::Form_COM& host);
    ~KernelHost() override;

    // Loads the library from `library` and creates the control; false (and logged) when
    // either fails: the viewer then runs without live video.
    bool Load(const std::filesystem::path& library);
    drumvane_nb::_DDrumvane* control() const { return control_.get(); }
    QTimer& timer() { return *timer_; }

    // viewer::device::KernelControl
    void Shutdown() override;
    void IM_Release() override;

private:
    class Events;

    viewer::device::Form_COM& host_;
    QLibrary library_;
    std::unique_ptr<Events> events_;
    std::unique_ptr<drumvane_nb::IDrumvaneControl> control_;
    std::unique_ptr<viewer::live::LiveKernel> live_;
    QTimer* timer_ = nullptr;
};

} // namespace viewer::startup
