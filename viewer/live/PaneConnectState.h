#pragma once
// The main viewer's pane connection state (channel, connected flag, last Connect result)
// and the choice the 100 ms connect loop makes on each tick. One Connect per tick at most,
// in pane order; a pane whose Connect fails, or whose live right has gone, waits a growing
// number of ticks before its next turn, so it never holds up the panes behind it.
#include "viewer/live/PaneAssignment.h"

#include <array>
#include <cstdint>
#include <functional>

namespace viewer::live {

// Back-off of a failing pane, in connect-loop ticks: 1, 2, 4, ... up to the cap.
inline constexpr int32_t kFirstRetryTicks = 1;
inline constexpr int32_t kMaxRetryTicks = 64; // 6.4 s at 100 ms a tick

class PaneConnectState {
public:
    PaneConnectState() { reset(); }

    // Every pane empty, never attempted.
    void reset();

    int32_t MainPaneChannel(int pane) const { return channel_.at(static_cast<size_t>(pane)); }
    bool MainPaneConnected(int pane) const { return connected_.at(static_cast<size_t>(pane)); }
    int32_t MainPaneConnectResult(int pane) const { return result_.at(static_cast<size_t>(pane)); }
    bool waiting(int pane) const { return MainPaneChannel(pane) != kNoChannel && !MainPaneConnected(pane); }

    // An assignment: the pane waits for the loop (or is empty with kNoChannel); its back-off
    // starts afresh.
    void assign(int pane, int32_t channel);
    // The connected flag alone (the suspend and resume of the panes clear it).
    void setConnected(int pane, bool connected);

    // One tick: advances the tick count and returns the pane to attempt now, -1 for none.
    // Panes in back-off are passed over; a waiting pane without the live right is put into
    // back-off and passed over.
    int nextPaneToConnect(const std::function<bool(int32_t channel)>& mayWatch);
    // The result of the Connect made for `pane` on this tick: 1 connects it, anything else
    // doubles its back-off.
    void recordResult(int pane, int32_t result);

    int64_t tick() const { return tick_; }
    // The tick before which the pane is not attempted again.
    int64_t retryAt(int pane) const { return retryAt_.at(static_cast<size_t>(pane)); }

private:
    void backOff(int pane);

    std::array<int32_t, kPaneCount> channel_ {};
    std::array<bool, kPaneCount> connected_ {};
    std::array<int32_t, kPaneCount> result_ {};
    std::array<int64_t, kPaneCount> retryAt_ {};
    std::array<int32_t, kPaneCount> retryTicks_ {};
    int64_t tick_ = 0;
};

} // namespace viewer::live
