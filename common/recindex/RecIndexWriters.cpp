/*
 * Stores answered record-synchronisation segments in the per-server recording index tables, and
 * updates or deletes their rows. Each public procedure takes now, from RecIndexNow unless the
 * caller passes it. The stores go from storeSplit through storeSegment and replaceRow to
 * deleteRows, and that chain runs inside one transaction opened by inTransaction or saveSync. A
 * DbError thrown anywhere in the chain skips the commit. storeSplit cuts segments longer than an
 * hour into slices, storeSegment picks the table through IsFinishedSegment, and replaceRow deletes
 * the old row before it inserts the new one.
 */
#include "common/recindex/RecordIndex.h"

#include "common/time/Module_Time.h"
#include "common/time/PublicFunctionTime.h"
#include "common/time/modTimeZone.h"
#include "common/viewformats/NumberList.h"
#include "common/viewformats/RecFlagString.h"
#include "common/views/ViewDb.h"
#include "platform/db/DbError.h"
#include "platform/db/Transaction.h"

#include <cstdio>

namespace Module_DB_Access {
namespace {

using platform::db::DbError;
namespace vf = common::viewformats;

// Maps server number 1..16 and the finished flag to a quoted table name. Any other server number
// throws.
std::string tableOf(int16_t serverNumber, bool finished)
{
    const auto t = RecIndexTable(serverNumber, finished);
    if (!t)
        throw DbError("no recording index for server number " + std::to_string(serverNumber));
    return platform::db::quoteName(*t);
}

// The steps below run inside the caller's transaction.
void deleteRows(
    const platform::db::Connection& db, int16_t server, int16_t channel, int64_t begin, bool finished)
{
    // Removes every row of the channel with this begin, whatever its end.
    db.execute("DELETE FROM " + tableOf(server, finished) + " WHERE CH = ? AND lBeginTime = ?",
        { static_cast<int>(channel), static_cast<long long>(begin) });
}

void replaceRow(const platform::db::Connection& db, bool finished, int16_t server, int16_t channel,
    int64_t begin, int64_t end, std::string_view flags, int64_t returnTime, std::string_view beginUtc,
    int64_t now)
{
    // The delete runs even for a segment that begins after now. Such a segment is then removed but
    // not stored again.
    deleteRows(db, server, channel, begin, finished);
    if (now < begin)
        return;
    // The finished table stores the flags as re-encoded by WriteRecFlagString for the span. The
    // unfinished table stores them as given.
    const std::string stored = finished ? vf::WriteRecFlagString(begin, end, flags) : std::string(flags);
    db.execute("INSERT INTO " + tableOf(server, finished)
            + " (CH, lBeginTime, lEndTime, Rec, lReturnTime, TimeUTC) VALUES (?, ?, ?, ?, ?, ?)",
        { static_cast<int>(channel), static_cast<long long>(begin), static_cast<long long>(end), stored,
            static_cast<long long>(returnTime), beginUtc });
}

void storeSegment(const platform::db::Connection& db, const RecSyncRec& entry, int16_t channel,
    std::string_view flags, int64_t now)
{
    // A segment that begins in the future leaves both tables untouched.
    if (now < entry.lBeginTime)
        return;
    // The unfinished row is always removed first. When the segment counts as finished, replaceRow
    // also replaces the finished-table row, so the row moves from one table to the other.
    deleteRows(db, static_cast<int16_t>(entry.lServer), channel, entry.lBeginTime, false);
    const bool finished = vf::IsFinishedSegment(entry.lBeginTime, entry.lEndTime, flags);
    const auto utc = Module_PublicFunction::SecondsToNVRTime(entry.lBeginTime);
    // The begin time must convert to the recorder's time text, which goes into TimeUTC. Otherwise
    // the transaction is not committed.
    if (!utc)
        throw DbError("begin time " + std::to_string(entry.lBeginTime) + " is no calendar time");
    replaceRow(db, finished, static_cast<int16_t>(entry.lServer), channel, entry.lBeginTime, entry.lEndTime,
        flags, entry.lReturnTime, *utc, now);
}

void storeSplit(const platform::db::Connection& db, const RecSyncRec& entry, int16_t channel,
    std::string_view flags, int64_t now)
{
    // Nothing is stored when either the entry's segment text or the given flags is empty.
    if (entry.sSegData.empty() || flags.empty())
        return;
    if (entry.lEndTime - entry.lBeginTime <= vf::kHour_s) {
        storeSegment(db, entry, channel, flags, now);
        return;
    }
    // A segment longer than an hour is parsed into slices. Each slice is stored as a copy of the
    // entry with the slice's own span and flags. A parse problem throws, and none of the slices
    // are committed.
    const auto parsed = vf::ParseRecFlagString(entry.lBeginTime, entry.lEndTime, flags);
    if (!parsed.ok())
        throw DbError("segment " + std::to_string(entry.lBeginTime) + "-" + std::to_string(entry.lEndTime)
            + ": " + parsed.problem);
    for (const auto& slice : parsed.slices) {
        RecSyncRec hourEntry = entry;
        hourEntry.lBeginTime = slice.begin;
        hourEntry.lEndTime = slice.end;
        hourEntry.sSegData = slice.flags;
        storeSegment(db, hourEntry, channel, slice.flags, now);
    }
}

template <class F> void inTransaction(std::string_view procedure, F&& f)
{
    // Commits only after f returns. A throw inside f skips the commit.
    detail::step(detail::Label(procedure), [&] {
        const auto& db = detail::Database();
        platform::db::Transaction t(db);
        f(db);
        t.commit();
    });
}

int16_t saveSync(const char* procedure, std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel,
    std::string_view flags, int64_t now)
{
    int16_t result = 0;
    detail::step(detail::Label(procedure), [&] {
        // An index outside the queue ends the step with result 0.
        if (queueIndex < 0 || static_cast<size_t>(queueIndex) >= queue.size())
            throw DbError("queue index " + std::to_string(queueIndex) + " is outside the queue");
        auto& entry = queue[static_cast<size_t>(queueIndex)];
        // The flags are written into the queue entry before anything is stored. Empty flags
        // therefore clear the entry's segment text, and the entry keeps the new text even if
        // storing then fails.
        entry.sSegData = std::string(flags);
        if (!entry.sSegData.empty()) {
            const auto& db = detail::Database();
            platform::db::Transaction t(db);
            storeSplit(db, entry, channel, entry.sSegData, now);
            t.commit();
        }
        // Set only when the whole step body completed, so any error leaves 0.
        result = 1;
    });
    return result;
}

} // namespace

int64_t RecIndexNow()
{
    return modTimeZone::GetUnixTime(Module_Time::LocalNow());
}

std::optional<std::string> RecIndexTable(int16_t serverNumber, bool finished)
{
    // For example, server 3 gives "RecDataNoFinished0003"; "%04d" pads the number to four digits,
    // which digits[8] holds with room to spare.
    if (serverNumber < 1 || serverNumber > kMaxRecIndexServer)
        return std::nullopt;
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", static_cast<int>(serverNumber));
    return std::string(finished ? "RecData" : "RecDataNoFinished") + digits;
}

int16_t SaveRECSynctoDB(
    std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel, std::string_view flags)
{
    return SaveRECSynctoDB(queue, queueIndex, channel, flags, RecIndexNow());
}
int16_t SaveRECSynctoDB(
    std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel, std::string_view flags, int64_t now)
{
    // Both Save*SynctoDB functions share saveSync and differ only in their logged label; the queue
    // the caller passes decides which one is filled.
    return saveSync("SaveRECSynctoDB", queue, queueIndex, channel, flags, now);
}
int16_t SaveProRECSynctoDB(
    std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel, std::string_view flags)
{
    return SaveProRECSynctoDB(queue, queueIndex, channel, flags, RecIndexNow());
}
int16_t SaveProRECSynctoDB(
    std::vector<RecSyncRec>& queue, int16_t queueIndex, int16_t channel, std::string_view flags, int64_t now)
{
    return saveSync("SaveProRECSynctoDB", queue, queueIndex, channel, flags, now);
}

void SaveRECSegmentSplitToDB(const RecSyncRec& entry, int16_t channel, std::string_view flags)
{
    SaveRECSegmentSplitToDB(entry, channel, flags, RecIndexNow());
}
void SaveRECSegmentSplitToDB(const RecSyncRec& entry, int16_t channel, std::string_view flags, int64_t now)
{
    inTransaction(
        "SaveRECSegmentSplitToDB", [&](const auto& db) { storeSplit(db, entry, channel, flags, now); });
}

void SaveRecIndexToDB(const RecSyncRec& entry, int16_t channel, std::string_view flags)
{
    SaveRecIndexToDB(entry, channel, flags, RecIndexNow());
}
void SaveRecIndexToDB(const RecSyncRec& entry, int16_t channel, std::string_view flags, int64_t now)
{
    inTransaction("SaveRecIndexToDB", [&](const auto& db) { storeSegment(db, entry, channel, flags, now); });
}

void UpdateRECIndexToRECMDB(bool finished, int16_t serverNumber, int16_t channel, int64_t begin, int64_t end,
    std::string_view flags, int64_t returnTime, std::string_view beginUtc)
{
    UpdateRECIndexToRECMDB(
        finished, serverNumber, channel, begin, end, flags, returnTime, beginUtc, RecIndexNow());
}
void UpdateRECIndexToRECMDB(bool finished, int16_t serverNumber, int16_t channel, int64_t begin, int64_t end,
    std::string_view flags, int64_t returnTime, std::string_view beginUtc, int64_t now)
{
    inTransaction("UpdateRECIndexToRECMDB", [&](const auto& db) {
        replaceRow(db, finished, serverNumber, channel, begin, end, flags, returnTime, beginUtc, now);
    });
}

void DeleteRecSyncData(int16_t serverNumber, int16_t channel, int64_t begin, bool finished)
{
    // A single DELETE, run without an explicit transaction.
    detail::step(detail::Label("DeleteRecSyncData"),
        [&] { deleteRows(detail::Database(), serverNumber, channel, begin, finished); });
}

void UpdateReturnTimeToDB(
    int16_t serverNumber, std::string_view channelList, int64_t begin, int64_t end, int64_t returnTime)
{
    inTransaction("UpdateReturnTimeToDB", [&](const auto& db) {
        // The parameter order follows the SQL: the return time, begin and end, then one parameter
        // per channel. For example, "1,3" adds two values and the placeholders "?, ?".
        std::vector<platform::db::Value> params { static_cast<long long>(returnTime),
            static_cast<long long>(begin), static_cast<long long>(end) };
        std::string in;
        for (const auto& e : vf::ParseNumberList(channelList)) {
            // Any list entry that is not a number throws, so neither table is updated.
            if (!e.value)
                throw DbError(
                    "channel list \"" + std::string(channelList) + "\" is not a list of channel numbers");
            in += in.empty() ? "?" : ", ?";
            params.emplace_back(static_cast<int>(*e.value));
        }
        // An empty channel list changes nothing.
        if (in.empty())
            return;
        // Both tables get the same statement and parameters. Only rows whose begin and end both
        // match exactly are updated.
        for (bool finished : { true, false })
            db.execute("UPDATE " + tableOf(serverNumber, finished)
                    + " SET lReturnTime = ? WHERE lBeginTime = ? AND lEndTime = ? AND CH IN (" + in + ")",
                params);
    });
}

} // namespace Module_DB_Access
