#pragma once
// The close sequence of the set-up program: one state per 500 ms tick. Ask about unsaved
// changes and about starting the viewer, freeze the windows with a progress dialog, log,
// wait until the notifications being sent are handed over, release the databases, hide,
// unload. The decisions live here; the window does what the ports say.
#include <cstdint>

namespace setup::shell {

// What the sequence asks of the program. Every member has a harmless default.
class ExitPorts {
public:
    virtual ~ExitPorts() = default;
    virtual void stopTimer() { } // while a question is open the ticks must not run the state again
    virtual void startTimer() { }
    virtual bool hasUnsavedChanges() { return false; } // ExitCheck
    virtual bool askSave() { return false; } // text 514
    virtual void save() { } // SaveCheck
    virtual bool viewerRunning() { return false; } // Running.txt
    virtual void tellReopenViewer() { } // text 772
    virtual bool askStartViewer() { return false; } // text 508
    virtual int queuedNotifications() { return 0; }
    virtual void freeze(int /*queued*/) { } // disable the windows, show the progress dialog
    virtual void logClose() { } // "Close Prelune"
    virtual bool cancelled() { return false; } // Cancel in the progress dialog
    virtual void serveQueues() { }
    virtual void showRemaining(int /*total*/, int /*remaining*/) { }
    virtual bool senderTimerStopped() { return true; }
    virtual int sendingCount() { return 0; }
    virtual void releaseDatabases() { }
    virtual void hide() { }
    // Unload: rotates the back-ups when settings were saved, starts the viewer when asked.
    virtual void unload(bool configSaved, bool startViewer) { (void)configSaved, (void)startViewer; }
};

enum class CloseState : int16_t {
    Idle = 0,
    Ask = 1,
    Freeze = 2,
    Log = 3,
    Drain = 5,
    Hide = 6,
    Release = 7,
    Unload = 8,
    Done = 9,
};

class ExitMachine {
public:
    void begin();
    // Runs the current state once; false once the sequence has ended.
    bool tick(ExitPorts& ports);
    CloseState state() const { return state_; }
    bool startViewer() const { return startViewer_; }
    // The save routine wrote at least one area while the program ran.
    void configSaved() { configSaved_ = true; }
    bool wasConfigSaved() const { return configSaved_; }

private:
    CloseState state_ = CloseState::Idle;
    int queueTotal_ = 0;
    bool startViewer_ = false;
    bool configSaved_ = false;
};

} // namespace setup::shell
