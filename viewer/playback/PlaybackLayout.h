#pragma once
// The playback window's controls as data: one row per control, in twips.
#include "viewer/main/FormLayout.h"

#include <span>

namespace viewer::playback {

std::span<const viewer::main::ControlSpec> PlaybackLayout();
// The window's size in pixels.
inline constexpr int kWindowWidth = 1010;
inline constexpr int kWindowHeight = 640;

} // namespace viewer::playback
