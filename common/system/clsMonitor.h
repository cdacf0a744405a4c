#pragma once
// One monitor as the monitor list holds it: its rectangle and work area in desktop pixels.
#include <cstdint>

namespace common::system {

struct clsMonitor {
    int32_t Handle = 0; // 0 for the one pseudo-monitor of a system without multi-monitor support
    int32_t Height = 0;
    int32_t Width = 0;
    int32_t Left = 0;
    int32_t Right = 0;
    int32_t Top = 0;
    int32_t Bottom = 0;
    int32_t WorkLeft = 0;
    int32_t WorkRight = 0;
    int32_t WorkTop = 0;
    int32_t WorkBottom = 0;
    bool operator==(const clsMonitor&) const = default;
};

} // namespace common::system
