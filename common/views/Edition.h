#pragma once
// The edition switch (video walls) and the window counts that follow from it and from the
// number of monitors.
#include <algorithm>
#include <cstdint>

namespace Module_DB_Access {

#ifdef DV_VIDEOWALL_EDITION
inline constexpr bool kVideoWallEdition = true;
#else
inline constexpr bool kVideoWallEdition = false;
#endif

inline constexpr int16_t kMaxVideoWalls = 4;

// One full-screen window per monitor; without the edition at most two (exactly two with
// three or more monitors).
constexpr int16_t FullScreenCount(int16_t monitors, bool edition)
{
    if (monitors <= 0)
        return 0;
    return edition ? monitors : std::min<int16_t>(monitors, 2);
}

// Every monitor but the first, at most four; none without the edition or with one monitor.
constexpr int16_t VideoWallCount(int16_t monitors, bool edition)
{
    if (!edition || monitors < 2)
        return 0;
    return std::min<int16_t>(static_cast<int16_t>(monitors - 1), kMaxVideoWalls);
}

} // namespace Module_DB_Access
