/*
 * Keeps at most one event monitor window: opening builds it from a fresh context when none exists
 * and brings it to the front, and Unload closes and destroys it, with the closing flag telling the
 * window's close callback not to delete it a second time.
 */
#include "viewer/events/EventMonitorHost.h"

#include "common/log/Module_Log.h"

namespace viewer::events {

EventMonitorHost::EventMonitorHost(std::function<EventMonitorContext()> context)
    : context_(std::move(context))
{
}

EventMonitorHost::~EventMonitorHost()
{
    Unload();
}

void EventMonitorHost::OpenEventMonitor()
{
    try {
        if (!window_) {
            EventMonitorContext c = context_();
            auto closed = c.closed;
            // Runs the context's own callback first; a user close then hands the window to
            // deleteLater, while during Unload the flag skips this and reset destroys it.
            c.closed = [this, closed] {
                if (closed)
                    closed();
                // The close button closes the window from its own handler: it goes after.
                if (!closing_ && window_)
                    window_.release()->deleteLater();
            };
            window_ = std::make_unique<Form_EventMonitor>(std::move(c));
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
    } catch (const std::exception& e) {
        Module_Log::LogError("Form_EventMonitor - Form_Load", e.what());
    }
}

void EventMonitorHost::Unload()
{
    if (!window_)
        return;
    closing_ = true;
    window_->close();
    window_.reset();
    closing_ = false;
}

} // namespace viewer::events
