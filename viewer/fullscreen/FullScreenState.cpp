/*
 * Holds a full-screen window's decisions as pure functions: monitor choice, open split,
 * whole-pixel pane rectangles, the starting channel list, the connect queue, the reconnect clock
 * and the title. QueuePanes first resets the PaneStateRecord and queues panes by setting lChannel.
 * RunConnectTick is then called once per tick and advances one pending pane, sharing lChannel,
 * iConnectTry and bConnected with QueuePanes.
 */
#include "viewer/fullscreen/FullScreenState.h"

#include "common/splitlayout/SplitLayoutTable.h"

#include <cmath>

namespace viewer::fullscreen {

using Module_DB_Access::PaneChannels;
using Module_DB_Access::PaneStateRecord;

namespace {
constexpr int32_t kNoChannel = -1;
constexpr int32_t kLastCode = 16 * 64 - 1;

size_t at(int pane)
{
    return static_cast<size_t>(pane);
}
} // namespace

int EffectiveMonitor(int stored, int slot, int monitorCount)
{
    // Stored 3 with 2 monitors and slot 1 gives 2; with slot 4 it gives 1.
    if (stored >= 1 && stored <= monitorCount)
        return stored;
    if (slot >= 0 && slot + 1 <= monitorCount)
        return slot + 1;
    return 1;
}

int OpenSplit(int stored)
{
    return common::splitlayout::IsSplitMode(stored) ? stored : kDefaultSplit;
}

std::vector<PaneRect> PaneRects(int split, int width, int height)
{
    std::vector<PaneRect> out;
    for (const auto& g : common::splitlayout::LayoutPanes(split, width, height)) {
        // Edges are rounded rather than sizes: left 33.4 with width 33.4 spans 33 to 67, so the
        // width becomes 34.
        const int l = static_cast<int>(std::lround(g.left));
        const int t = static_cast<int>(std::lround(g.top));
        const int r = static_cast<int>(std::lround(g.left + g.width));
        const int b = static_cast<int>(std::lround(g.top + g.height));
        out.push_back({ l, t, r - l, b - t });
    }
    return out;
}

void BuildChannelList(PaneChannels& channels, int split, const Configured& configured)
{
    // The cursor gives panes increasing codes, each used at most once.
    int32_t cursor = 0;
    bool exhausted = false;
    for (int j = 0; j < kFullScreenPanes; ++j) {
        if (j >= split) {
            channels[at(j)] = kNoChannel;
            continue;
        }
        if (exhausted)
            continue; // nothing left: the remaining panes keep their codes
        // Set before the search and cleared on a hit, so a fruitless search stops later panes from
        // searching again.
        exhausted = true;
        for (int32_t code = cursor; code <= kLastCode; ++code)
            if (configured(code)) {
                channels[at(j)] = code;
                cursor = code + 1;
                exhausted = false;
                break;
            }
    }
}

std::vector<int> QueuePanes(PaneStateRecord& state, int split, const PaneChannels& stored,
    const Configured& configured, const Permitted& permitted)
{
    std::vector<int> queued;
    for (int i = 0; i < kFullScreenPanes; ++i) {
        // Every pane is reset, including those beyond the split, before any is queued.
        state.lChannel[at(i)] = kNoChannel;
        state.iConnectTry[at(i)] = 0;
        state.bConnected[at(i)] = false;
        const int32_t code = stored[at(i)];
        if (i < split && code >= 0 && code <= kLastCode && configured(code) && permitted(code)) {
            state.lChannel[at(i)] = code;
            queued.push_back(i);
        }
    }
    return queued;
}

ConnectTick RunConnectTick(PaneStateRecord& state, const Permitted& permitted,
    const std::function<int32_t(int pane, int32_t code)>& connect)
{
    for (int i = 0; i < kFullScreenPanes; ++i) {
        const int32_t code = state.lChannel[at(i)];
        if (code == kNoChannel || state.bConnected[at(i)])
            continue;
        auto& tries = state.iConnectTry[at(i)];
        // Tries are counted before connecting: failures on tries 1 and 2 return Refused, and a
        // failure on try 3 returns Done with connected false.
        tries = static_cast<int16_t>(tries + 1);
        ConnectTick t;
        t.pane = i;
        // A pane whose permission was withdrawn counts as done without a connect, so the panes
        // after it still run.
        if (!permitted(code)) {
            state.bConnected[at(i)] = true;
            t.kind = ConnectTick::Done;
            return t;
        }
        t.connected = connect(i, code) == kConnectAccepted;
        if (!t.connected && tries < kConnectTries) {
            t.kind = ConnectTick::Refused;
            return t;
        }
        state.bConnected[at(i)] = true;
        t.kind = ConnectTick::Done;
        return t;
    }
    // Idle: no pane has a channel left unconnected.
    return {};
}

bool ReconnectDue(std::optional<int64_t>& lastBoundary, int64_t localSeconds)
{
    // Floor division keeps boundaries even for negative times: -1 gives -1, 599 gives 0 and 600
    // gives 1.
    const int64_t boundary = localSeconds >= 0
        ? localSeconds / kReconnectPeriod_s
        : -((-localSeconds + kReconnectPeriod_s - 1) / kReconnectPeriod_s);
    if (!lastBoundary) {
        lastBoundary = boundary;
        return false;
    }
    // Any change of boundary, forward or back, makes a reconnect due.
    if (boundary == *lastBoundary)
        return false;
    lastBoundary = boundary;
    return true;
}

std::string FullScreenTitle(const std::string& word, int slot)
{
    return word + " " + std::to_string(slot + 1);
}

} // namespace viewer::fullscreen
