#pragma once
// The event monitor window, as the menus and the start-up open it.
namespace viewer::events {

class EventMonitorWindow {
public:
    virtual ~EventMonitorWindow() = default;
    virtual void OpenEventMonitor() { }
};

} // namespace viewer::events
