#pragma once
// Which channel each pane of the main viewer takes when a layout is assigned: the
// sequential fill and the list modes, as pure functions over the server table and the
// live right, so the grid only applies the outcome.
#include "common/db/Globals.h"
#include "viewer/live/LiveKernel.h"

#include <array>
#include <cstdint>
#include <functional>
#include <string_view>

namespace viewer::live {

inline constexpr int kPaneCount = 64;
inline constexpr int32_t kNoChannel = -1;
inline constexpr int kChannelsPerServer = 64;
inline constexpr int kServerCount = 16;

// May the logged-in user watch (right 0) channel slot c of server s?
using LiveRight = std::function<bool(int server, int channel)>;

// What one pane ends with after an assignment.
enum class PaneFill : uint8_t {
    Outside, // beyond the split: empty, no number
    Number, // empty, shows its pane number
    Blank, // a configured channel without the live right used the pane: empty, no number
    Channel, // takes `channel`
};

struct PaneOutcome {
    PaneFill fill = PaneFill::Outside;
    int32_t channel = kNoChannel;
};

struct FillResult {
    std::array<PaneOutcome, kPaneCount> panes {};
    int32_t nextStart = 0; // the code after the last channel used, or the start when none
    int32_t used = 0; // panes the fill used (counts into lShownCHCount)
};

// Slot c of server s is configured: the server exists and the slot has an address.
bool ChannelConfigured(const Module_DB_Access::KDTArray& kdt, int32_t code);

// Sequential fill from `start`. One recorder (`selectedKdt` >= 0 and the live-sequence tab
// closed) looks only at the start's server; otherwise all servers from the start on.
FillResult FillSequential(const Module_DB_Access::KDTArray& kdt, const LiveRight& mayWatch, int32_t start,
    int split, int32_t selectedKdt, bool seqEnter);

// A channel list: entry p (from 0) belongs to pane p; "-1", unreadable entries and codes
// of slots that are not configured leave the pane empty with its number.
std::array<PaneOutcome, kPaneCount> FillFromList(
    const Module_DB_Access::KDTArray& kdt, const LiveRight& mayWatch, std::string_view list, int split);

// The stream type Connect takes: 0 for device type "KDT" exactly, 5 otherwise.
int32_t StreamTypeFor(std::string_view deviceType);
// The live connection of a channel code on its recorder's record (user data 0).
ConnectRequest LiveConnectRequest(const Module_DB_Access::KDTInfo& kdt, int32_t channelCode);

// The split a recorder drop shows, by the recorder's count of configured channels.
int SplitForChannelCount(int count);

// Configured channels of a server among slots 0 .. iKDT_Maxchannel - 1, and the first of
// them (-1 when none).
int ConfiguredChannelCount(const Module_DB_Access::KDTInfo& server);
int32_t FirstConfiguredChannel(const Module_DB_Access::KDTArray& kdt, int server);

} // namespace viewer::live
