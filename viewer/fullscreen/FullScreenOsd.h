#pragma once
// What a full-screen pane writes over its picture: the channel caption, the text size and
// colour of a pane's stored indexes, and the size of status texts.
#include "common/db/Globals.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>

namespace viewer::fullscreen {

// One caption flag per channel code 0-1024.
inline constexpr size_t kOsdFlags = 1025;
using OsdFlags = std::array<bool, kOsdFlags>;

struct Rgb {
    int red = 0, green = 0, blue = 0;
    bool operator==(const Rgb&) const = default;
};

// "NVR # r Video : c [ name ] " for a channel code (recorder and channel from 1).
std::string ChannelCaption(const Module_DB_Access::KDTArray& kdt, int32_t code);

// Size index 0, 1, 2 gives 10, 12, 14; any other index changes nothing.
std::optional<int> OsdSizeOf(int16_t index);
// Colour index 0-6: red, yellow, green, cyan, blue, magenta, white.
std::optional<Rgb> OsdColorOf(int16_t index);
inline constexpr Rgb kEmptyPaneText { 150, 150, 150 };
inline constexpr Rgb kStatusText { 255, 0, 0 };

// Status texts are a tenth of the pane's height.
int StatusSize(int paneHeightPx);

// The flag of a code, false outside the table.
bool FlagOf(const OsdFlags& flags, int32_t code);

} // namespace viewer::fullscreen
