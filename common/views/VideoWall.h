#pragma once
// Table VideoWall: each user's saved state of every video wall, one row per user and wall,
// keyed by the wall's monitor number minus 2.
#include <cstdint>

namespace Module_DB_Access {

inline constexpr int16_t kDefaultWallSplit = 9;

// Fills VideoWallList for LoginUserName, one entry per wall of the monitors found at
// start-up; walls come from ScreenLayoutInfo().Form_VideoWall (GetScreenLayout first).
void GetVideoWall();
void GetVideoWall(int16_t monitors, bool edition);
// Writes entry wallIndex of VideoWallList for the login user. Without layout: sequence
// patterns, display choices, fixed-display pattern and panel; with layout also the split
// (iLastSplit when lastSplit, else iSplit) and the panes' channels.
void SaveVideoWall(int16_t wallIndex, bool lastSplit, bool withLayout);

} // namespace Module_DB_Access
