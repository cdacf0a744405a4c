#pragma once
// The menu rows and pages this folder owns.
#include "setup/shell/PageTable.h"

namespace setup::events {

void AddPages(setup::shell::PageTable& table);

} // namespace setup::events
