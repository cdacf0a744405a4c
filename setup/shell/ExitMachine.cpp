/*
 * Runs the set-up program's close sequence one state per call, moving Idle → Ask → Freeze → Log →
 * Drain → Release → Hide → Unload → Done. Every effect goes through the ExitPorts passed to tick,
 * so the machine itself keeps only the state, the queue size taken at Freeze and the two flags
 * handed to unload. begin only arms the sequence; a caller must then call tick repeatedly, and
 * tick returns false only from Unload onward.
 */
#include "setup/shell/ExitMachine.h"

namespace setup::shell {

void ExitMachine::begin()
{
    // A second Exit while the sequence runs is ignored, so it never goes back to Ask.
    if (state_ == CloseState::Idle)
        state_ = CloseState::Ask;
}

bool ExitMachine::tick(ExitPorts& ports)
{
    switch (state_) {
    case CloseState::Idle:
        return true;
    case CloseState::Ask:
        // The timer is stopped while the questions are open so that another tick cannot run Ask
        // again; it restarts once the state has moved on to Freeze.
        ports.stopTimer();
        if (ports.hasUnsavedChanges() && ports.askSave()) {
            ports.save();
            if (ports.viewerRunning())
                ports.tellReopenViewer();
        }
        if (!ports.viewerRunning() && ports.askStartViewer())
            startViewer_ = true;
        state_ = CloseState::Freeze;
        ports.startTimer();
        return true;
    case CloseState::Freeze:
        // The count is taken once here so that Drain can show progress against the number first
        // queued.
        queueTotal_ = ports.queuedNotifications();
        ports.freeze(queueTotal_);
        state_ = CloseState::Log;
        return true;
    case CloseState::Log:
        ports.logClose();
        state_ = CloseState::Drain;
        return true;
    case CloseState::Drain:
        // After Cancel the queues are no longer served; the sequence only waits until nothing is
        // being sent.
        if (ports.cancelled()) {
            if (ports.sendingCount() == 0)
                state_ = CloseState::Release;
            return true;
        }
        ports.serveQueues();
        // Progress is shown only when something was queued at Freeze.
        if (queueTotal_ > 0)
            ports.showRemaining(queueTotal_, ports.queuedNotifications());
        if (ports.senderTimerStopped() && ports.sendingCount() == 0)
            state_ = CloseState::Release;
        return true;
    case CloseState::Release:
        ports.releaseDatabases();
        state_ = CloseState::Hide;
        return true;
    case CloseState::Hide:
        ports.hide();
        state_ = CloseState::Unload;
        return true;
    case CloseState::Unload:
        // Unload is the only state that returns false after doing work; Done returns false from
        // then on, so the caller's timer can stop.
        ports.stopTimer();
        state_ = CloseState::Done;
        ports.unload(configSaved_, startViewer_);
        return false;
    case CloseState::Done:
        return false;
    }
    return false;
}

} // namespace setup::shell
