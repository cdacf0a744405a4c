#include "setup/analytics/Pages.h"

namespace setup::analytics {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table)
{
    table.add({ { .entry = 2, .menuText = 679, .family = "analytics" }, {} });
}

} // namespace setup::analytics
