#pragma once
// Where the families meet: every folder's menu rows gathered into one page table.
#include "setup/shell/PageTable.h"
#include "setup/shell/SystemPage.h"

namespace setup::startup {

// `systemPage`: the System page's ports (the placeholder without them).
setup::shell::PageTable BuildPageTable(setup::shell::SystemPagePorts systemPage = {});

} // namespace setup::startup
