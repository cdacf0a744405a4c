#pragma once
// The menu rows and pages this folder owns.
#include "setup/emap/EMapPage.h"
#include "setup/shell/PageTable.h"

namespace setup::emap {

// Without working copies the page is the not-built placeholder.
void AddPages(setup::shell::PageTable& table, EMapPagePorts ports = {});

} // namespace setup::emap
