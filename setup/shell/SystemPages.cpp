#include "setup/shell/SystemPages.h"

namespace setup::shell {

void AddPages(PageTable& table)
{
    table.add({ { .entry = 0, .menuText = 330, .family = "shell" }, {} });
    // Exit has no page: the window asks before it closes.
    table.add({ { .entry = kExitEntry, .menuText = 51, .family = "shell", .menu = MenuRule::Everyone }, {} });
}

} // namespace setup::shell
