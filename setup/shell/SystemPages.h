#pragma once
// The rows the shell owns itself: the System page and Exit.
#include "setup/shell/PageTable.h"

namespace setup::shell {

void AddPages(PageTable& table);

} // namespace setup::shell
