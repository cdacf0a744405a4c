/*
 * Implements the preset page's decisions over one channel's KDTPresetInfo record: the name rule
 * and OK's checks, a two-step store, the list record, slot texts and the speed bar. A store runs
 * TentativeStore first, and its copy is what the recorder is told. FinishStore then keeps that
 * copy plus the name and image only when every request succeeded; otherwise it returns the
 * original record untouched. Slots are 1-based throughout and map to array index slot - 1. An
 * out-of-range slot leaves the record unchanged.
 */
#include "setup/nvr/presets/PresetRules.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <sstream>

namespace setup::nvr::presets {

namespace {

bool validSlot(int slot)
{
    return slot >= 1 && slot <= Module_DB_Access::kMaxPreset;
}

std::string trimmed(std::string_view s)
{
    const auto first = s.find_first_not_of(' ');
    if (first == std::string_view::npos)
        return {};
    // Strips only spaces at both ends, not tabs; a string of only spaces becomes empty.
    return std::string(s.substr(first, s.find_last_not_of(' ') - first + 1));
}

} // namespace

bool PresetNameAllowed(std::string_view name)
{
    // An empty name passes this rule; PresetStoreCheck catches emptiness separately with 698.
    return name.size() <= kPresetNameMax && std::all_of(name.begin(), name.end(), [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    });
}

std::string PresetNameAfterEdit(std::string_view before, std::string_view edited)
{
    return std::string(PresetNameAllowed(edited) ? edited : before);
}

int16_t PresetStoreCheck(const KDTPresetInfo& presets, int slot, std::string_view name)
{
    if (!validSlot(slot))
        return 499;
    if (name.empty())
        return 698;
    // The slot being stored is skipped, so keeping a slot's own name is no clash; slot 3 named
    // "Door" while index 4 holds "Door" gives 500.
    for (int k = 0; k < Module_DB_Access::kMaxPreset; ++k)
        if (k != slot - 1 && presets.sSub_CH_PresetName[k] == name)
            return 500;
    return 0;
}

KDTPresetInfo TentativeStore(const KDTPresetInfo& before, int slot, std::string_view name, int16_t channelNo,
    bool absolute, const PresetPosition& position)
{
    KDTPresetInfo p = before;
    if (!validSlot(slot))
        return p;
    const int k = slot - 1;
    p.iPresetCH[k] = channelNo;
    // The tentative copy holds the trimmed name, while FinishStore later writes the name exactly
    // as passed.
    p.sSub_CH_PresetName[k] = trimmed(name);
    p.bPresetPTZABS[k] = absolute;
    p.iSub_CH_PresetNo[k] = static_cast<int16_t>(slot);
    p.sPresetPan[k] = position.pan;
    p.sPresetTilt[k] = position.tilt;
    p.sPresetZoom[k] = position.zoom;
    p.sPresetFocus[k] = position.focus;
    return p;
}

KDTPresetInfo FinishStore(const KDTPresetInfo& before, const KDTPresetInfo& tentative, int slot,
    std::string_view name, std::string_view imageFile, bool succeeded)
{
    if (!succeeded || !validSlot(slot))
        return before;
    KDTPresetInfo p = tentative;
    const int k = slot - 1;
    p.iSub_CH_PresetNo[k] = static_cast<int16_t>(slot);
    p.sSub_CH_PresetName[k] = std::string(name);
    p.sSub_CH_PresetImage[k] = std::string(imageFile);
    p.iPresetSyncMark[k] = 0;
    return p;
}

Module_XML::PresetInfo ToListRecord(const KDTPresetInfo& presets)
{
    Module_XML::PresetInfo r;
    for (int k = 0; k < Module_DB_Access::kMaxPreset; ++k) {
        r.iPresetID[k] = presets.iSub_CH_PresetNo[k];
        r.sSub_CH_Preset[k] = presets.sSub_CH_PresetName[k];
        r.iPresetCH[k] = presets.iPresetCH[k];
        r.sPresetPan[k] = presets.sPresetPan[k];
        r.sPresetTilt[k] = presets.sPresetTilt[k];
        r.sPresetZoom[k] = presets.sPresetZoom[k];
        r.sPresetFocus[k] = presets.sPresetFocus[k];
        r.bPresetABS[k] = presets.bPresetPTZABS[k];
    }
    return r;
}

std::string PresetImagePrefix(int serverIndex, int channelIndex, int preset)
{
    return "imgPreset_" + std::to_string(serverIndex) + "_" + std::to_string(channelIndex) + "_"
        + std::to_string(preset);
}

std::string SlotItemText(const KDTPresetInfo& presets, int slot)
{
    if (!validSlot(slot))
        return {};
    const int16_t no = presets.iSub_CH_PresetNo[slot - 1];
    // A slot whose number is still 0 shows its slot number instead: slot 2 named "Gate" gives
    // "2:Gate".
    return std::to_string(no != 0 ? no : slot) + ":" + presets.sSub_CH_PresetName[slot - 1];
}

SpeedBar SpeedBarFromRange(std::string_view range)
{
    if (range.empty())
        return {};
    const auto comma = range.find(',');
    const std::string a = std::string(range.substr(0, comma));
    // Without a comma, b stays empty, so "3" gives max 0 below min 3 and falls back to the default
    // bar.
    const std::string b
        = comma == std::string_view::npos ? std::string() : std::string(range.substr(comma + 1));
    // Equal ends, as in "5,5", mean no adjustable speed: a hidden 1..10 bar fixed at 1.
    if (a == b)
        return { 1, 10, 1, false };
    SpeedBar bar;
    // strtod yields 0 for unreadable text, so "x,8" becomes a 0..8 bar.
    bar.min = static_cast<float>(std::strtod(a.c_str(), nullptr));
    bar.max = static_cast<float>(std::strtod(b.c_str(), nullptr));
    if (bar.max < bar.min)
        return {}; // a range the camera cannot mean: keep the default bar
    // Starts at half of max, not the middle of the range: "2,8" starts at 4, while "6,8" gives 4,
    // which the clamp lifts to 6.
    bar.value = static_cast<float>(bar.max / 2);
    bar.value = std::clamp(bar.value, bar.min, bar.max);
    return bar;
}

double SpeedFromClick(double x, double width, const SpeedBar& bar)
{
    // A zero, negative or NaN width keeps the current value instead of dividing by it.
    if (!(width > 0))
        return bar.value;
    // Truncates and adds one: on a 100-wide 1..10 bar, x=0 gives 1, x=45 gives floor(4.5)+1=5, and
    // x=100 gives 11, clamped to 10.
    const double v = std::floor(x / width * bar.max) + 1;
    return std::clamp(v, bar.min, bar.max);
}

int16_t PadSpeed(double value)
{
    // nearbyint follows the current rounding mode; with the default, 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int16_t>(std::nearbyint(value));
}

std::string SpeedText(double value)
{
    std::ostringstream out;
    // Narrowing to float and the stream's default six significant digits make 5.0 print as "5"
    // with no trailing zeros.
    out << static_cast<float>(value);
    return out.str();
}

} // namespace setup::nvr::presets
