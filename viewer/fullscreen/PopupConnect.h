#pragma once
// What a pop-up asks of the kernel control: its connection number and the live request
// for the channel it was handed. Pure, so the choices are tested without a window.
#include "viewer/fullscreen/Popups.h"
#include "viewer/live/LiveKernel.h"

#include <cstdint>
#include <string_view>

namespace viewer::fullscreen {

inline constexpr int kPopupCount = 16;
// The kernel keys each connection by a number; the pop-ups use this one plus their slot.
inline constexpr int32_t kPopupConnectionBase = 2177;
// The pop-up connects this long after it was handed its channel.
inline constexpr int kPopupConnectDelay_ms = 100;
// Window size in pixels (2445 x 1905 twips).
inline constexpr int kPopupWidth_px = 163;
inline constexpr int kPopupHeight_px = 127;
inline constexpr char kPopupDefaultCaption[] = "Message";

bool ValidPopupSlot(int slot);
viewer::live::ConnectRequest PopupRequest(const PopupStart& start);

} // namespace viewer::fullscreen
