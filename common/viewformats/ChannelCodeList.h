#pragma once
// The panes' channels of a window as the view tables store them: 64 channel codes, pane 0
// first, joined with ","; -1 is an empty pane.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common::viewformats {

inline constexpr size_t kPaneCount = 64;
inline constexpr int32_t kNoChannel = -1;

using PaneChannels = std::array<int32_t, kPaneCount>;

struct ChannelCodeParse {
    PaneChannels codes {}; // every pane without a readable entry holds kNoChannel
    size_t entries = 0; // entries the text holds (more than 64 are ignored)
    std::vector<size_t> unreadable; // panes whose entry is not a whole number
    // True when the text named all 64 panes with readable numbers.
    bool complete() const { return entries >= kPaneCount && unreadable.empty(); }
    // What was wrong, for an error record; empty when complete.
    std::string problem() const;
};

// A missing or unreadable entry is never channel 0: it reads as kNoChannel.
ChannelCodeParse ParseChannelCodeList(std::string_view text);
std::string WriteChannelCodeList(std::span<const int32_t> codes);
// "-1,-1,...": 64 empty panes.
const std::string& EmptyPaneList();

} // namespace common::viewformats
