#pragma once
// What the analytics overview needs from the program: message boxes, the recorders' CGI
// command control, the save routine, the status it shares with the save routine (a saved
// recorder makes the next visit poll again), and the analytics settings form.
#include "common/login/MessageBoxSink.h"
#include "setup/analytics/OverviewPoll.h"

#include <functional>
#include <memory>

class QWidget;

namespace platform::quillon {
class Quillon;
}

namespace setup::analytics {

// Recorder and channel of the settings form (both from 0); kAddSettings for its add page.
inline constexpr int kAddSettings = -1;

struct AnalyticsPorts {
    common::login::MessageBoxSink* messages = nullptr;
    std::function<platform::quillon::Quillon*()> control = [] { return nullptr; };
    std::function<void()> saveCheck = [] {};
    std::shared_ptr<AnalyticsStatus> status = std::make_shared<AnalyticsStatus>();
    // Opens the analytics settings form modally: its add page (recorder kAddSettings) or the
    // settings page of one channel; returns when it closed.
    std::function<void(QWidget* owner, int recorder, int channel)> openSettings = [](QWidget*, int, int) {};
};

} // namespace setup::analytics
