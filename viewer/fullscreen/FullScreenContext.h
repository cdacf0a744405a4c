#pragma once
// What a full-screen window reaches outside itself, plugged in at start-up.
#include <QString>

#include <cstdint>
#include <functional>

namespace common::time {
class Clock;
}
namespace viewer::live {
class LiveKernel;
}

namespace viewer::fullscreen {

struct FullScreenContext {
    std::function<viewer::live::LiveKernel*()> kernel;
    // May the logged-in user watch this channel code live?
    std::function<bool(int32_t code)> permitted;
    // The "FullScreen" word in the operator's language.
    std::function<QString()> titleWord;
    // One line of the system log.
    std::function<void(const QString&)> systemLog;
    // The main viewer's monitor (1..), 0 while it is not open.
    std::function<int()> mainMonitor;
    // Stops (true) or restarts (false) the main viewer's video.
    std::function<void(bool stop)> mainVideoStop;
    const common::time::Clock* clock = nullptr;
};

} // namespace viewer::fullscreen
