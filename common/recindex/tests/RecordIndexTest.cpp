/*
 * Checks the record-index savers and queries against a test database by reading the per-server
 * tables back with plain SQL. Finished hours land in RecData####, anything else in
 * RecDataNoFinished####. The fixture helpers count rows, fetch one row's Rec text, and build
 * entries whose lServer is 3, so every test writes to the 0003 tables. Each call gets kNow
 * explicitly, which fixes which hours count as past and which as future.
 */
#include "common/recindex/RecordIndex.h"
#include "common/app/AppGlobals.h"
#include "common/db/tests/DbFixture.h"

namespace {

using namespace Module_DB_Access;

constexpr int64_t kHour = 3600;
constexpr int64_t kDay = 86400;
// Dividing and multiplying by kDay rounds down to a day boundary, so kT0 + n * kHour always falls
// on an hour boundary.
constexpr int64_t kT0 = 1700000000 / kDay * kDay; // a whole day
// Ten days after kT0, so every segment that starts at kT0 lies wholly in the past.
constexpr int64_t kNow = kT0 + 10 * kDay;

class RecordIndex : public dbtest::DbFixture {
protected:
    const platform::db::Connection& c() const { return *DBConnection(); }
    // The where text is pasted into the SQL as it stands; the default "1" counts every row of the
    // table.
    int64_t count(const std::string& table, const std::string& where = "1") const
    {
        return c().scalar("SELECT count(*) FROM " + table + " WHERE " + where).toInt64();
    }
    // Gives "" when no row has this channel and begin time, so a missing row fails any non-empty
    // expectation.
    std::string rec(const std::string& table, int ch, int64_t begin) const
    {
        return c()
            .scalar("SELECT Rec FROM " + table + " WHERE CH = ? AND lBeginTime = ?",
                { ch, static_cast<long long>(begin) })
            .textOrEmpty();
    }
    static RecSyncRec segment(int64_t begin, int64_t end, std::string flags = "x", int64_t returnTime = 5)
    {
        RecSyncRec e;
        e.lServer = 3;
        e.lBeginTime = begin;
        e.lEndTime = end;
        e.lReturnTime = returnTime;
        e.sSegData = std::move(flags);
        return e;
    }
    void store(int ch, int64_t begin, int64_t end, const std::string& flags, int64_t returnTime = 5)
    {
        // The flags go in twice, as the entry's sSegData and as the separate argument, with kNow
        // as the current time.
        SaveRECSegmentSplitToDB(
            segment(begin, end, flags, returnTime), static_cast<int16_t>(ch), flags, kNow);
    }
};

TEST_F(RecordIndex, TableNames)
{
    // Four-digit, zero-padded server number; servers 0 and 17 have no table.
    EXPECT_EQ(RecIndexTable(1, true), "RecData0001");
    EXPECT_EQ(RecIndexTable(16, false), "RecDataNoFinished0016");
    EXPECT_EQ(RecIndexTable(0, true), std::nullopt);
    EXPECT_EQ(RecIndexTable(17, true), std::nullopt);
}

TEST_F(RecordIndex, HoursGoToTheirTable)
{
    const std::string detailed(360, '2');
    struct Case {
        int ch;
        int64_t span;
        std::string flags;
        bool finished;
        std::string stored;
    };
    // A one-character "0" over a full hour comes back as 360 zeros in the finished table, and 360
    // '2's are kept as given. 180 '1's over an hour and a half-hour "0" both stay unfinished,
    // stored as given.
    const std::vector<Case> cases = {
        { 1, kHour, "0", true, std::string(360, '0') },
        { 2, kHour, detailed, true, detailed },
        { 3, kHour, std::string(180, '1'), false, std::string(180, '1') },
        { 4, 1800, "0", false, "0" },
    };
    for (const auto& k : cases) {
        // An 'old' unfinished row for the same channel and hour is inserted first. The checks
        // below show the store either replaces it or moves it to the finished table.
        c().execute(
            "INSERT INTO RecDataNoFinished0003 (CH, lBeginTime, lEndTime, Rec) VALUES (?, ?, ?, 'old')",
            { k.ch, static_cast<long long>(kT0), static_cast<long long>(kT0 + kHour) });
        store(k.ch, kT0, kT0 + k.span, k.flags);
        const auto table = k.finished ? "RecData0003" : "RecDataNoFinished0003";
        EXPECT_EQ(rec(table, k.ch, kT0), k.stored) << k.ch;
        EXPECT_EQ(count("RecDataNoFinished0003", "CH = " + std::to_string(k.ch)), k.finished ? 0 : 1) << k.ch;
        EXPECT_EQ(count("RecData0003", "CH = " + std::to_string(k.ch)), k.finished ? 1 : 0) << k.ch;
    }
    EXPECT_EQ(c().scalar("SELECT TimeUTC FROM RecData0003 WHERE CH = 1").toText(), "2023:11:14:0:0:0");
    // 5 is the default return time passed by store.
    EXPECT_EQ(c().scalar("SELECT lReturnTime FROM RecData0003 WHERE CH = 1").toInt64(), 5);
}

TEST_F(RecordIndex, ADayIsSplitIntoHoursAndTheFutureIsNotStored)
{
    // One flag per hour of the day; only hour 5 is '1'.
    std::string flags(24, '0');
    flags[5] = '1';
    const int64_t begin = kNow - 20 * kHour; // four hours lie after now
    store(7, begin, begin + kDay, flags);
    // Hour 20 begins exactly at kNow and is stored, so the 21 hours 0..20 minus hour 5 give 20
    // finished rows.
    EXPECT_EQ(count("RecData0003", "CH = 7"), 20); // hours 0-20 but 5; hour 20 begins at now
    EXPECT_EQ(count("RecDataNoFinished0003", "CH = 7"), 1);
    EXPECT_EQ(rec("RecDataNoFinished0003", 7, begin + 5 * kHour), "1");
    // A '0' hour is widened to 360 zeros.
    EXPECT_EQ(rec("RecData0003", 7, begin), std::string(360, '0'));
    // Strictly after kNow: hours 21 to 23 are not stored.
    EXPECT_EQ(count("RecData0003", "lBeginTime > " + std::to_string(kNow)), 0);

    // 10 s over 4 flags: slices of 2 s, the last one ending at begin + 8.
    store(8, kT0, kT0 + 10, "abcd");
    EXPECT_EQ(count("RecDataNoFinished0003", "CH = 8"), 1); // spans of an hour or less are stored whole
    store(9, kT0, kT0 + kHour + 10, "abcd"); // 3610 s / 4 = 902.5 -> 902
    // Four slices of 902 s end at kT0 + 3608, two seconds short of the segment's end.
    EXPECT_EQ(
        c().scalar("SELECT max(lEndTime) FROM RecDataNoFinished0003 WHERE CH = 9").toInt64(), kT0 + 4 * 902);
}

TEST_F(RecordIndex, ReplacingAndEmptyAndFutureAnswers)
{
    store(1, kT0, kT0 + 1800, "a");
    // Storing the same channel and begin again leaves one row holding the newer flags.
    store(1, kT0, kT0 + 1800, "b");
    EXPECT_EQ(count("RecDataNoFinished0003", "CH = 1"), 1);
    EXPECT_EQ(rec("RecDataNoFinished0003", 1, kT0), "b");
    store(2, kT0, kT0 + kHour, "0");
    // The finished and unfinished tables each keep their own row for the same channel and begin.
    store(2, kT0, kT0 + 1800, "c"); // unfinished beside the finished row
    EXPECT_EQ(count("RecData0003", "CH = 2"), 1);
    EXPECT_EQ(count("RecDataNoFinished0003", "CH = 2"), 1);
    // Empty flags store nothing, and neither does a segment lying wholly after kNow.
    store(3, kT0, kT0 + kHour, "");
    store(3, kNow + 10, kNow + 20, "1");
    EXPECT_EQ(count("RecDataNoFinished0003", "CH = 3") + count("RecData0003", "CH = 3"), 0);
}

TEST_F(RecordIndex, QueueSaversFillTheEntry)
{
    // Two default entries; only index 1 is filled.
    std::vector<RecSyncRec> queue(2);
    queue[1] = segment(kT0, kT0 + kHour, "");
    // Returns 1, and because the entry's flags were empty it takes the "0" passed in.
    EXPECT_EQ(SaveRECSynctoDB(queue, 1, 4, "0", kNow), 1);
    EXPECT_EQ(queue[1].sSegData, "0");
    EXPECT_EQ(count("RecData0003", "CH = 4"), 1);
    EXPECT_EQ(SaveProRECSynctoDB(queue, 5, 4, "0", kNow), 0); // outside the queue
    // Empty flags still return 1, but no row is written.
    EXPECT_EQ(SaveProRECSynctoDB(queue, 1, 5, "", kNow), 1); // nothing to store
    EXPECT_EQ(count("RecData0003", "CH = 5"), 0);
    queue[0] = segment(kT0, kT0 + kHour);
    queue[0].lServer = 17; // no such tables
    EXPECT_EQ(SaveRECSynctoDB(queue, 0, 4, "0", kNow), 0);
}

TEST_F(RecordIndex, FailedStoreKeepsTheEarlierRows)
{
    store(6, kT0, kT0 + kDay, std::string(24, '1'));
    ASSERT_EQ(count("RecDataNoFinished0003", "CH = 6"), 24);
    // The trigger aborts any insert of an hour starting after kT0 + 10 h, so the second store
    // fails partway through the day.
    c().execute("CREATE TRIGGER no_rec BEFORE INSERT ON RecDataNoFinished0003 WHEN NEW.lBeginTime > "
        + std::to_string(kT0 + 10 * kHour) + " BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    store(6, kT0, kT0 + kDay, std::string(24, '2'));
    // All 24 rows still hold '1', so the earlier hours of the failed store did not stay either.
    EXPECT_EQ(count("RecDataNoFinished0003", "CH = 6 AND Rec = '1'"), 24); // the whole day rolled back
}

TEST_F(RecordIndex, FrontItemJoinsTheLeastRecentlyAnsweredChannels)
{
    const int64_t b = kT0, e = kT0 + 1800;
    // Same half-hour range for channels 1 to 3, with return times 500, 300 and 300.
    for (auto [ch, rt] : std::vector<std::pair<int, int64_t>> { { 1, 500 }, { 2, 300 }, { 3, 300 } })
        store(ch, b, e, "1", rt);
    // Channel 4 has the lowest return time and an earlier range, yet the expected entry below is
    // the kT0 range.
    store(4, b - kHour, b - 1800, "1", 100); // older
    RecSyncRec entry;
    entry.lServer = 3;
    ASSERT_TRUE(GetFrontTimeNoFinishItem(entry, 0, kNow));
    EXPECT_EQ(entry.lBeginTime, b);
    EXPECT_EQ(entry.lEndTime, e);
    EXPECT_EQ(entry.lSendTime, kNow);
    EXPECT_EQ(entry.lReturnTime, 300);
    // Channels 2 and 3 share the lowest return time, 300, and join comma-separated; channel 1 at
    // 500 is left out.
    EXPECT_EQ(entry.sCHList, "2,3");
}

TEST_F(RecordIndex, FrontItemMovesEmptyHours)
{
    c().execute("INSERT INTO RecDataNoFinished0003 (CH, lBeginTime, lEndTime, Rec, lReturnTime) VALUES (1, "
                "?, ?, '0', 9)",
        { static_cast<long long>(kT0), static_cast<long long>(kT0 + kHour) });
    RecSyncRec entry;
    entry.lServer = 3;
    // A full hour of '0' is not handed out: it returns false and the row moves to the finished
    // table, widened to 360 zeros.
    EXPECT_FALSE(GetFrontTimeNoFinishItem(entry, 0, kNow));
    EXPECT_EQ(entry.sCHList, "");
    EXPECT_EQ(rec("RecData0003", 1, kT0), std::string(360, '0'));
    EXPECT_EQ(count("RecDataNoFinished0003"), 0);
    // Mode 1: pending ranges of more than an hour that reach past now.
    c().execute("INSERT INTO RecDataNoFinished0003 (CH, lBeginTime, lEndTime, Rec, lReturnTime) VALUES (2, "
                "?, ?, '1', 9)",
        { static_cast<long long>(kNow - kHour), static_cast<long long>(kNow + kHour) });
    EXPECT_FALSE(GetFrontTimeNoFinishItem(entry, 0, kNow));
    // The range from kNow - 1 h to kNow + 1 h is skipped in mode 0 and returned in mode 1.
    EXPECT_TRUE(GetFrontTimeNoFinishItem(entry, 1, kNow));
    EXPECT_EQ(entry.sCHList, "2");
}

TEST_F(RecordIndex, LaggingChannelsAndNewestSegment)
{
    // Argument 2 reads the 0003 tables; with no rows it gives the single value "0".
    EXPECT_EQ(GetMaxTimeOfCHListForMinumValue(2), std::vector<std::string> { "0" });
    const int64_t lag = kNow - 2 * kHour - 1800; // 2.5 hours behind
    store(1, lag - kHour, lag, "0", 40);
    store(2, lag - kHour, lag, "0", 30);
    store(3, kNow - 2 * kHour, kNow - kHour, "0");
    EXPECT_EQ(
        GetMaxTimeOfCHListForMinumValue(2), (std::vector<std::string> { std::to_string(lag), "1", "2" }));

    auto r = GetDBNewestSegmentInCurrentTime(2, kNow, 0, 1, 0);
    EXPECT_EQ(r.lHandle, -1);
    EXPECT_EQ(r.lServer, 3);
    EXPECT_EQ(r.lBeginTime, lag);
    // The range starts at lag and reaches two hours further.
    EXPECT_EQ(r.lEndTime, lag + 7200);
    // Of channels 1 and 2, channel 2 has the lower return time, 30, and is the only one asked.
    EXPECT_EQ(r.lReturnTime, 30);
    EXPECT_EQ(r.sCHList, "2");
    // Equal return times join; a recorder that failed recently is asked one channel at a time.
    c().execute("UPDATE RecData0003 SET lReturnTime = 30");
    EXPECT_EQ(GetDBNewestSegmentInCurrentTime(2, kNow, 0, 1, 0).sCHList, "1,2");
    EXPECT_EQ(GetDBNewestSegmentInCurrentTime(2, kNow, 0, 1, -3).sCHList, "1");
    // Three days behind: one day at most.
    EXPECT_EQ(GetDBNewestSegmentInCurrentTime(2, lag + 3 * kDay, 0, 1, 0).lEndTime, lag + kDay);
    // Thirty minutes behind: nothing to ask.
    RecSyncRec nothing;
    nothing.lHandle = 0;
    nothing.lServer = 0;
    // Only thirty minutes behind gives an entry that matches one with handle 0, server 0 and every
    // other field at its default.
    EXPECT_EQ(GetDBNewestSegmentInCurrentTime(2, lag + 1800, 0, 1, 0), nothing);
    // All channels of a table.
    const auto all = GetDBNewestSegmentInCurrentTime(2, kNow, 1, 1, 0);
    EXPECT_EQ(all.sCHList, "1,2,3");
    EXPECT_EQ(all.lBeginTime, 0);
    EXPECT_EQ(GetMaxTimeOfCHListForMinumValue(16), std::vector<std::string> {}); // no such tables
}

TEST_F(RecordIndex, ReturnTimeOfAFailedRequestUsesBoundChannels)
{
    store(1, kT0, kT0 + kHour, "0", 1);
    store(2, kT0, kT0 + kHour, "0", 1);
    store(3, kT0, kT0 + 1800, "1", 1);
    // Both finished rows match the channels and range and take 777.
    UpdateReturnTimeToDB(3, "1,2", kT0, kT0 + kHour, 777);
    EXPECT_EQ(count("RecData0003", "lReturnTime = 777"), 2);
    // The unfinished table is updated as well.
    UpdateReturnTimeToDB(3, "3", kT0, kT0 + 1800, 778);
    EXPECT_EQ(count("RecDataNoFinished0003", "lReturnTime = 778"), 1);
    // A channel list that is not numbers is refused, never spliced into the SQL.
    UpdateReturnTimeToDB(3, "1) OR (1=1", kT0, kT0 + kHour, 999);
    EXPECT_EQ(count("RecData0003", "lReturnTime = 999"), 0);
    DeleteRecSyncData(3, 1, kT0, true);
    // Removes channel 1's finished row at kT0, leaving channel 2's.
    EXPECT_EQ(count("RecData0003"), 1);
}

TEST_F(RecordIndex, NewestSynchronisedEvent)
{
    EXPECT_EQ(GetEventLogMaxTimeOfNVR(2), 0);
    c().execute("INSERT INTO EventLog (TimeStamp, KDT, bSync) VALUES (100, 3, 1), (200, 3, 0), (150, 3, 1), "
                "(900, 4, 1)");
    // The newest synchronised row of KDT 3: 200 has bSync 0 and 900 belongs to KDT 4, leaving 150.
    EXPECT_EQ(GetEventLogMaxTimeOfNVR(2), 150);
}

} // namespace
