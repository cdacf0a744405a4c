#pragma once
// Table ScreenLayout: on which monitor each kind of viewer window opens. Read once at
// start-up; the set-up program's screen-layout page writes the table.
#include <cstdint>

namespace Module_DB_Access {

// Reads the first row into ScreenLayoutInfo for the monitors found at start-up
// (Module_GetMonitorInfo::MonitorCount) and this build's edition, repairs monitor numbers
// beyond the last monitor (setting bScreenLayoutFixed), and sizes the full-screen and
// video-wall pane lists.
void GetScreenLayout();
void GetScreenLayout(int16_t monitors, bool edition);

} // namespace Module_DB_Access
