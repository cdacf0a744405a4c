#pragma once
// The recorder form's grids as data: the search list (page 1), the detection status list
// (page 2) and the channel list of the detail page (page 3).
#include "setup/grids/GridModel.h"
#include "setup/nvr/BatchDetection.h"
#include "setup/nvr/WizardState.h"

namespace setup::nvr {

grids::GridModel SearchListModel(const SearchList& list, int widthTwips);
grids::GridModel StatusModel(const std::vector<DetectStatusRow>& rows, int widthTwips);
// Channels 1..iKDT_Maxchannel; valid receives those with an address.
grids::GridModel ChannelListModel(const Module_DB_Access::KDTInfo& kdt, int widthTwips, int& valid);

} // namespace setup::nvr
