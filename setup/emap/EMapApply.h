#pragma once
// The page's Cancel: the working e-map copies take the saved ones back, markers clear.
#include "setup/emap/EMapWorking.h"

namespace setup::emap {

void CancelEdits(const Working& w, const GroupRows& savedGroups, const IconRecords& savedIcons);
// Any e-map marker set in the working copies.
bool HasEdits(const Working& w);

} // namespace setup::emap
