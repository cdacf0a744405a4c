#pragma once
// The writers of the single-row tables BasicDefault and ScreenLayout.
#include <string>
#include <vector>

namespace Module_DB_Access {

// Updates the first BasicDefault row whose sBrand equals the loaded sBrand from
// BasicDefaultInfo() (sBrand and iResolutionSum are never written). False, with one error
// record, when no row has that brand or the update fails.
bool SaveMyDefault();

// "1,2": the entries in decimal joined by ",".
std::string JoinMonitorList(const std::vector<int16_t>& monitors);
// Writes ScreenLayoutInfo() into the table's first row. False, with one error record, when
// the table has no row or the update fails.
bool SaveScreenLayout();

} // namespace Module_DB_Access
