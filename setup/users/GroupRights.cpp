/*
 * Turns a saved group record into the five-box state of the rights page, records the operator's
 * ticks, and on OK writes them back as 0 or 1 into the working record with bModified set.
 * ListedRecorders picks the recorder slots the page lists.
 */
#include "setup/users/GroupRights.h"

namespace setup::users {

namespace db = Module_DB_Access;

GroupRightsState OpenGroupRights(const db::GroupInfo& saved, int16_t group)
{
    GroupRightsState s;
    s.group = group;
    s.boxes = { saved.Setting != 0, saved.Export != 0, saved.Live != 0, saved.Live_all != 0,
        saved.KDVControl != 0 };
    // Only group 0 is locked.
    s.locked = group == 0;
    return s;
}

void ClickRightBox(GroupRightsState& s, int box, bool ticked)
{
    // An out-of-range box index leaves the state unchanged, OK included.
    if (box < 0 || box >= kRightBoxes)
        return;
    s.boxes[box] = ticked;
    s.okEnabled = true;
}

bool RecorderListLocked(const GroupRightsState& s)
{
    return s.boxes[BoxLiveAll];
}

void StoreGroupRights(const GroupRightsState& s, db::GroupInfo& working)
{
    const auto v = [&](int box) { return static_cast<int16_t>(s.boxes[box] ? 1 : 0); };
    working.Setting = v(BoxSetting);
    working.Export = v(BoxExport);
    working.Live = v(BoxLive);
    working.KDVControl = v(BoxKDV);
    working.Live_all = v(BoxLiveAll);
    working.bModified = true;
}

std::vector<int16_t> ListedRecorders(const db::KDTArray& recorders)
{
    std::vector<int16_t> listed;
    // A slot is listed when its IP text is not empty; with IPs only in slots 0 and 3 the result is
    // {0, 3}, so row 1 shows slot 3.
    for (int s = 0; s < db::kMaxKDT; ++s)
        if (!recorders[s].sKDT_IP.empty())
            listed.push_back(static_cast<int16_t>(s));
    return listed;
}

} // namespace setup::users
