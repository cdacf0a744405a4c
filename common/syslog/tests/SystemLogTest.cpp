/*
 * Tests SaveSystemLog and TrimSystemLog on top of the DbFixture base. Rows are written through the
 * shared SystemLogConnection, but counts, the oldest row and the newest row are read over a fresh
 * connection opened on SystemLogFile, so every check sees what reached the file. The fill helper
 * numbers its descriptions "row <n>", which makes the rowid order visible through oldest and
 * newest.
 */
#include "common/syslog/SystemLog.h"
#include "common/app/AppGlobals.h"
#include "common/db/tests/DbFixture.h"
#include "platform/db/Transaction.h"

#include <fstream>

namespace {

using namespace Module_DB_Access;

class SystemLog : public dbtest::DbFixture {
protected:
    const platform::db::Connection& log() const { return *SystemLogConnection(); }
    int64_t rows() const { return open(SystemLogFile()).scalar("SELECT count(*) FROM SystemLog").toInt64(); }
    // Rows with TimeStamp 1 .. n and Description "row <n>", in one transaction.
    void fill(int n) const
    {
        const auto& c = log();
        // All rows go in under one transaction committed at the end; the prepared statement is
        // reset before each rebind and stepped until it yields no row.
        platform::db::Transaction t(c);
        auto st = c.prepare("INSERT INTO SystemLog (TimeStamp, User, Description) VALUES (?, 'admin', ?)");
        for (int i = 1; i <= n; ++i) {
            st.reset();
            st.bind(1, i);
            st.bind(2, "row " + std::to_string(i));
            while (st.step()) { }
        }
        t.commit();
    }
    std::string oldest() const
    {
        return open(SystemLogFile())
            .scalar("SELECT Description FROM SystemLog ORDER BY rowid LIMIT 1")
            .toText();
    }
    std::string logText() const
    {
        std::string all, line;
        // Reads every file under the fixture's log directory, at any depth, so a test can search
        // all logged text at once.
        for (const auto& f : std::filesystem::recursive_directory_iterator(dir / "log")) {
            std::ifstream file(f.path());
            while (std::getline(file, line))
                all += line + "\n";
        }
        return all;
    }
    std::string newest() const
    {
        return open(SystemLogFile())
            .scalar("SELECT Description FROM SystemLog ORDER BY rowid DESC LIMIT 1")
            .toText();
    }
};

TEST_F(SystemLog, EmptyTableGetsItsFirstRowAndAClosedConnectionReopens)
{
    SaveSystemLog(1700000000, "alice", "Open Tarvex");
    EXPECT_EQ(rows(), 1);
    SystemLogConnection()->close();
    SaveSystemLog(1700000001, "alice", "Close Tarvex");
    EXPECT_EQ(rows(), 2);
    EXPECT_EQ(newest(), "Close Tarvex");
    EXPECT_EQ(shell(SystemLogFile(), "SELECT TimeStamp, User FROM SystemLog ORDER BY rowid DESC LIMIT 1;"),
        "1700000001|alice\n");
}

TEST_F(SystemLog, AtTheLimitOnlyAppends)
{
    // 150000 rows is not above kSystemLogTrimAbove, so the save only appends: 150001 rows, with
    // row 1 still first.
    fill(kSystemLogTrimAbove);
    SaveSystemLog(9, "alice", "Open Playback");
    EXPECT_EQ(rows(), kSystemLogTrimAbove + 1);
    EXPECT_EQ(oldest(), "row 1");
}

TEST_F(SystemLog, AboveTheLimitTrimsTheOldestAndCompacts)
{
    // 150001 rows exceed the limit by one; trimming to 100000 deletes the 50001 oldest, so "row
    // 50002" becomes oldest, and the append makes 100001.
    fill(kSystemLogTrimAbove + 1);
    // A copy left by an earlier compaction that did not finish.
    std::ofstream(SystemLogDoneFile()) << "left over";
    // Moves the SQLite write-ahead log into the main file so the size measured next includes every
    // row.
    SystemLogConnection()->execute("PRAGMA wal_checkpoint(TRUNCATE)");
    const auto before = std::filesystem::file_size(SystemLogFile());
    SaveSystemLog(9, "alice", "Open Playback");
    EXPECT_EQ(rows(), kSystemLogKeep + 1);
    EXPECT_EQ(oldest(), "row 50002"); // the 50002nd oldest before
    EXPECT_EQ(newest(), "Open Playback");
    EXPECT_FALSE(std::filesystem::exists(SystemLogDoneFile()));
    EXPECT_LT(std::filesystem::file_size(SystemLogFile()), before * 3 / 4); // compacted
    EXPECT_EQ(log().check(), "ok");
    // The connection stays usable and the next call only appends.
    SaveSystemLog(10, "alice", "Close Playback");
    EXPECT_EQ(rows(), kSystemLogKeep + 2);
    EXPECT_EQ(shell(SystemLogFile(), "SELECT count(*) FROM SystemLog;"), "100002\n");
}

TEST_F(SystemLog, OtherProgramHoldingTheFileKeepsItInPlace)
{
    fill(kSystemLogTrimAbove + 1);
    // With this second connection open, the save is expected to trim and append but leave the file
    // in place, remove no file of its own, and log the reason.
    auto other = open(SystemLogFile()); // the other program's connection
    SaveSystemLog(9, "alice", "Open Playback");
    // Trimmed and appended, left uncompacted, and the other program still sees the same file.
    EXPECT_EQ(other.scalar("SELECT count(*) FROM SystemLog").toInt64(), kSystemLogKeep + 1);
    other.execute("INSERT INTO SystemLog (TimeStamp, User, Description) VALUES (1, 'bob', 'Open Prelune')");
    other.close();
    EXPECT_EQ(rows(), kSystemLogKeep + 2); // the other program's row went into the one file
    EXPECT_FALSE(std::filesystem::exists(SystemLogDoneFile()));
    EXPECT_NE(logText().find("open in another program"), std::string::npos);
}

TEST_F(SystemLog, TrimTakesTheRowsAddedFirstEvenWhenTheClockWentBack)
{
    fill(10);
    // Reverses the timestamps (row 1 gets 99, row 10 gets 90), so ordering by TimeStamp would pick
    // other rows than ordering by rowid.
    log().execute("UPDATE SystemLog SET TimeStamp = 100 - TimeStamp");
    // 10 rows down to 4 deletes 6, rows 1 to 6; the second trim finds no surplus and deletes 0.
    EXPECT_EQ(TrimSystemLog(log(), 4), 6);
    EXPECT_EQ(oldest(), "row 7");
    EXPECT_EQ(TrimSystemLog(log(), 4), 0);
}

TEST_F(SystemLog, FailuresAreLoggedAndTheRowsStay)
{
    fill(3);
    // The trigger aborts every insert, so SaveSystemLog has to absorb the error and the three rows
    // stay.
    SystemLogConnection()->execute(
        "CREATE TRIGGER no_insert BEFORE INSERT ON SystemLog BEGIN SELECT RAISE(ABORT, 'disk full'); END");
    SaveSystemLog(9, "alice", "lost");
    EXPECT_EQ(rows(), 3);
    ReleaseDB(); // no connection at all: logged, nothing raised
    SaveSystemLog(9, "alice", "lost");
    EXPECT_NE(logText().find("Module_DB_Access - SaveSystemLog"), std::string::npos);
}

} // namespace
