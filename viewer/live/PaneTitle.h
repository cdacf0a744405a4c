#pragma once
// The texts that name a pane's channel: the title composed to fit the width the icon row
// leaves free, the title a drop writes, and the device tree's keys and captions. Pure.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::live {

inline constexpr int kTwipsPerPixel = 15;
// Below this free width (in twips) the minimal form is cut rather than shown whole.
inline constexpr int kMinimalFormFreeWidth_twips = 705;

struct ChannelNames {
    int recorderNumber = 0; // iKDT_Num
    int channelNumber = 0; // iSub_Channel
    std::string channelName; // sSub_CH_Name
};

struct ComposedTitle {
    std::string tooltip;
    // The new title text; none keeps the text the title had.
    std::optional<std::string> text;
};

// Width of a text in whole pixels in the window's font.
using MeasurePx = std::function<int(std::string_view)>;

// Composes the title for a free width in twips; `frameRate` adds the " [f]" suffix.
ComposedTitle ComposeTitle(
    const ChannelNames& names, int freeWidth_twips, std::optional<int> frameRate, const MeasurePx& measure);

// The title a drop gives a pane: "NVR" number " CH " channel "-" name.
std::string DropTitle(const ChannelNames& names);

// Device tree keys and captions.
std::string ServerKey(int server); // "S0003"
std::string ChannelKey(int32_t code); // "CH0197"
std::string RecorderCaption(int recorderNumber, std::string_view name); // "NVR - 4 Lobby"
std::string ChannelCaption(int channelNumber, std::string_view name); // "CH:6-Gate"

// What a dragged tree key names.
struct TreeKey {
    enum Kind { None, Root, Server, Channel } kind = None;
    int32_t number = -1; // server index or channel code
};
TreeKey ParseTreeKey(std::string_view key);

} // namespace viewer::live
