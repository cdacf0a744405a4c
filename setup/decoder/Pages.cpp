/*
 * Registers the decoder family's one page, opened under the KDVControlRight rule, in the shared
 * page table.
 */
#include "setup/decoder/Pages.h"

namespace setup::decoder {

using setup::shell::MenuRule;
using setup::shell::OpenRule;

void AddPages(setup::shell::PageTable& table)
{
    table.add(
        { { .entry = 10, .menuText = 797, .family = "decoder", .open = OpenRule::KDVControlRight }, {} });
}

} // namespace setup::decoder
