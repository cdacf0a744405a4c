/*
 * Tracks the page's session wait as plain state. SessionOpened records the id, status 0 and a
 * start time. StatusArrived keeps statuses of that id only. Tick ends a running wait as Ready or
 * Failed by clearing the start, and SessionClosed resets all three fields.
 */
#include "setup/analytics/settings/SessionWait.h"

namespace setup::analytics {

ModeClick OnModeClick(const SessionWait& w)
{
    return w.connectionId >= 0 && w.status == kSessionReady ? ModeClick::LoadMode : ModeClick::Reconnect;
}

void SessionClosed(SessionWait& w)
{
    w.connectionId = -1;
    w.status = -1;
    w.startedMs.reset();
}

OpenOutcome SessionOpened(SessionWait& w, int32_t id, int64_t nowMs)
{
    if (id < 0) {
        SessionClosed(w);
        return OpenOutcome::Refused;
    }
    w.connectionId = id;
    w.status = 0;
    w.startedMs = nowMs;
    return OpenOutcome::Waiting;
}

void StatusArrived(SessionWait& w, int32_t id, int16_t status)
{
    if (id >= 0 && id == w.connectionId)
        w.status = status;
}

WaitTick Tick(SessionWait& w, int64_t nowMs)
{
    if (!w.startedMs)
        return WaitTick::Idle;
    // The limit is strict: 20000 ms after the start the page still waits, and 20001 ms fails.
    if (nowMs - *w.startedMs > kSessionWaitLimitMs)
        w.status = -1;
    if (w.status < 0) {
        w.startedMs.reset();
        return WaitTick::Failed;
    }
    if (w.status == kSessionReady) {
        w.startedMs.reset();
        return WaitTick::Ready;
    }
    return WaitTick::Waiting;
}

} // namespace setup::analytics
