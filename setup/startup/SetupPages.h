#pragma once
// Where the families meet: every folder's menu rows gathered into one page table.
#include "setup/shell/PageTable.h"

namespace setup::startup {

setup::shell::PageTable BuildPageTable();

} // namespace setup::startup
