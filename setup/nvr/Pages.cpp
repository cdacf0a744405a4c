#include "setup/nvr/Pages.h"

namespace setup::nvr {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table)
{
    // Its caption has no text number.
    table.add({ { .entry = 1, .fixedCaption = "NVR", .family = "nvr" }, {} });
}

} // namespace setup::nvr
