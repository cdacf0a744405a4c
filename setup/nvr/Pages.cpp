#include "setup/nvr/Pages.h"

#include "setup/nvr/RecorderOverviewPage.h"

#include <memory>

namespace setup::nvr {

void AddPages(setup::shell::PageTable& table, NvrPorts ports)
{
    // The page and the forms it opens keep the ports as long as the table lives.
    auto shared = std::make_shared<NvrPorts>(std::move(ports));
    // Its caption has no text number.
    table.add({ { .entry = 1, .fixedCaption = "NVR", .family = "nvr" },
        [shared](QWidget* parent) -> QWidget* { return new RecorderOverviewPage(*shared, parent); } });
}

} // namespace setup::nvr
