#pragma once
// Diagnostics of the decode path. They never reach the kernel log: a developer sees them
// on the standard error output when DRUMVANE_DEBUG_OUTPUT is set in the environment.
#include <string_view>

namespace kernel::decode {

void debugOutput(std::string_view text);

} // namespace kernel::decode
