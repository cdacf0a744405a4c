#include "setup/events/Pages.h"

namespace setup::events {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table)
{
    table.add({ { .entry = 4, .menuText = 309, .family = "events" }, {} });
    table.add({ { .entry = 5, .menuText = 787, .family = "events" }, {} });
}

} // namespace setup::events
