#pragma once
// The preset page's decisions: the name rule, OK's entry checks, a store that either lands
// whole or leaves the slot as it was, the speed bar and the slot list's texts.
#include "common/db/KDTInfo.h"
#include "setup/deviceproto/PresetCommands.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace setup::nvr::presets {

using Module_DB_Access::KDTPresetInfo;

inline constexpr int kPresetNameMax = 15;

// Letters and digits only, at most 15: the recorders keep no other names.
bool PresetNameAllowed(std::string_view name);
// The name field after an edit (typed or pasted): an edit that breaks the rule is undone.
std::string PresetNameAfterEdit(std::string_view before, std::string_view edited);

// OK's entry checks for slot 1..8 (0: none chosen): 0 when the store may go on, else the
// text number to show (499 no slot, 698 no name, 500 name used by another slot).
int16_t PresetStoreCheck(const KDTPresetInfo& presets, int slot, std::string_view name);

// Absolute position the recorder reported for a store ("0" each for a camera without one).
struct PresetPosition {
    std::string pan = "0", tilt = "0", zoom = "0", focus = "0";
};

// The slot as the recorder is told of it before the preset list goes out.
KDTPresetInfo TentativeStore(const KDTPresetInfo& before, int slot, std::string_view name, int16_t channelNo,
    bool absolute, const PresetPosition& position);
// What the page keeps after a store: the stored slot when every request succeeded, else the
// slots exactly as they were (a later save must not store what the recorder refused).
KDTPresetInfo FinishStore(const KDTPresetInfo& before, const KDTPresetInfo& tentative, int slot,
    std::string_view name, std::string_view imageFile, bool succeeded);

// The deviceproto record of one channel for the preset-list document.
Module_XML::PresetInfo ToListRecord(const KDTPresetInfo& presets);

// "imgPreset_<server>_<channel>_<preset>"; the thumbnail adds "_1.jpg".
std::string PresetImagePrefix(int serverIndex, int channelIndex, int preset);

// Slot list item after a store: number (slot number while never stored), ":" and the name.
std::string SlotItemText(const KDTPresetInfo& presets, int slot);

// The speed bar from a channel's "min,max" range.
struct SpeedBar {
    double min = 1, max = 10, value = 5;
    bool shown = true;
};
SpeedBar SpeedBarFromRange(std::string_view range);
// A click at x of a bar `width` wide, kept inside the bar's range (its right edge is Max).
double SpeedFromClick(double x, double width, const SpeedBar& bar);
// The bar's value as an XML speed: rounded, halves to the even neighbour.
int16_t PadSpeed(double value);
// The bar's value as a parameter text: "5", "2.5".
std::string SpeedText(double value);

} // namespace setup::nvr::presets
