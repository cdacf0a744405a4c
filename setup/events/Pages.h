#pragma once
// The menu rows and pages this folder owns.
#include "setup/events/EventPorts.h"
#include "setup/shell/PageTable.h"

namespace setup::events {

void AddPages(setup::shell::PageTable& table, EventPorts ports = {});

} // namespace setup::events
