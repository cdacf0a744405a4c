#pragma once
// A full-screen window's decisions as pure functions: its monitor and title, the channel
// list it starts with, the connect queue of its panes (one Connect per tick, three tries),
// whole-pixel pane rectangles, and the ten-minute reconnect on the local clock.
#include "common/views/ViewRecords.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace viewer::fullscreen {

inline constexpr int kFullScreenPanes = 64;
inline constexpr int kConnectTick_ms = 100;
inline constexpr int kSequenceTick_ms = 200;
inline constexpr int kConnectTries = 3;
inline constexpr int kDefaultSplit = 16;
inline constexpr int64_t kReconnectPeriod_s = 600;
// The kernel keys a connection by channel code; result 1 means it was accepted.
inline constexpr int32_t kConnectAccepted = 1;

// The monitor (1..count) a window uses: its stored number when that monitor exists, else
// the monitor of its own slot number + 1 when that exists, else the first.
int EffectiveMonitor(int stored, int slot, int monitorCount);

// The split a window opens with: a stored split that is not one of the nine opens as 16.
int OpenSplit(int stored);

// Whole-pixel pane rectangles of a split laid into w x h: each edge is rounded once, so
// neighbours share their edges and the panes tile the area with no gap or overlap.
struct PaneRect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const PaneRect&) const = default;
};
std::vector<PaneRect> PaneRects(int split, int width, int height);

// Is this channel code configured (camera address set, slot below the recorder's maximum)?
using Configured = std::function<bool(int32_t code)>;
// May the logged-in user watch the channel live?
using Permitted = std::function<bool(int32_t code)>;

// Panes 0..split-1 take the first configured channels in recorder and channel order; a
// pane for which none is left keeps its code; panes from the split on hold -1.
void BuildChannelList(Module_DB_Access::PaneChannels& channels, int split, const Configured& configured);

// Every pane free and reset; the panes below the split whose stored code is configured and
// permitted are queued. Returns the queued panes in order.
std::vector<int> QueuePanes(Module_DB_Access::PaneStateRecord& state, int split,
    const Module_DB_Access::PaneChannels& stored, const Configured& configured, const Permitted& permitted);

// One tick of the connect loop.
struct ConnectTick {
    enum Kind {
        Idle, // nothing pending: the loop is done
        Refused, // the pane stays pending for its next try
        Done, // the pane is done: connected, given up, or not permitted
    } kind
        = Idle;
    int pane = -1;
    bool connected = false;
};
// Takes the first pending pane, raises its tries and connects it when it is permitted; a
// pane that is no longer permitted is given up without a connect so later panes go on.
ConnectTick RunConnectTick(Module_DB_Access::PaneStateRecord& state, const Permitted& permitted,
    const std::function<int32_t(int pane, int32_t code)>& connect);

// The ten-minute reconnect follows the local clock, once for each boundary crossed (also
// when the clock is set back); the first call only learns where it is.
bool ReconnectDue(std::optional<int64_t>& lastBoundary, int64_t localSeconds);

// "FullScreen" text, a blank and the slot number + 1.
std::string FullScreenTitle(const std::string& word, int slot);

} // namespace viewer::fullscreen
