/*
 * Rewrites the group-rights table and the per-recorder channel-rights table from GroupList(), each
 * by a delete followed by inserts inside InOneTransaction. The combined writer nests both, so
 * either both tables change or neither does.
 */
#include "setup/configdb/PrivilegeWriter.h"

#include "common/db/internal/FieldIO.h"
#include "setup/configdb/WriteTransaction.h"

namespace Module_DB_Access {

bool SaveGroupPrivilege()
{
    return InOneTransaction("Module_DB_Access - SaveGroupPrivilege", [](const platform::db::Connection& db) {
        db.execute("DELETE FROM GroupPrivilege");
        // One prepared insert is reused for every group; it is reset before each bind so every
        // group's values replace the previous ones.
        auto insert = db.prepare("INSERT INTO GroupPrivilege (GroupID, Name, Setting, Export, KDVControl, "
                                 "Live, Live_all) VALUES (?,?,?,?,?,?,?)");
        for (const auto& g : GroupList()) {
            using detail::toValue;
            const platform::db::Value row[] = { toValue(g.GroupID), g.Name, toValue(g.Setting),
                toValue(g.Export), toValue(g.KDVControl), toValue(g.Live), toValue(g.Live_all) };
            insert.reset();
            insert.bindAll(row);
            insert.step();
        }
    });
}

bool SaveNVRPrivilege(const KDTArray& recorders)
{
    return InOneTransaction("Module_DB_Access - SaveNVRPrivilege", [&](const platform::db::Connection& db) {
        db.execute("DELETE FROM NVRPrivilege");
        auto insert = db.prepare("INSERT INTO NVRPrivilege (GroupID, NVRID, CHPrivilege) VALUES (?,?,?)");
        // Rows are keyed by 1-based numbers: group index 2 with slot 4 becomes GroupID 3 and NVRID
        // 5. A slot with an empty sKDT_IP gets no row, so an unconfigured recorder leaves no
        // rights behind.
        for (int g = 0; g < kGroupCount; ++g) {
            for (int s = 0; s < kMaxKDT; ++s) {
                if (recorders[s].sKDT_IP.empty())
                    continue;
                const platform::db::Value row[] = { g + 1, s + 1, GroupList()[g].CHPrivilege[s] };
                insert.reset();
                insert.bindAll(row);
                insert.step();
            }
        }
    });
}

bool SaveGroupAndRecorderPrivileges(const KDTArray& recorders)
{
    // The outer transaction only opens the unit; the two writers called inside it do the work as
    // nested units.
    return InOneTransaction("Module_DB_Access - SaveGroupPrivilege", [&](const platform::db::Connection&) {
        if (!SaveGroupPrivilege() || !SaveNVRPrivilege(recorders))
            throw std::runtime_error("group rights not stored"); // not reached: a nested failure throws
    });
}

} // namespace Module_DB_Access
