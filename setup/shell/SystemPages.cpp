#include "setup/shell/SystemPages.h"

namespace setup::shell {

void AddPages(PageTable& table, SystemPagePorts systemPage)
{
    PageFactory make;
    if (systemPage.edit)
        make = [ports = std::move(systemPage)](
                   QWidget* parent) -> QWidget* { return new SystemPage(ports, parent); };
    table.add({ { .entry = 0, .menuText = 330, .family = "shell" }, std::move(make) });
    // Exit has no page: the window asks before it closes.
    table.add({ { .entry = kExitEntry, .menuText = 51, .family = "shell", .menu = MenuRule::Everyone }, {} });
}

} // namespace setup::shell
