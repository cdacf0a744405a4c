/*
 * Loads, replaces and deletes rows of the Pattern table through the shared PatternList.
 * GetMyPattern fills the list in rowid order. SaveMyPattern writes the list back in one
 * transaction by deleting the old rows and inserting each named entry, then clears bChanged on
 * those entries. DelMyPattern removes rows by owner and name directly, without touching the list.
 */
#include "common/views/Patterns.h"

#include "common/views/ViewDb.h"
#include "common/views/ViewGlobals.h"
#include "platform/db/Transaction.h"

namespace Module_DB_Access {

void GetMyPattern(int16_t mode, std::string_view owner)
{
    const auto label = detail::Label("GetMyPattern");
    if (!detail::TableOpens("Pattern"))
        return;
    detail::step(label, [&] {
        platform::db::Recordset rs;
        if (mode == 1)
            rs.openQuery(detail::Database(), "SELECT * FROM Pattern ORDER BY rowid");
        else
            rs.openQuery(
                detail::Database(), "SELECT * FROM Pattern WHERE sOwner = ? ORDER BY rowid", { owner });
        auto& list = PatternList();
        const auto n = rs.recordCount();
        // An empty result still leaves one entry, marked by iID -1, so PatternList is never empty
        // after this read completes.
        if (n == 0) {
            list.assign(1, PatternInfo {});
            list[0].iID = -1;
            return;
        }
        list.assign(static_cast<size_t>(n), PatternInfo {});
        for (int64_t i = 0; i < n; ++i) {
            // Rows are read by position with moveTo, so entry i is the i-th row in rowid order.
            rs.moveTo(i);
            auto& e = list[static_cast<size_t>(i)];
            detail::assign(e.iID, rs.field("iID"));
            detail::assign(e.sOwner, rs.field("sOwner"));
            detail::assign(e.iSplit, rs.field("iSplit"));
            detail::assign(e.sCHSequence, rs.field("sCHSequence"));
            detail::assign(e.sName, rs.field("sName"));
            e.bChanged = false;
        }
    });
}

bool SaveMyPattern(int16_t mode, std::string_view owner)
{
    return detail::step(detail::Label("SaveMyPattern"), [&] {
        const auto& db = detail::Database();
        platform::db::Transaction t(db);
        if (mode == 1)
            db.execute("DELETE FROM Pattern");
        else
            db.execute("DELETE FROM Pattern WHERE sOwner = ?", { owner });
        for (const auto& e : PatternList()) {
            // Unnamed entries are not stored, so an entry whose name was cleared disappears from
            // the table on this save.
            if (e.sName.empty())
                continue;
            db.execute("INSERT INTO Pattern (iID, sOwner, iSplit, sCHSequence, sName) VALUES (?, ?, ?, ?, ?)",
                { detail::toValue(e.iID), e.sOwner, detail::toValue(e.iSplit), e.sCHSequence, e.sName });
        }
        t.commit();
        // bChanged is cleared only after the commit, so a failed save leaves the flags set;
        // unnamed entries keep theirs in every case.
        for (auto& e : PatternList())
            if (!e.sName.empty())
                e.bChanged = false;
    });
}

void DelMyPattern(std::string_view owner, std::string_view name)
{
    detail::step(detail::Label("DelMyPattern"), [&] {
        detail::Database().execute("DELETE FROM Pattern WHERE sOwner = ? AND sName = ?", { owner, name });
    });
}

} // namespace Module_DB_Access
