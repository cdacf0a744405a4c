/*
 * Answers the record synchronisation's questions from the per-server recording index tables: which
 * unfinished segment to ask for next, which channels lag furthest behind in the finished table,
 * what span to ask those channels for, and the newest synchronised event time. Each query runs as
 * one labelled detail::step. tableOf throws DbError for a server number that RecIndexTable
 * rejects, and this throw ends the step before any SQL runs. GetDBNewestSegmentInCurrentTime calls
 * GetMaxTimeOfCHListForMinumValue and decodes its string vector. GetFrontTimeNoFinishItem also
 * writes: empty hours it meets are stored again through SaveRecIndexToDB. Both segment queries use
 * ChannelPick to keep the channels with the earliest return time.
 */
#include "common/recindex/RecordIndex.h"

#include "common/viewformats/NumberList.h"
#include "common/viewformats/RecFlagString.h"
#include "common/views/ViewDb.h"
#include "platform/db/DbError.h"

#include <algorithm>

namespace Module_DB_Access {
namespace {

using platform::db::DbError;
namespace vf = common::viewformats;

// The largest span GetDBNewestSegmentInCurrentTime asks for.
constexpr int64_t kDay_s = 86400;

// Gives the quoted name of the finished or unfinished table of server number 1..16. Any other
// number throws, so no query is ever built around a missing name.
std::string tableOf(int16_t serverNumber, bool finished)
{
    const auto t = RecIndexTable(serverNumber, finished);
    if (!t)
        throw DbError("no recording index for server number " + std::to_string(serverNumber));
    return platform::db::quoteName(*t);
}

// Gives "3,5,9" for {3,5,9}, and "" for an empty vector.
std::string join(const std::vector<int32_t>& channels)
{
    std::string out;
    for (auto ch : channels)
        out += (out.empty() ? "" : ",") + std::to_string(ch);
    return out;
}

// The channels of one segment that were answered least recently: a current return time
// of 0 counts as not yet set.
struct ChannelPick {
    int64_t returnTime = 0;
    std::vector<int32_t> channels;
    // Trace: offer(2,100) gives 100/{2}; offer(5,100) gives 100/{2,5}; offer(7,50) gives 50/{7}.
    void offer(int32_t channel, int64_t rowReturnTime)
    {
        if (returnTime == 0 || returnTime > rowReturnTime) {
            returnTime = rowReturnTime;
            channels = { channel };
        } else if (returnTime == rowReturnTime) {
            channels.push_back(channel);
        }
    }
};

} // namespace

bool GetFrontTimeNoFinishItem(RecSyncRec& entry, int16_t mode)
{
    return GetFrontTimeNoFinishItem(entry, mode, RecIndexNow());
}

// The caller must set entry.lServer first. sCHList is cleared first, so on a miss it is left
// empty.
bool GetFrontTimeNoFinishItem(RecSyncRec& entry, int16_t mode, int64_t now)
{
    bool found = false;
    detail::step(detail::Label("GetFrontTimeNoFinishItem"), [&] {
        entry.sCHList.clear();
        const auto table = tableOf(static_cast<int16_t>(entry.lServer), false);
        platform::db::Recordset rs;
        // The single parameter ?1 is used three times. The subqueries find the end and begin of
        // the newest row that has ended, and the outer query returns every row with both values.
        // Example: with now 5000 and rows ch1 1000-4600, ch2 1000-4600 and ch3 0-3600, the result
        // is ch1 and ch2.
        if (mode == 0) {
            // The newest segment that has ended, with every channel that shares it (the
            // ties of "top 1").
            const std::string newest = "(SELECT %s FROM " + table
                + " WHERE lEndTime < ?1 ORDER BY lEndTime DESC, lBeginTime DESC LIMIT 1)";
            auto pick = [&](const char* column) {
                std::string q = newest;
                // Puts the column name in place of the placeholder; for example, pick("lEndTime")
                // selects lEndTime from the newest row.
                q.replace(q.find("%s"), 2, column);
                return q;
            };
            rs.openQuery(detail::Database(),
                "SELECT * FROM " + table + " WHERE lEndTime < ?1 AND lEndTime = " + pick("lEndTime")
                    + " AND lBeginTime = " + pick("lBeginTime") + " ORDER BY rowid",
                { static_cast<long long>(now) });
        } else
            rs.openQuery(detail::Database(),
                "SELECT * FROM " + table
                    + " WHERE lEndTime > ? AND (lEndTime - lBeginTime) > 3600 ORDER BY lEndTime DESC, "
                      "lBeginTime DESC",
                { static_cast<long long>(now) });
        // With no rows, found stays false and the entry keeps its other fields.
        if (rs.eof())
            return;
        entry.lReturnTime = 0;
        ChannelPick pick;
        int64_t begin = 0, end = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const int32_t ch = rs.field("CH").toInt32();
            const int64_t b = rs.field("lBeginTime").toInt64();
            const int64_t e = rs.field("lEndTime").toInt64();
            // A null return time is read as 0, which ChannelPick treats as not set.
            const int64_t rt = rs.field("lReturnTime").isNull() ? 0 : rs.field("lReturnTime").toInt64();
            // The row is rewritten with all-'0' flags of kDetailedHourSlices length and with send
            // and return times of now. SaveRecIndexToDB deletes the unfinished row first, in its
            // own transaction. The row is then left out of the pick.
            if (e - b == vf::kHour_s && rs.field("Rec").textOrEmpty() == "0") {
                // An empty hour left among the unfinished rows: it is finished.
                RecSyncRec moved = entry;
                moved.lBeginTime = b;
                moved.lEndTime = e;
                moved.lSendTime = now;
                moved.lReturnTime = now;
                const std::string zeros(vf::kDetailedHourSlices, '0');
                moved.sSegData = zeros;
                SaveRecIndexToDB(moved, static_cast<int16_t>(ch), zeros, now);
                continue;
            }
            // Keeps the span with the latest end, with ties broken by the latest begin. A better
            // span restarts the pick with that row's channel, and rows with the same span add
            // their channels. In mode 0 every row shares one span, so all of its channels are
            // collected.
            if (!found || e > end || (e == end && b > begin)) {
                found = true;
                begin = b;
                end = e;
                pick = ChannelPick { rt, { ch } };
            } else if (b == begin && e == end) {
                pick.offer(ch, rt);
            }
        }
        // found is still false when every row was an empty hour that was moved away.
        if (found) {
            entry.lBeginTime = begin;
            entry.lEndTime = end;
            entry.lSendTime = now;
            entry.lReturnTime = pick.returnTime;
            entry.sCHList = join(pick.channels);
        }
    });
    return found;
}

// serverIndex is 0-based; its table is server number serverIndex + 1. Example: newest ends of CH1
// 7200, CH2 3600 and CH3 3600 give {"3600","2","3"}.
std::vector<std::string> GetMaxTimeOfCHListForMinumValue(int16_t serverIndex)
{
    std::vector<std::string> out;
    const bool ok = detail::step(detail::Label("GetMaxTimeOfCHListForMinumValue"), [&] {
        platform::db::Recordset rs;
        rs.openQuery(detail::Database(),
            "SELECT MAX(lEndTime) AS lMaxEnd, CH FROM " + tableOf(static_cast<int16_t>(serverIndex + 1), true)
                + " GROUP BY CH ORDER BY CH");
        if (rs.eof()) {
            // An empty table gives time 0 and no channels.
            out = { "0" };
            return;
        }
        std::vector<std::pair<int32_t, int64_t>> newest;
        int64_t minimum = 0;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const auto v = rs.field("lMaxEnd").isNull() ? 0 : rs.field("lMaxEnd").toInt64();
            newest.emplace_back(rs.field("CH").toInt32(), v);
            if (minimum == 0 || v < minimum)
                minimum = v;
        }
        out = { std::to_string(minimum) };
        for (const auto& [ch, v] : newest)
            if (v == minimum)
                out.push_back(std::to_string(ch));
    });
    if (!ok)
        out.clear();
    return out;
}

RecSyncRec GetDBNewestSegmentInCurrentTime(
    int16_t serverIndex, int64_t now, int16_t allChannels, int16_t finishedTable, int32_t syncStatus)
{
    // Nothing to ask: an entry with handle 0 and server 0, every other field empty.
    RecSyncRec none;
    none.lHandle = 0;
    none.lServer = 0;
    RecSyncRec r = none;
    const bool ok = detail::step(detail::Label("GetDBNewestSegmentInCurrentTime"), [&] {
        const auto table = tableOf(static_cast<int16_t>(serverIndex + 1), finishedTable != 0);
        platform::db::Recordset rs;
        std::vector<int32_t> lagging;
        if (allChannels != 0) {
            // With allChannels set, only the distinct channels are listed. Begin, end and return
            // time stay 0.
            rs.openQuery(detail::Database(), "SELECT CH FROM " + table + " GROUP BY CH ORDER BY CH");
        } else {
            // The lagging channels always come from the finished table, even when `table` is the
            // unfinished one.
            const auto lag = GetMaxTimeOfCHListForMinumValue(serverIndex);
            if (lag.empty())
                throw DbError("the lagging channels could not be read");
            int64_t newestEnd = std::stoll(lag[0]);
            for (size_t i = 1; i < lag.size(); ++i)
                lagging.push_back(std::stoi(lag[i]));
            // Example: with now 10000 and newest end 7000, 7000 > 6400, so the query looks for
            // rows whose lEndTime is 0.
            if (newestEnd > now - vf::kHour_s)
                newestEnd = 0; // every channel is less than an hour behind
            rs.openQuery(detail::Database(), "SELECT * FROM " + table + " WHERE lEndTime = ? ORDER BY rowid",
                { static_cast<long long>(newestEnd) });
        }
        if (rs.eof())
            return;
        r = RecSyncRec {};
        r.lHandle = -1;
        r.lServer = serverIndex + 1;
        ChannelPick pick;
        std::vector<int32_t> all;
        for (rs.moveFirst(); !rs.eof(); rs.moveNext()) {
            const int32_t ch = rs.field("CH").toInt32();
            if (allChannels != 0) {
                all.push_back(ch);
                continue;
            }
            // Only rows of the lagging channels count.
            if (std::find(lagging.begin(), lagging.end(), ch) == lagging.end())
                continue;
            pick.offer(ch, rs.field("lReturnTime").isNull() ? 0 : rs.field("lReturnTime").toInt64());
            // The span starts at the row's end and reaches towards now in whole hours, capped at
            // one day. Example: end 3600 and now 15000 give behind 11400, which is 3 hours, so the
            // span is 3600-14400. Behind 100000 gives 3600-90000. The rows share one lEndTime, so
            // every row gives the same span.
            r.lBeginTime = rs.field("lEndTime").toInt64();
            const int64_t behind = now - r.lBeginTime;
            r.lEndTime = behind > kDay_s ? r.lBeginTime + kDay_s
                                         : r.lBeginTime + (behind / vf::kHour_s) * vf::kHour_s;
        }
        // This is a reference, so the resize below trims the list that is joined.
        std::vector<int32_t>& channels = allChannels != 0 ? all : pick.channels;
        r.lReturnTime = allChannels != 0 ? 0 : pick.returnTime;
        // A recorder that recently failed a sync request is asked one channel at a time.
        if (channels.size() > 1 && syncStatus < 0)
            channels.resize(1);
        r.sCHList = join(channels);
    });
    // After a failed step the caller gets `none`, not a half-filled entry.
    return ok ? r : none;
}

int64_t GetEventLogMaxTimeOfNVR(int16_t serverIndex)
{
    int64_t t = 0;
    detail::step(detail::Label("GetEventLogMaxTimeOfNVR"), [&] {
        const auto v
            = detail::Database().scalar("SELECT Max(TimeStamp) FROM EventLog WHERE KDT = ? AND bSync = True",
                { static_cast<int>(serverIndex + 1) });
        // MAX over no rows is null, which gives 0. An error also leaves 0.
        t = v.isNull() ? 0 : v.toInt64();
    });
    return t;
}

} // namespace Module_DB_Access
