#pragma once
// The first page of the group rights dialog as a state record: the group's five rights,
// the recorder list and what OK stores. The first group's rights cannot be changed.
#include "common/db/Globals.h"

#include <array>
#include <cstdint>
#include <vector>

namespace setup::users {

// The boxes in their index order.
enum GroupRightBox : uint8_t { BoxSetting = 0, BoxExport = 1, BoxLive = 2, BoxLiveAll = 3, BoxKDV = 4 };
inline constexpr int kRightBoxes = 5;

struct GroupRightsState {
    int16_t group = 0;
    std::array<bool, kRightBoxes> boxes {};
    bool locked = false; // the first group
    bool okEnabled = false;
};

// Filled from the saved record; OK starts disabled whatever filling the boxes did.
GroupRightsState OpenGroupRights(const Module_DB_Access::GroupInfo& saved, int16_t group);
// An operator's click (or the recorder page's change of "All"): OK becomes enabled.
void ClickRightBox(GroupRightsState& s, int box, bool ticked);
// While "All" is ticked the recorder list takes no clicks.
bool RecorderListLocked(const GroupRightsState& s);
// OK: the five rights into the working record, marked for the save.
void StoreGroupRights(const GroupRightsState& s, Module_DB_Access::GroupInfo& working);

// The recorder list: the slots in use, in slot order (row n shows the n-th).
std::vector<int16_t> ListedRecorders(const Module_DB_Access::KDTArray& recorders);

} // namespace setup::users
