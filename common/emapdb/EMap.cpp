/*
 * Keeps the e-map lists in one function-local static and fills them from the EMapGroup and
 * EMapIcon tables. GetEMapGroup replaces the group list and sizes the edit list to match it.
 * GetEMapIconEx writes into the fixed icon array in place, indexed by recorder and channel. Both
 * loaders first check detail::TableOpens and run database work inside detail::step, which takes a
 * label and a lambda. ResetEMapGlobals assigns a value-initialised EMapGlobals, clearing all three
 * members at once.
 */
#include "common/emapdb/EMap.h"

#include "common/views/ViewDb.h"
#include "platform/db/DbError.h"

namespace Module_DB_Access {
namespace {

struct EMapGlobals {
    std::vector<EMapGroupInfo> groups;
    std::vector<EMapGroupInfo> editGroups;
    std::array<EMapIconInfo, kMaxKDT> icons;
};

// The function-local static gives one shared instance, built on the first call.
EMapGlobals& globals()
{
    static EMapGlobals g;
    return g;
}

// The single entry used when the group table is empty. Only sName is set; every other field keeps
// its default.
EMapGroupInfo homeMap()
{
    EMapGroupInfo home;
    home.sName = kHomeMapName;
    return home;
}

// Number columns: a Null is logged and leaves the field.
void readDouble(std::string_view label, const platform::db::Recordset& rs, const char* column, double& field)
{
    detail::step(label, [&] { field = rs.field(column).toDouble(); });
}

} // namespace

std::vector<EMapGroupInfo>& EMapGroupList()
{
    return globals().groups;
}
std::vector<EMapGroupInfo>& EMapGroupEditList()
{
    return globals().editGroups;
}
std::array<EMapIconInfo, kMaxKDT>& EMapIconList()
{
    return globals().icons;
}
void ResetEMapGlobals()
{
    // Assigning a fresh value empties both vectors and returns every icon slot and bChanged marker
    // to its default.
    globals() = EMapGlobals {};
}

bool GetEMapGroup()
{
    const auto label = detail::Label("GetEMapGroup");
    // A table that does not open returns false before either list is touched.
    if (!detail::TableOpens("EMapGroup"))
        return false;
    platform::db::Recordset rs;
    // If the query step fails, the function still returns true and leaves both lists unchanged.
    if (!detail::step(label, [&] {
            rs.openQuery(detail::Database(), "SELECT * FROM EMapGroup ORDER BY iMap_Type, iMap_ID, rowid");
        }))
        return true;
    auto& list = EMapGroupList();
    const auto n = rs.recordCount();
    // For an empty table, both lists become the single home map entry.
    if (n == 0) {
        list.assign(1, homeMap());
        EMapGroupEditList().assign(1, homeMap());
        return true;
    }
    // Both lists are sized to the row count, but only the group list gets the values read; the
    // edit list keeps default entries.
    list.assign(static_cast<size_t>(n), EMapGroupInfo {});
    EMapGroupEditList().assign(static_cast<size_t>(n), EMapGroupInfo {});
    for (int64_t i = 0; i < n; ++i) {
        rs.moveTo(i);
        auto& e = list[static_cast<size_t>(i)];
        detail::read(label, rs, "iMap_Type", e.iMap_Type);
        detail::read(label, rs, "iMap_ID", e.iMap_ID);
        detail::read(label, rs, "sName", e.sName);
        detail::read(label, rs, "sParent", e.sParent);
        readDouble(label, rs, "dMapX", e.dMapX);
        readDouble(label, rs, "dMapY", e.dMapY);
        readDouble(label, rs, "dSMapX", e.dSMapX);
        readDouble(label, rs, "dSMapY", e.dSMapY);
        readDouble(label, rs, "dInfoX", e.dInfoX);
        readDouble(label, rs, "dInfoY", e.dInfoY);
        detail::read(label, rs, "iInfo_Position", e.iInfo_Position);
        detail::read(label, rs, "sMap_Path", e.sMap_Path);
    }
    return true;
}

bool GetEMapIconEx()
{
    const auto label = detail::Label("GetEMapIconEx");
    if (!detail::TableOpens("EMapIcon"))
        return false;
    // The whole loop runs in one step whose result is ignored, so the function returns true even
    // if the query fails. Slots are not cleared first, and a later row for the same recorder and
    // channel overwrites an earlier one in rowid order.
    detail::step(label, [&] {
        platform::db::Recordset rs;
        rs.openQuery(detail::Database(), "SELECT * FROM EMapIcon ORDER BY rowid");
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            int16_t kdt = 0, channel = 0;
            detail::read(label, rs, "iKDT", kdt);
            detail::read(label, rs, "iChannel", channel);
            // The bounds are checked before indexing. For example, recorder 0 or channel
            // kMaxChannel + 1 would index outside the arrays.
            if (kdt < 1 || kdt > kMaxKDT || channel < 1 || channel > kMaxChannel) {
                Module_Log::LogError(label,
                    "icon row of recorder " + std::to_string(kdt) + " channel " + std::to_string(channel)
                        + " is outside the recorders and channels; skipped");
                continue;
            }
            // The values are 1-based in the table, so recorder 3, channel 10 lands in
            // EMapIconList()[2].iconSlots[9].
            auto& slot
                = EMapIconList()[static_cast<size_t>(kdt - 1)].iconSlots[static_cast<size_t>(channel - 1)];
            detail::read(label, rs, "sParent", slot.sParent);
            readDouble(label, rs, "dMapX", slot.dMapX);
            readDouble(label, rs, "dMapY", slot.dMapY);
            readDouble(label, rs, "dInfoX", slot.dInfoX);
            readDouble(label, rs, "dInfoY", slot.dInfoY);
            detail::read(label, rs, "iInfo_Position", slot.iInfo_Position);
        }
    });
    return true;
}

} // namespace Module_DB_Access
