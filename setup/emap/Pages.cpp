/*
 * Registers the e-map page as menu entry 6 of the emap family.
 */
#include "setup/emap/Pages.h"

namespace setup::emap {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table, EMapPagePorts ports)
{
    setup::shell::PageFactory make;
    // Without both working and saved copies the factory stays empty. The ports are moved into the
    // lambda only when it is built.
    if (ports.working && ports.saved)
        make
            = [ports = std::move(ports)](QWidget* parent) -> QWidget* { return new EMapPage(ports, parent); };
    table.add({ { .entry = 6, .menuText = 641, .family = "emap" }, std::move(make) });
}

} // namespace setup::emap
