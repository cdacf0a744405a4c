#pragma once
// The grids of the group rights dialog and the account book as data.
#include "setup/configdb/AccountBook.h"
#include "setup/grids/GridModel.h"

#include "common/db/Globals.h"

#include <vector>

namespace setup::users {

// The recorder list of the group rights dialog: NVR number, name, modify mark (the locked
// mark while "All" is ticked). Column 0 holds the slot number, not the row.
grids::GridModel RecorderListGrid(
    const Module_DB_Access::KDTArray& recorders, int gridWidthTwips, bool locked);
// The account book: user names with edit and delete marks; passwords are never shown.
grids::GridModel AccountGrid(const std::vector<Module_DB_Access::NVRAccountInfo>& book, int gridWidthTwips);

} // namespace setup::users
