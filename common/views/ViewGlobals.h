#pragma once
// The global records of the view tables, one set per program, used on the user-interface
// thread only.
#include "common/views/ViewRecords.h"

#include <vector>

namespace Module_DB_Access {

ScreenLayoutRecord& ScreenLayoutInfo();
// Set by GetScreenLayout when a stored monitor number had to be repaired.
bool& bScreenLayoutFixed();
std::vector<PaneStateRecord>& FullScreenPaneState();
std::vector<PaneStateRecord>& VideoWallPaneState();
std::vector<PatternInfo>& PatternList();
DefaultStartRecord& DefaultStartInfo();
std::vector<FullScreenInfo>& FullScreenList();
std::vector<VideoWallInfo>& VideoWallList();

// Back to the program-start state; for tests and re-logins.
void ResetViewGlobals();

} // namespace Module_DB_Access
