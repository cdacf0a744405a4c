#pragma once
// Taking a recorder's presets into a channel's slots; returns the slot list's item texts.
// Slots whose name the recorder changed are marked, and stay marked until stored again.
#include "common/db/KDTInfo.h"
#include "common/devicecmd/PtzCommands.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setup::nvr::presets {

// The plain-CGI answer: "ERROR" or "n:name" elements separated by ","; element i is slot
// i + 1 (the answer is positional). Slots past the answer stay as they are.
std::vector<std::string> SyncCgiAnswer(Module_DB_Access::KDTPresetInfo& presets, std::string_view answer);

// The XML families: all eight slots take the recorder's values; a number the recorder does
// not have empties its slot, so the next preset list deletes it there.
std::vector<std::string> SyncXmlAnswer(
    Module_DB_Access::KDTPresetInfo& presets, const Module_XML::PresetListRec& reply, int16_t channelNo);

} // namespace setup::nvr::presets
