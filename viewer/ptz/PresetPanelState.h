#pragma once
// The preset page's state and its decisions, without widgets: which recorder and channel
// the page shows (the auto-pan buttons steer it too), the preset list while it is filled,
// and the patrol button. The widget (`PresetPanel`) shows what this record holds.
#include "common/db/Globals.h"
#include "viewer/ptz/PresetCommandPort.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::ptz {

struct PresetPanelState {
    // The recorder and channel last chosen; both start at 0 and keep their last value.
    int32_t server = 0;
    int32_t channel = 0;
    // True while a channel choice fills the preset list (a preset pick does nothing then);
    // it stays set after a choice that ended early.
    bool filling = false;
    std::vector<std::string> presets;
    bool presetsEnabled = true;
    bool patrolEnabled = false; // disabled until a channel says otherwise
    int32_t patrolCaption = kTextStart;
};

// The recorder list: one "n:name" per slot with an address.
std::vector<std::string> RecorderItems(const Module_DB_Access::KDTArray& servers);
// The PTZ channels of a recorder with an address: "n:name".
std::vector<std::string> ChannelItems(const Module_DB_Access::KDTInfo& server);

// A channel choice begins: the page's channel changes, the list is emptied and filling.
PresetPanelState BeginChannelChoice(PresetPanelState state, int32_t server, int32_t channel);
// The recorder's answer to a channel choice. A choice stopped by text 77 keeps filling and
// leaves the other controls as they were.
PresetPanelState AfterChannelChoice(PresetPanelState state, const PresetPageState& answer);
// The answer to a patrol press or to the patrol stop when PTZ is left.
PresetPanelState AfterPatrol(PresetPanelState state, const PresetPageState& answer);
// The channel the auto-pan buttons steer.
int32_t AutoPanChannel(const PresetPanelState& state);

} // namespace viewer::ptz
