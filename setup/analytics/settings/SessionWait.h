#pragma once
// The settings page's protocol session and the wait until it is ready, free of widgets and of
// the clock: the page passes the monotonic milliseconds of its clock port. The page keys the
// statuses by its own session's id, so it works whatever id the protocol control gives it,
// and its wait start is its own (the overview page's polling shares none of it).
#include <cstdint>
#include <optional>

namespace setup::analytics {

inline constexpr int16_t kSessionReady = 9;
inline constexpr int64_t kSessionWaitLimitMs = 20'000; // then text 76
inline constexpr int kTextUnableToConnect = 76;

struct SessionWait {
    int32_t connectionId = -1; // the page's session; -1 none
    int16_t status = -1; // its last service status; 0 while awaited
    std::optional<int64_t> startedMs; // monotonic start of the running wait
};

enum class ModeClick {
    LoadMode, // the session is ready: reattach the video and reload the regions
    Reconnect, // close the page's session, if any, and open a new one
};
ModeClick OnModeClick(const SessionWait& w);

// The session that a mode click has just closed.
void SessionClosed(SessionWait& w);

// What Connect returned. A refused open ends any wait and is reported (text 76) at once.
enum class OpenOutcome { Waiting, Refused };
OpenOutcome SessionOpened(SessionWait& w, int32_t id, int64_t nowMs);

// A service status of the protocol control; statuses of other sessions are not the page's.
void StatusArrived(SessionWait& w, int32_t id, int16_t status);

// One tick of the page's 100 ms timer.
enum class WaitTick {
    Idle, // no wait runs: the timer can stop
    Waiting,
    Ready, // load the mode
    Failed, // text 76; the page stays open
};
WaitTick Tick(SessionWait& w, int64_t nowMs);

} // namespace setup::analytics
