#include "setup/users/Pages.h"

namespace setup::users {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table)
{
    table.add({ { .entry = 3, .menuText = 308, .family = "users" }, {} });
}

} // namespace setup::users
