#pragma once
// Where the families meet: every folder's menu rows gathered into one page table.
#include "setup/analytics/AnalyticsPorts.h"
#include "setup/emap/EMapPage.h"
#include "setup/events/EventPorts.h"
#include "setup/nvr/RecorderPages.h"
#include "setup/shell/PageTable.h"
#include "setup/shell/SystemPage.h"
#include "setup/users/UsersPage.h"

namespace setup::startup {

// `systemPage`, `emap`: the pages' ports (the placeholder without them); `recorders`: what the
// recorder pages use of the program; `users`: the Users page's; `events`, `analytics`: what
// those pages use.
setup::shell::PageTable BuildPageTable(setup::shell::SystemPagePorts systemPage = {},
    setup::emap::EMapPagePorts emap = {}, setup::nvr::NvrPorts recorders = {},
    setup::users::UsersPorts users = {}, setup::events::EventPorts events = {},
    setup::analytics::AnalyticsPorts analytics = {});

} // namespace setup::startup
