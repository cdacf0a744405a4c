#pragma once
// What a full-screen window reaches outside itself, plugged in at start-up.
#include <QString>

#include <cstdint>
#include <functional>

class QPoint;

namespace common::time {
class Clock;
}
namespace common::login {
class MessageBoxSink;
}
namespace viewer::live {
class LiveKernel;
}

namespace viewer::fullscreen {

class Form_FullScreen;
class FullScreenPtz;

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
    // May the logged-in user steer this channel's camera?
    std::function<bool(int32_t code)> ptzPermitted;
    // The PTZ sender; none sends nothing.
    FullScreenPtz* ptz = nullptr;
    // Message boxes owned by the window (refused sequences).
    common::login::MessageBoxSink* messages = nullptr;
    // Ticks the sequence entry of a mode in the pop-up menu (0 unticks all three).
    std::function<void(int16_t mode)> tickSequence;
    // A right click on a pane: the pop-up menu prepared for this window and pane.
    std::function<void(Form_FullScreen& window, int pane, const QPoint& at)> showMenu;
    // The sequence set-up dialog of a window on a page (0 channels, 1 recorders, 2 patterns).
    std::function<void(int slot, int page)> openSequenceSetup;
};

} // namespace viewer::fullscreen
