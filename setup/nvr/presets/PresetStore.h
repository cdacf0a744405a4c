#pragma once
// Storing a preset on a recorder of the "KDT856" family: the store (12297, absolute
// cameras) or rename (12301), the channel's preset list (32814) and a reload (40963 type 7).
// The slots change only when every step succeeded.
#include "common/db/KDTInfo.h"
#include "setup/deviceproto/RecorderCgi.h"

#include <cstdint>
#include <string_view>

namespace setup::nvr::presets {

struct PresetStoreResult {
    Module_DB_Access::KDTPresetInfo presets;
    int16_t message = 0; // 0, or 722 "Setting fail!"
    bool warning = false; // the recorder refused the rename
};

PresetStoreResult StoreXmlPreset(ModuleCGI::Quillon& control, const ModuleCGI::CgiTarget& target,
    const Module_DB_Access::KDTPresetInfo& before, int channelIndex, int slot, std::string_view name,
    bool absolute, std::string_view imageFile);

} // namespace setup::nvr::presets
