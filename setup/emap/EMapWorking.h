#pragma once
// The working copies the e-map page edits: the map rows, the channel icons of the 16
// recorders and the recorders themselves (read only). Held by reference: the page never
// owns them, the set-up program's working copies do.
#include "common/db/Globals.h"
#include "common/emapdb/EMap.h"

#include <array>
#include <optional>
#include <vector>

namespace setup::emap {

using Module_DB_Access::EMapGroupInfo;
using Module_DB_Access::EMapIconInfo;
using Module_DB_Access::EMapIconSlot;
using Module_DB_Access::KDTInfo;
using Module_DB_Access::kMaxChannel;
using Module_DB_Access::kMaxKDT;

using GroupRows = std::vector<EMapGroupInfo>;
using IconRecords = std::array<EMapIconInfo, kMaxKDT>;
using Recorders = std::array<KDTInfo, kMaxKDT>;

struct Working {
    GroupRows& groups;
    IconRecords& icons;
    const Recorders& kdt;
};

// Channel slots 0 .. iKDT_Maxchannel - 1 of a recorder, never more than 64.
int ChannelCount(const KDTInfo& kdt);
// Server index of a recorder number, none outside 1-16.
std::optional<int> ServerOf(int recorder);

} // namespace setup::emap
