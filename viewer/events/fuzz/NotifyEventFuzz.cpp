// Feeds recorder notify texts to the event reader.
#include "viewer/events/EventIntake.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

// A libFuzzer entry point. Any byte string is read as notify text, and every event the parser
// accepts must name a channel from 1 to kChannelsPerServer, otherwise the run traps.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto e = viewer::events::ParseNotifyEvent(text)) {
        if (e->channel < 1 || e->channel > viewer::events::kChannelsPerServer)
            __builtin_trap();
    }
    return 0;
}
