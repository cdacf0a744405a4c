/*
 * Holds the preset page's decisions as plain functions that take the state by value and return the
 * updated copy. A channel choice runs `BeginChannelChoice` first and `AfterChannelChoice` once the
 * recorder answers. A patrol answer goes through `AfterPatrol`. The list items are "n:name" with a
 * 1-based n, which the panel reads back into indexes.
 */
#include "viewer/ptz/PresetPanelState.h"

#include <algorithm>

namespace viewer::ptz {

std::vector<std::string> RecorderItems(const Module_DB_Access::KDTArray& servers)
{
    std::vector<std::string> items;
    // Slots without an address are skipped, but each item keeps its slot number. For example,
    // addresses in slots 0 and 2 give "1:…" and "3:…".
    for (size_t s = 0; s < servers.size(); ++s)
        if (!servers[s].sKDT_IP.empty())
            items.push_back(std::to_string(s + 1) + ":" + servers[s].sKDT_Name);
    return items;
}

std::vector<std::string> ChannelItems(const Module_DB_Access::KDTInfo& server)
{
    std::vector<std::string> items;
    if (server.sKDT_IP.empty())
        return items;
    // A negative channel count lists nothing, and a count above the channel capacity is cut to it.
    const int count = std::clamp<int>(server.iKDT_Maxchannel, 0, Module_DB_Access::kMaxChannel);
    for (size_t c = 0; c < static_cast<size_t>(count); ++c)
        if (!server.sSub_CH_IP[c].empty() && server.bSub_CH_PTZ[c])
            items.push_back(std::to_string(c + 1) + ":" + server.sSub_CH_Name[c]);
    return items;
}

PresetPanelState BeginChannelChoice(PresetPanelState state, int32_t server, int32_t channel)
{
    state.server = server;
    state.channel = channel;
    state.filling = true;
    state.presets.clear();
    return state;
}

PresetPanelState AfterChannelChoice(PresetPanelState state, const PresetPageState& answer)
{
    // When a text is shown, the state returns as it was, still filling with an empty list.
    if (answer.shownText != 0)
        return state;
    state.presets = answer.presets;
    state.filling = false;
    state.presetsEnabled = answer.presetsEnabled;
    state = AfterPatrol(std::move(state), answer);
    if (!state.presetsEnabled) // without the right the list is shown but cannot be used
        state.patrolEnabled = false;
    return state;
}

PresetPanelState AfterPatrol(PresetPanelState state, const PresetPageState& answer)
{
    // An unset field in the answer keeps the current value.
    if (answer.patrolEnabled)
        state.patrolEnabled = *answer.patrolEnabled;
    if (answer.patrolCaption != 0)
        state.patrolCaption = answer.patrolCaption;
    return state;
}

int32_t AutoPanChannel(const PresetPanelState& state)
{
    // This is the inverse of how `ShowChannel` splits a code.
    return state.server * Module_DB_Access::kMaxChannel + state.channel;
}

} // namespace viewer::ptz
