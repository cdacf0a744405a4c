#include "setup/layout/Pages.h"

namespace setup::layout {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table)
{
    table.add({ { .entry = 7, .menuText = 311, .family = "layout" }, {} });
    // Every user may choose the windows the viewer opens with.
    table.add({ { .entry = 8, .menuText = 693, .family = "layout", .menu = MenuRule::Everyone }, {} });
    table.add({ { .entry = 9, .menuText = 752, .family = "layout", .menu = MenuRule::SettingRightAndEdition },
        {} });
}

} // namespace setup::layout
