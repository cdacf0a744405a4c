#pragma once
// A program's one kernel control: loaded from libdrumvane_nb.so, created through the
// library's class factory, its 10 ms timer driven by a QTimer on the user-interface
// thread, and its events handed to the host's listener. Both programs' control hosts
// hold one; what they do with the events is theirs.
#include "drumvane_nb/Drumvane.h"
#include "drumvane_nb/DrumvaneEvents.h"

#include <QLibrary>
#include <QObject>

#include <filesystem>
#include <memory>
#include <string>

class QTimer;

namespace common::kernelhost {

// The control's events; every one is fired on the host's thread from inside the timer tick.
using KernelListener = drumvane_nb::_DDrumvaneEvents;

class KernelHost : public QObject {
    Q_OBJECT
public:
    // `hostName` names the host in log records; `listener` must outlive the host.
    KernelHost(KernelListener& listener, std::string hostName);
    ~KernelHost() override;

    // Loads the library from `library`, creates the control and starts its timer; false (and
    // logged) when either fails: the program then runs without the kernel.
    bool Load(const std::filesystem::path& library);
    drumvane_nb::IDrumvaneControl* control() const { return control_.get(); }
    QTimer& timer() { return *timer_; }

    // Stops and frees all connections; frees the analytics engine (no-ops without a control).
    void Shutdown();
    void IM_Release();

private:
    KernelListener& listener_;
    std::string hostName_;
    QLibrary library_;
    std::unique_ptr<drumvane_nb::IDrumvaneControl> control_;
    QTimer* timer_ = nullptr;
};

} // namespace common::kernelhost
