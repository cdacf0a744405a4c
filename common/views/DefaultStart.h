#pragma once
// Table DefaultStart: each user's start-up choices, one row per user (sOwner).
#include <cstdint>
#include <string>

namespace platform::db {
class Connection;
}

namespace Module_DB_Access {

// Adds `owner`'s row with a new user's values (one full-screen entry per monitor); the
// reader and the user writer add the same row.
void AddNewUserDefaultStart(const platform::db::Connection& db, const std::string& owner, int16_t monitors);

// Fills DefaultStartInfo for LoginUserName with one full-screen entry per monitor
// (Module_GetMonitorInfo::MonitorCount), adding the user's default row when there is none.
void GetDefaultStart();
void GetDefaultStart(int16_t monitors);
// The repairs that keep a usable start: a fixed start when neither kind is set, split 16
// for a last split of 0, the empty pane list, no "N/A" pattern, the main viewer when
// nothing else opens.
void CheckDefaultStartValue();
// Writes DefaultStartInfo into the login user's first row, adding it when there is none.
// False after a failure (logged, rolled back).
bool SaveDefaultStart();

// The values of a new user's row.
inline constexpr int16_t kDefaultSplit = 16;
inline constexpr int16_t kDefaultSEQTime_s = 5;

} // namespace Module_DB_Access
