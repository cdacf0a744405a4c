#include "setup/events/Pages.h"

#include "setup/events/EventHandlingPage.h"
#include "setup/events/EventServerPage.h"

#include <memory>

namespace setup::events {

void AddPages(setup::shell::PageTable& table, EventPorts ports)
{
    // The pages and the dialog they open keep the ports as long as the table lives.
    auto shared = std::make_shared<EventPorts>(std::move(ports));
    table.add({ { .entry = 4, .menuText = 309, .family = "events" },
        [shared](QWidget* parent) -> QWidget* { return new EventHandlingPage(*shared, parent); } });
    table.add({ { .entry = 5, .menuText = 787, .family = "events" },
        [shared](QWidget* parent) -> QWidget* { return new EventServerPage(*shared, parent); } });
}

} // namespace setup::events
