#include "setup/users/Pages.h"

#include <memory>

namespace setup::users {

void AddPages(setup::shell::PageTable& table, UsersPorts ports)
{
    // The page and the dialogs it opens keep the ports as long as the table lives.
    auto shared = std::make_shared<UsersPorts>(std::move(ports));
    table.add({ { .entry = 3, .menuText = 308, .family = "users" },
        [shared](QWidget* parent) -> QWidget* { return new UsersPage(*shared, parent); } });
}

} // namespace setup::users
