#pragma once
// The pad's press and hover without widgets: which channel a pad image steers, the refusals
// (140 while no channel is steered, 139 without the PTZ right), and the pictures the images
// show under the pointer (picture 2i + 1 at rest, 2i + 2 highlighted).
#include <array>
#include <cstdint>
#include <functional>

namespace viewer::ptz {

inline constexpr int32_t kTextUnauthorised = 139;
inline constexpr int32_t kTextSelectChannelFirst = 140;
inline constexpr int kPadImageCount = 22;

struct PadPress {
    int32_t channel = -1; // the steered channel
    int32_t refusal = 0; // the text shown instead, 0 none
};

// Images 0-18 steer the PTZ target, 19-21 (auto pan) the preset page's channel; `mayPtz`
// tells whether the logged-in user holds the PTZ right on a channel.
PadPress DecidePadPress(
    int image, int32_t target, int32_t pageChannel, const std::function<bool(int32_t)>& mayPtz);

// The pictures after the pointer moved over image `hovered`: images 0-18 afresh, the
// hovered one highlighted; the auto-pan images keep theirs (0).
std::array<int, kPadImageCount> HoverPictures(int hovered);
// Every image at rest (the pointer over the pad's background or the tab).
std::array<int, kPadImageCount> RestPictures();

} // namespace viewer::ptz
