#pragma once
// Preset sequences (32858, 32859), a channel's preset list (32814), storing a preset (12297,
// 12301) and the position a recorder reports when it stores one, for recorders of the
// "KDT856" family.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

// One channel's eight preset slots as the preset page keeps them (slot k: preset k + 1).
struct PresetInfo {
    std::array<int16_t, Module_DB_Access::kMaxPreset> iPresetID {};
    std::array<std::string, Module_DB_Access::kMaxPreset> sSub_CH_Preset {};
    std::array<int16_t, Module_DB_Access::kMaxPreset> iPresetCH {};
    std::array<std::string, Module_DB_Access::kMaxPreset> sPresetPan {}, sPresetTilt {}, sPresetZoom {},
        sPresetFocus {};
    std::array<bool, Module_DB_Access::kMaxPreset> bPresetABS {};
    std::array<int16_t, Module_DB_Access::kMaxPreset> iPresetExcluded {};
};
using PresetTable = Module_DB_Access::PerChannel<PresetInfo>;

// list: preset numbers separated by ","; every field (an empty one too) is one item.
std::string Set_PresetSEQLIST_XML(int16_t channel, std::string_view list, int16_t dwell);
// Empty for a channel index outside 0..63.
std::string Set_PresetList_XML(const PresetTable& presets, int16_t channelIndex);
std::string GetPresetList_XML(int16_t channel);
// The sequence of one channel (32858): no UserData, the channel number inside CHList.
std::string GetPresetSeqList_XML(int16_t channel);
std::string StorePreset_XML(int16_t channel);
std::string SetPresetName_XML(int16_t channel, int16_t preset, std::string_view name);
// A 12297 or 12301 reply that lets the store go on: it came and its check by code is not
// negative (an empty reply means the recorder did not store the preset).
bool PresetStoreAccepted(std::string_view reply);
// Slot 0 of the four position texts from a 12297 reply; everything else empty.
PresetInfo Load_PresetABS_XML(std::string_view reply);

} // namespace Module_XML
