#pragma once
// The settings form's two grids as data: the channel choice of page 0 and the one-channel
// settings row of page 1. Header pictures of the choice grid are image-list positions.
#include "setup/analytics/settings/IntelligentForm.h"
#include "setup/grids/GridModel.h"

#include <array>

namespace setup::analytics {

// Image-list positions of the choice grid's header pictures, columns 3 to 7.
inline constexpr std::array<int, 5> kChoiceHeaderIcons { 6, 7, 15, 16, 23 };

// Channels without an analytics id and without the camera event; a scroll bar from 11
// channels with an address, listed or not.
grids::GridModel ChannelChoiceGrid(const IntelligentFormState& state, int gridWidthTwips);
grids::GridModel ChannelSettingsGrid(const IntelligentFormState& state, int gridWidthTwips);

} // namespace setup::analytics
