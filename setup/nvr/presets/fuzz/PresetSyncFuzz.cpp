// Feeds a plain-CGI recorder's preset answer into a channel's slots, as the preset page's
// synchronisation does, twice in a row so marks left by the first answer meet the second.
#include "setup/nvr/presets/PresetSync.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    Module_DB_Access::KDTPresetInfo presets {};
    setup::nvr::presets::SyncCgiAnswer(presets, answer);
    setup::nvr::presets::SyncCgiAnswer(presets, answer.substr(size / 2));
    return 0;
}
