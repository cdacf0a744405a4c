#pragma once
// The menu rows and pages this folder owns.
#include "setup/nvr/RecorderPages.h"
#include "setup/shell/PageTable.h"

namespace setup::nvr {

void AddPages(setup::shell::PageTable& table, NvrPorts ports = {});

} // namespace setup::nvr
