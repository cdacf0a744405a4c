#pragma once
// Where the families meet: every folder's menu rows gathered into one page table.
#include "setup/emap/EMapPage.h"
#include "setup/nvr/RecorderPages.h"
#include "setup/shell/PageTable.h"
#include "setup/shell/SystemPage.h"
#include "setup/users/UsersPage.h"

namespace setup::startup {

// `systemPage`, `emap`: the pages' ports (the placeholder without them); `recorders`: what the
// recorder pages use of the program; `users`: the Users page's.
setup::shell::PageTable BuildPageTable(setup::shell::SystemPagePorts systemPage = {},
    setup::emap::EMapPagePorts emap = {}, setup::nvr::NvrPorts recorders = {},
    setup::users::UsersPorts users = {});

} // namespace setup::startup
