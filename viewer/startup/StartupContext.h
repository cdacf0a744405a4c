#pragma once
// What the start-up is given: the message boxes, the subsystems it calls through hooks,
// the program launcher, the monitors, the tray and how the program ends.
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
class SubsystemHooks;
} // namespace viewer::service

namespace viewer::startup {

struct StartupContext {
    common::login::MessageBoxSink& messages;
    viewer::service::SubsystemHooks& hooks;
    viewer::service::ProgramLauncher& launcher;
    const common::system::MonitorProvider& monitors;
    std::function<std::unique_ptr<common::tray::TrayIcon>()> makeTray;
    // The registry store's file; empty for the user's store.
    std::filesystem::path registryFile;
    // False in tests that tick the step machine themselves.
    bool runTimers = true;
};

} // namespace viewer::startup
