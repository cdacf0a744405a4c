#pragma once
// What the start-up is given: the message boxes, the ports of the features it calls, the
// program launcher, the monitors, the tray and how the program ends.
#include "viewer/service/ViewerPorts.h"

#include <filesystem>
#include <functional>
#include <memory>

namespace common::login {
class MessageBoxSink;
}
namespace common::system {
class MonitorProvider;
}
namespace common::tray {
class TrayIcon;
}
namespace viewer::service {
class ProgramLauncher;
}

namespace viewer::startup {

struct StartupContext {
    common::login::MessageBoxSink& messages;
    viewer::service::ViewerPorts ports;
    viewer::service::ProgramLauncher& launcher;
    const common::system::MonitorProvider& monitors;
    std::function<std::unique_ptr<common::tray::TrayIcon>()> makeTray;
    // The registry store's file; empty for the user's store.
    std::filesystem::path registryFile;
    // False in tests that tick the step machine themselves.
    bool runTimers = true;
};

} // namespace viewer::startup
