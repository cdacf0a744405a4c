#pragma once
// The writers of the group rights (GroupPrivilege, seven rows) and of the groups' channel
// rights per configured recorder (NVRPrivilege).
#include "common/db/Globals.h"

namespace Module_DB_Access {

// Each replaces its table in one transaction (a savepoint inside another writer's unit);
// false, tables unchanged and one error record, after a failure.
bool SaveGroupPrivilege();
// A row for every group and every recorder configured in `recorders` (the working list).
bool SaveNVRPrivilege(const KDTArray& recorders);
// Both, as one unit: the groups and their recorder rights never disagree.
bool SaveGroupAndRecorderPrivileges(const KDTArray& recorders);

} // namespace Module_DB_Access
