/*
 * CancelEdits copies the saved group rows and icon records back over the working copies and clears
 * every change marker in them, so HasEdits reports false right after a cancel.
 */
#include "setup/emap/EMapApply.h"

#include <algorithm>
#include <functional>

namespace setup::emap {

void CancelEdits(const Working& w, const GroupRows& savedGroups, const IconRecords& savedIcons)
{
    w.groups = savedGroups;
    for (auto& g : w.groups)
        g.bChanged = false;
    w.icons = savedIcons;
    for (auto& i : w.icons)
        i.bChanged = {};
}

bool HasEdits(const Working& w)
{
    return std::ranges::any_of(w.groups, &EMapGroupInfo::bChanged)
        || std::ranges::any_of(
            w.icons, [](const EMapIconInfo& i) { return std::ranges::any_of(i.bChanged, std::identity {}); });
}

} // namespace setup::emap
