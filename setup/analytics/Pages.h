#pragma once
// The menu rows and pages this folder owns.
#include "setup/analytics/AnalyticsPorts.h"
#include "setup/shell/PageTable.h"

namespace setup::analytics {

void AddPages(setup::shell::PageTable& table, AnalyticsPorts ports = {});

} // namespace setup::analytics
