/*
 * Owns at most one e-map window: Open creates it from the context factory on first use and only
 * shows it again afterwards, and Unload and the destructor destroy it. The wrapped close callback
 * clears the window-open flag and frees a window that closed itself.
 */
#include "viewer/emap/EMapMonitor.h"

#include "common/log/Module_Log.h"
#include "viewer/service/SessionGlobals.h"

#include <QTimer>

namespace viewer::emap {

EMapMonitor::EMapMonitor(std::function<EMapContext()> context)
    : context_(std::move(context))
{
}

EMapMonitor::~EMapMonitor()
{
    Unload();
}

void EMapMonitor::Open()
{
    try {
        if (!window_) {
            EMapContext c = context_();
            auto closed = c.closed;
            c.closed = [this, closed] {
                viewer::service::WindowOpenFlags()[viewer::service::kEMap] = false;
                if (closed)
                    closed();
                // The window asked to close itself: it goes once its handler returned.
                if (!closing_ && window_)
                    window_.release()->deleteLater();
            };
            window_ = std::make_unique<Form_EMap>(std::move(c));
            viewer::service::WindowOpenFlags()[viewer::service::kEMap] = true;
        }
        window_->show();
        window_->raise();
        window_->activateWindow();
    } catch (const std::exception& e) {
        Module_Log::LogError("Form_EMap - Form_Load", e.what());
    }
}

void EMapMonitor::Unload()
{
    if (!window_)
        return;
    // closing_ tells the close callback, which close() reaches through the window's unload, that
    // the reset below frees the window, so the callback must not release it as well.
    closing_ = true;
    window_->close();
    window_.reset();
    closing_ = false;
}

} // namespace viewer::emap
