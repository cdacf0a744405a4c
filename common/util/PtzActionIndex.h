#pragma once
// The 22 PTZ actions every window sends, by number; the number is also the pad image's index.
#include <cstdint>

namespace Module_PublicFunction {

enum PtzActionIndex : int32_t {
    PtzUp = 0,
    PtzDown = 1,
    PtzLeft = 2,
    PtzRight = 3,
    PtzUpLeft = 4,
    PtzUpRight = 5,
    PtzDownLeft = 6,
    PtzDownRight = 7,
    PtzHome = 8,
    PtzZoomIn = 9,
    PtzZoomOut = 10,
    PtzAutoFocus = 11,
    PtzFocusFar = 12,
    PtzFocusNear = 13,
    PtzIrisAuto = 14,
    PtzIrisClose = 15,
    PtzIrisOpen = 16,
    PtzSpeedUp = 17,
    PtzSpeedDown = 18,
    PtzAutoPanLeft = 19,
    PtzAutoPanRight = 20,
    PtzAutoPanStop = 21,
};
inline constexpr int kPtzActions = 22;

} // namespace Module_PublicFunction
