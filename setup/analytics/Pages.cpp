#include "setup/analytics/Pages.h"

#include "setup/analytics/AnalyticsOverviewPage.h"

#include <memory>

namespace setup::analytics {

void AddPages(setup::shell::PageTable& table, AnalyticsPorts ports)
{
    // The page keeps the ports as long as the table lives.
    auto shared = std::make_shared<AnalyticsPorts>(std::move(ports));
    table.add({ { .entry = 2, .menuText = 679, .family = "analytics" },
        [shared](QWidget* parent) -> QWidget* { return new AnalyticsOverviewPage(*shared, parent); } });
}

} // namespace setup::analytics
