/*
 * Collects every setup family's menu rows into one page table. Each family's AddPages receives the
 * ports it needs, moved in from the caller. Layout, decoder and tools take no ports. With default
 * (empty) ports, the pages that need them fall back to placeholders.
 */
#include "setup/startup/SetupPages.h"

#include "setup/analytics/Pages.h"
#include "setup/decoder/Pages.h"
#include "setup/emap/Pages.h"
#include "setup/events/Pages.h"
#include "setup/layout/Pages.h"
#include "setup/nvr/Pages.h"
#include "setup/shell/SystemPages.h"
#include "setup/tools/Pages.h"
#include "setup/users/Pages.h"

namespace setup::startup {

setup::shell::PageTable BuildPageTable(setup::shell::SystemPagePorts systemPage,
    setup::emap::EMapPagePorts emap, setup::nvr::NvrPorts recorders, setup::users::UsersPorts users,
    setup::events::EventPorts events, setup::analytics::AnalyticsPorts analytics)
{
    // Families add their rows one after another into the same table, in the order shown.
    setup::shell::PageTable table;
    setup::shell::AddPages(table, std::move(systemPage));
    setup::nvr::AddPages(table, std::move(recorders));
    setup::analytics::AddPages(table, std::move(analytics));
    setup::users::AddPages(table, std::move(users));
    setup::events::AddPages(table, std::move(events));
    setup::emap::AddPages(table, std::move(emap));
    setup::layout::AddPages(table);
    setup::decoder::AddPages(table);
    setup::tools::AddPages(table);
    return table;
}

} // namespace setup::startup
