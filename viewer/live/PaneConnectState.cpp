/*
 * Keeps per-pane connect state in parallel arrays indexed by pane, plus one tick counter that
 * nextPaneToConnect advances on each call. retryAt_ holds absolute ticks, which backOff computes
 * from tick_, so each delay runs from the tick on which it was set.
 */
#include "viewer/live/PaneConnectState.h"

#include <algorithm>

namespace viewer::live {

void PaneConnectState::reset()
{
    // A result of -1 marks a pane that was never attempted.
    channel_.fill(kNoChannel);
    connected_.fill(false);
    result_.fill(-1);
    retryAt_.fill(0);
    retryTicks_.fill(0);
}

void PaneConnectState::assign(int pane, int32_t channel)
{
    const auto i = static_cast<size_t>(pane);
    // at() throws for a pane outside 0..63 before the other arrays are indexed without checks.
    channel_.at(i) = channel;
    connected_[i] = false;
    retryAt_[i] = 0;
    retryTicks_[i] = 0;
}

void PaneConnectState::setConnected(int pane, bool connected)
{
    const auto i = static_cast<size_t>(pane);
    connected_.at(i) = connected;
    if (!connected) {
        retryAt_[i] = 0;
        retryTicks_[i] = 0;
    }
}

int PaneConnectState::nextPaneToConnect(const std::function<bool(int32_t)>& mayWatch)
{
    // The tick advances first, so a pane whose retryAt_ equals the new tick is already eligible.
    ++tick_;
    for (int p = 0; p < kPaneCount; ++p) {
        if (!waiting(p) || retryAt_[static_cast<size_t>(p)] > tick_)
            continue;
        if (!mayWatch(channel_[static_cast<size_t>(p)])) {
            backOff(p);
            continue;
        }
        return p;
    }
    return -1;
}

void PaneConnectState::recordResult(int pane, int32_t result)
{
    const auto i = static_cast<size_t>(pane);
    result_.at(i) = result;
    if (result == 1) {
        connected_[i] = true;
        retryAt_[i] = 0;
        retryTicks_[i] = 0;
    } else {
        backOff(pane);
    }
}

void PaneConnectState::backOff(int pane)
{
    const auto i = static_cast<size_t>(pane);
    // Successive failures give waits of 1, 2, 4, 8, 16, 32, then 64 ticks for every later failure.
    retryTicks_[i] = retryTicks_[i] == 0 ? kFirstRetryTicks : std::min(retryTicks_[i] * 2, kMaxRetryTicks);
    // The +1 makes the wait whole ticks: a first failure on tick 10 sets retryAt 12, so tick 11
    // passes the pane over and tick 12 tries it again.
    retryAt_[i] = tick_ + retryTicks_[i] + 1;
}

} // namespace viewer::live
