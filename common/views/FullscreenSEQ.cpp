/*
 * Reads and replaces the sequence settings of full-screen windows in three tables that share one
 * layout. SeqTable holds what differs: the table and list column, the record member that takes the
 * list, whether DisplayMode is stored, and the log labels. get and save run the same code for all
 * three, and the six public functions only pick a table. Mode 1 works on the whole table
 * regardless of user and window; any other mode works on one user's window.
 */
#include "common/views/FullscreenSEQ.h"

#include "common/app/AppGlobals.h"
#include "common/views/DefaultStart.h"
#include "common/views/ViewDb.h"
#include "platform/db/Transaction.h"

namespace Module_DB_Access {
namespace {

// What differs between the three tables.
struct SeqTable {
    const char* table;
    const char* listColumn;
    // Pointer to the FullscreenSEQInfo member that holds this table's list, so r.*list reaches
    // ChannelList, NVRList or PatternList.
    std::string FullscreenSEQInfo::*list;
    // Only the by-channel table has a DisplayMode column; the other two neither read nor write it.
    bool hasDisplayMode;
    const char* getter;
    const char* saver;
};

constexpr SeqTable kByChannel { "FullscreenSEQByChannel", "ChannelList", &FullscreenSEQInfo::ChannelList,
    true, "GetMyFullscreenSEQByCH", "SaveFullscreenSEQByCH" };
constexpr SeqTable kByNVR { "FullscreenSEQByNVR", "NVRList", &FullscreenSEQInfo::NVRList, false,
    "GetMyFullscreenSEQByNVR", "SaveFullscreenSEQByNVR" };
constexpr SeqTable kByPattern { "FullscreenSEQPattern", "PatternList", &FullscreenSEQInfo::PatternList, false,
    "GetMyFullscreenSEQByPattern", "SaveFullscreenSEQByPattern" };

void get(const SeqTable& t, int16_t mode, std::string_view user, int16_t index, FullscreenSEQInfo& r)
{
    if (!detail::TableOpens(t.table))
        return;
    detail::step(detail::Label(t.getter), [&] {
        platform::db::Recordset rs;
        const std::string from = std::string("SELECT * FROM ") + t.table;
        // Mode 1 ignores user and index and takes the table's first row, whoever owns it.
        if (mode == 1)
            rs.openQuery(detail::Database(), from + " ORDER BY rowid LIMIT 1");
        else
            rs.openQuery(detail::Database(),
                from + " WHERE UserName = ? AND FullscreenID = ? ORDER BY rowid LIMIT 1",
                { user, static_cast<int>(index) });
        // ID -1 marks the record before its row is read. It is replaced by 1 for a missing row or
        // by the stored ID, and save treats a record that still holds a negative ID as a delete
        // only.
        r.ID = -1;
        // A missing row gives the defaults; DisplayMode is set to 16 here even for the tables that
        // do not store it.
        if (rs.eof()) {
            r.ID = 1;
            r.UserName = common::app::LoginUserName();
            r.FullscreenID = index;
            r.DurationTime = kDefaultSEQDuration_s;
            r.DisplayMode = kDefaultSplit;
            r.*t.list = std::string();
            r.DisplayAll = false;
            return;
        }
        detail::assign(r.ID, rs.field("ID"));
        detail::assign(r.UserName, rs.field("UserName"));
        detail::assign(r.FullscreenID, rs.field("FullscreenID"));
        detail::assign(r.DurationTime, rs.field("DurationTime"));
        // For the NVR and pattern tables, a found row leaves DisplayMode as the caller passed it
        // in.
        if (t.hasDisplayMode)
            detail::assign(r.DisplayMode, rs.field("DisplayMode"));
        detail::assign(r.*t.list, rs.field(t.listColumn));
        detail::assign(r.DisplayAll, rs.field("DisplayAll"));
    });
}

int16_t save(const SeqTable& t, int16_t mode, std::string_view user, const FullscreenSEQInfo& r)
{
    // Stays 0 unless the step reaches a commit, so a failed delete or insert returns 0 with the
    // transaction not committed.
    int16_t result = 0;
    detail::step(detail::Label(t.saver), [&] {
        using detail::toValue;
        const auto& db = detail::Database();
        platform::db::Transaction tx(db);
        // The old setting is deleted first, so every save replaces rather than adds; with mode 1
        // that empties the whole table and then writes one row.
        if (mode == 1)
            db.execute(std::string("DELETE FROM ") + t.table);
        else
            db.execute(std::string("DELETE FROM ") + t.table + " WHERE UserName = ? AND FullscreenID = ?",
                { user, toValue(r.FullscreenID) });
        // A negative ID commits the delete alone and returns -1, which clears the setting.
        if (r.ID < 0) {
            tx.commit();
            result = -1;
            return;
        }
        // The two INSERTs differ only in the DisplayMode column and its value.
        if (t.hasDisplayMode)
            db.execute(std::string("INSERT INTO ") + t.table
                    + " (ID, UserName, FullscreenID, DurationTime, DisplayMode, " + t.listColumn
                    + ", DisplayAll) VALUES (?, ?, ?, ?, ?, ?, ?)",
                { toValue(r.ID), r.UserName, toValue(r.FullscreenID), toValue(r.DurationTime),
                    toValue(r.DisplayMode), r.*t.list, toValue(r.DisplayAll) });
        else
            db.execute(std::string("INSERT INTO ") + t.table + " (ID, UserName, FullscreenID, DurationTime, "
                    + t.listColumn + ", DisplayAll) VALUES (?, ?, ?, ?, ?, ?)",
                { toValue(r.ID), r.UserName, toValue(r.FullscreenID), toValue(r.DurationTime), r.*t.list,
                    toValue(r.DisplayAll) });
        tx.commit();
        result = 1;
    });
    return result;
}

} // namespace

void GetMyFullscreenSEQByCH(int16_t mode, std::string_view user, int16_t index, FullscreenSEQInfo& record)
{
    get(kByChannel, mode, user, index, record);
}
void GetMyFullscreenSEQByNVR(int16_t mode, std::string_view user, int16_t index, FullscreenSEQInfo& record)
{
    get(kByNVR, mode, user, index, record);
}
void GetMyFullscreenSEQByPattern(
    int16_t mode, std::string_view user, int16_t index, FullscreenSEQInfo& record)
{
    get(kByPattern, mode, user, index, record);
}
int16_t SaveFullscreenSEQByCH(int16_t mode, std::string_view user, const FullscreenSEQInfo& record)
{
    return save(kByChannel, mode, user, record);
}
int16_t SaveFullscreenSEQByNVR(int16_t mode, std::string_view user, const FullscreenSEQInfo& record)
{
    return save(kByNVR, mode, user, record);
}
int16_t SaveFullscreenSEQByPattern(int16_t mode, std::string_view user, const FullscreenSEQInfo& record)
{
    return save(kByPattern, mode, user, record);
}

} // namespace Module_DB_Access
