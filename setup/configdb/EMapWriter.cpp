/*
 * Replaces each e-map table from the in-memory lists by deleting all rows and then reusing one
 * prepared insert per row. All of this runs in one transaction, so a failure leaves the old rows.
 */
#include "setup/configdb/EMapWriter.h"

#include "common/db/Globals.h"
#include "common/db/internal/FieldIO.h"
#include "common/emapdb/EMap.h"
#include "setup/configdb/WriteTransaction.h"

namespace Module_DB_Access {

bool SaveEMapGroup()
{
    return InOneTransaction("Module_DB_Access - SaveEMapGroup", [](const platform::db::Connection& db) {
        db.execute("DELETE FROM EMapGroup");
        auto insert = db.prepare(
            "INSERT INTO EMapGroup (iMap_Type, iMap_ID, sName, sParent, dMapX, dMapY, dSMapX, "
            "dSMapY, dInfoX, dInfoY, iInfo_Position, sMap_Path) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
        // Every group is written in list order with no filtering.
        for (const auto& g : EMapGroupList()) {
            using detail::toValue;
            const platform::db::Value row[]
                = { toValue(g.iMap_Type), toValue(g.iMap_ID), g.sName, g.sParent, g.dMapX, g.dMapY, g.dSMapX,
                      g.dSMapY, g.dInfoX, g.dInfoY, toValue(g.iInfo_Position), g.sMap_Path };
            // Resetting lets the one prepared statement run again for the next row.
            insert.reset();
            insert.bindAll(row);
            insert.step();
        }
    });
}

bool SaveEMapIcon()
{
    return InOneTransaction("Module_DB_Access - SaveEMapIcon", [](const platform::db::Connection& db) {
        db.execute("DELETE FROM EMapIcon");
        auto insert
            = db.prepare("INSERT INTO EMapIcon (iKDT, iChannel, sParent, dMapX, dMapY, dInfoX, dInfoY, "
                         "iInfo_Position) VALUES (?,?,?,?,?,?,?,?)");
        // Only recorders with an IP and channels with a sub-channel IP get a row; iKDT and
        // iChannel are stored 1-based, so k = 0, c = 2 is stored as 1, 3.
        for (int k = 0; k < kMaxKDT; ++k) {
            const auto& kdt = KDTList()[k];
            if (kdt.sKDT_IP.empty())
                continue;
            for (int c = 0; c < kMaxChannel; ++c) {
                if (kdt.sSub_CH_IP[c].empty())
                    continue;
                const auto& icon = EMapIconList()[k].iconSlots[c];
                const platform::db::Value row[] = { k + 1, c + 1, icon.sParent, icon.dMapX, icon.dMapY,
                    icon.dInfoX, icon.dInfoY, detail::toValue(icon.iInfo_Position) };
                insert.reset();
                insert.bindAll(row);
                insert.step();
            }
        }
    });
}

} // namespace Module_DB_Access
