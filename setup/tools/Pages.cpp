#include "setup/tools/Pages.h"

namespace setup::tools {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table)
{
    // Shown to groups with the Export right, with or without the Setting right.
    table.add({ { .entry = 11, .menuText = 814, .family = "tools", .menu = MenuRule::ExportRight }, {} });
}

} // namespace setup::tools
