#pragma once
// The rows the shell owns itself: the System page and Exit.
#include "setup/shell/PageTable.h"
#include "setup/shell/SystemPage.h"

namespace setup::shell {

// Without an edit port the System page is the not-built placeholder.
void AddPages(PageTable& table, SystemPagePorts systemPage = {});

} // namespace setup::shell
