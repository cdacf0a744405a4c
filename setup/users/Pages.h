#pragma once
// The menu rows and pages this folder owns.
#include "setup/shell/PageTable.h"
#include "setup/users/UsersPage.h"

namespace setup::users {

void AddPages(setup::shell::PageTable& table, UsersPorts ports = {});

} // namespace setup::users
