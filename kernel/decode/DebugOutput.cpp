/*
 * Writes diagnostics to standard error; the DRUMVANE_DEBUG_OUTPUT check runs once, at the first
 * call.
 */
#include "kernel/decode/DebugOutput.h"

#include <cstdio>
#include <cstdlib>

namespace kernel::decode {

void debugOutput(std::string_view text)
{
    static const bool enabled = std::getenv("DRUMVANE_DEBUG_OUTPUT") != nullptr;
    if (enabled)
        std::fwrite(text.data(), 1, text.size(), stderr);
}

} // namespace kernel::decode
