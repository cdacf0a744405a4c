#pragma once
// Table FullScreen: the saved state of each user's full-screen windows, one row per user
// and full-screen index.
#include <cstdint>

namespace Module_DB_Access {

inline constexpr int16_t kDefaultOSDSize = 1;

// Fills FullScreenList for LoginUserName, one entry per full-screen window of the
// monitors found at start-up and this build's edition.
void GetFullScreen();
void GetFullScreen(int16_t monitors, bool edition);
// Writes entry `index` of FullScreenList into the login user's row for that window.
void SaveFullScreen(int16_t index);

} // namespace Module_DB_Access
