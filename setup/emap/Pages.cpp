#include "setup/emap/Pages.h"

namespace setup::emap {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table)
{
    table.add({ { .entry = 6, .menuText = 641, .family = "emap" }, {} });
}

} // namespace setup::emap
