#pragma once
// Opens the event monitor for the menu and the default start (one instance; opening it
// again brings it to the front) and closes it at shutdown. Each opening builds a fresh
// window from the start-up's context.
#include "viewer/events/EventMonitorWindow.h"
#include "viewer/events/Form_EventMonitor.h"

#include <functional>
#include <memory>

namespace viewer::events {

class EventMonitorHost final : public EventMonitorWindow {
public:
    explicit EventMonitorHost(std::function<EventMonitorContext()> context);
    ~EventMonitorHost() override;
    EventMonitorHost(const EventMonitorHost&) = delete;
    EventMonitorHost& operator=(const EventMonitorHost&) = delete;

    void OpenEventMonitor() override;
    void Unload();
    Form_EventMonitor* window() const { return window_.get(); }

private:
    std::function<EventMonitorContext()> context_;
    std::unique_ptr<Form_EventMonitor> window_;
    bool closing_ = false;
};

} // namespace viewer::events
