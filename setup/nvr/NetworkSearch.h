#pragma once
// One search of the local network for recorders through the device-search control: caption
// and mode set, the search run to its end, the devices read in the order the control
// reports them.
#include "setup/nvr/WizardState.h"

#include <vector>

namespace platform::scoutwell {
class Scoutwell;
}

namespace setup::nvr {

inline constexpr int kRecorderSearchMode = 8;

std::vector<FoundDevice> SearchRecorders(platform::scoutwell::Scoutwell& search);

} // namespace setup::nvr
