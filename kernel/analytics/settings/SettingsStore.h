#pragma once
// The kernel's read-only view of the analytics tables of the configuration database
// (Database.mdb in the given folder, keyed with the DatabasePassword setting). One
// process-wide connection, shared by reference count; the readers fill plain arrays
// indexed by analytics channel - 1 and never write.
#include "kernel/analytics/settings/SettingsRows.h"

#include <span>
#include <string_view>

namespace kernel::analytics::settings {

// 1 when the connection is (now or already) open, 0 when it could not be opened.
int CONFMGR_OpenDatabase(std::string_view folder);
// Releases one user; the last closes the connection.
void CONFMGR_CloseDatabase();
// Users of the connection (for tests).
int CONFMGR_Users();

// 1 when the query ran (also with no rows), 0 for an empty array, a bad type or a failed
// query; the array is cleared first.
int CONFMGR_GetSettings(std::span<ITLSettingsRow> rows, uint32_t type);
int CONFMGR_GetTripwireSettings(std::span<ITLSettingsRow> rows);
int CONFMGR_GetMotionROI(std::span<ITLMotionROIRow> rows);
int CONFMGR_GetObjectLossROI(std::span<ITLObjectLossROIRow> rows);
int CONFMGR_GetTripwireLine(std::span<ITLTripwireLineRow> rows);

} // namespace kernel::analytics::settings
