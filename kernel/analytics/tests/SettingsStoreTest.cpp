// The settings store against a real, keyed database file.
#include "kernel/analytics/settings/SettingsStore.h"
#include "kernel/analytics/tests/AnalyticsTestSupport.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kernel::analytics::settings;
using kernel::analytics::testing::createDatabase;

TEST(SettingsStore, OpensSharedAndReadsTheRowsAsTheEngineExpects)
{
    dv::test::TempDir dir;
    {
        auto c = createDatabase(dir.path());
        c.execute(
            "INSERT INTO MotionSettings (Channel, Enable, Sensitivity, AlarmInterval, AlarmLevel, History) "
            "VALUES (2, 1, 80, 1000, 12, 7)");
        c.execute(
            "INSERT INTO MotionSettings (Channel, Enable, Sensitivity) VALUES (2, 1, 300)"); // later row wins
        // Channels 0 and 17 fall outside the 16 slots that the reads index by channel minus one.
        c.execute("INSERT INTO MotionSettings (Channel, Enable, Sensitivity) VALUES (0, 1, 50)");
        c.execute("INSERT INTO MotionSettings (Channel, Enable, Sensitivity) VALUES (17, 1, 50)");
        c.execute("INSERT INTO ObjectLossSettings (Channel, Enable, Sensitivity, AlarmLevel, Period) "
                  "VALUES (3, 1, 50, 4, 2000)");
        c.execute("INSERT INTO TripwireSettings (Channel, Enable, Sensitivity, AlarmInterval) VALUES (4, 1, "
                  "80, 500)");
        kernel::analytics::testing::addMotionRoi(c, 2, 704, 480);
        // Region id n spans left 10n to right 10n + 50. Id 2 therefore ends at 70, which is
        // checked below.
        for (int id = 1; id <= 4; ++id)
            c.execute("INSERT INTO ObjectLossROI VALUES (3, ?, 704, 480, ?, 10, ?, 100)",
                { id, 10 * id, 10 * id + 50 });
        c.execute(
            "INSERT INTO TripwireLine VALUES (4, 1, 704, 480, 0, 0, 0, 0, 3)"); // a free slot stays free
        c.execute("INSERT INTO TripwireLine VALUES (4, 2, 704, 480, 352, 0, 352, 480, 1)");
    }
    // An empty path opens nothing.
    EXPECT_EQ(CONFMGR_OpenDatabase(""), 0);
    ASSERT_EQ(CONFMGR_OpenDatabase(dir.path().string() + "/"), 1);
    // With or without the trailing slash the path names the same file, so the second open only
    // adds a user.
    EXPECT_EQ(CONFMGR_OpenDatabase(dir.path().string()), 1); // shared, the same file
    EXPECT_EQ(CONFMGR_Users(), 2);

    std::vector<ITLSettingsRow> rows(16);
    ASSERT_EQ(CONFMGR_GetSettings(rows, kMotionSettings), 1);
    EXPECT_EQ(rows[1].Enable, 1u);
    EXPECT_EQ(rows[1].Sensitivity, 44); // low byte of 300
    // The later row left AlarmInterval out, and the whole row replaced the earlier one, so it
    // reads 0.
    EXPECT_EQ(rows[1].AlarmInterval, 0);
    EXPECT_EQ(rows[0].Enable, 0u);
    // Table number 4 reads nothing, and an empty span reads nothing.
    EXPECT_EQ(CONFMGR_GetSettings(rows, 4), 0);
    EXPECT_EQ(CONFMGR_GetSettings(std::span<ITLSettingsRow> {}, 0), 0);

    ASSERT_EQ(CONFMGR_GetSettings(rows, kObjectLossSettings), 1);
    EXPECT_EQ(rows[2].Period, 2000);
    EXPECT_EQ(rows[2].AlarmLevel, 4);
    EXPECT_EQ(rows[2].History, 0);
    ASSERT_EQ(CONFMGR_GetTripwireSettings(rows), 1);
    EXPECT_EQ(rows[3].AlarmInterval, 500);
    EXPECT_EQ(rows[3].AlarmLevel, 0);

    std::vector<ITLMotionROIRow> roi(16);
    ASSERT_EQ(CONFMGR_GetMotionROI(roi), 1);
    EXPECT_EQ(roi[1].Width, 704);
    // Row 23, the last of the 24, holds a 32-character string, one character per grid column.
    EXPECT_EQ(std::strlen(roi[1].Rows[23].data()), 32u);

    std::vector<ITLObjectLossROIRow> ol(16);
    ASSERT_EQ(CONFMGR_GetObjectLossROI(ol), 1);
    EXPECT_EQ(ol[2].ID[0], 1);
    EXPECT_EQ(ol[2].ID[2], 3); // the fourth row is dropped
    EXPECT_EQ(ol[2].RightBottom[1][0], 70);

    std::vector<ITLTripwireLineRow> tw(16);
    ASSERT_EQ(CONFMGR_GetTripwireLine(tw), 1);
    EXPECT_EQ(tw[3].ID[0], 2); // the row at 0, 0 left its slot free
    EXPECT_EQ(tw[3].Direction[0], 1);

    // Closing drops one user at a time. With one user left, reads still work.
    CONFMGR_CloseDatabase();
    EXPECT_EQ(CONFMGR_Users(), 1);
    ASSERT_EQ(CONFMGR_GetMotionROI(roi), 1);
    CONFMGR_CloseDatabase();
    EXPECT_EQ(CONFMGR_Users(), 0);
    EXPECT_EQ(CONFMGR_GetMotionROI(roi), 0);
    // The failed query leaves the output zeroed, not holding stale rows.
    EXPECT_EQ(roi[1].Width, 0); // cleared before the failed query
}

TEST(SettingsStore, EnableStoredAsPlainNumberReadsAsOff)
{
    dv::test::TempDir dir;
    {
        platform::db::Connection c;
        c.open(
            dir / "Database.mdb", platform::db::DatabasePassword(), platform::db::OpenMode::CreateIfMissing);
        // The table is built by hand, with Enable declared as a plain INTEGER column.
        c.executeScript("CREATE TABLE MotionSettings (Channel INTEGER, Enable INTEGER, Sensitivity INTEGER);"
                        "INSERT INTO MotionSettings VALUES (1, 1, 50);");
    }
    ASSERT_EQ(CONFMGR_OpenDatabase(dir.path().string()), 1);
    std::vector<ITLSettingsRow> rows(4);
    ASSERT_EQ(CONFMGR_GetSettings(rows, kMotionSettings), 1);
    EXPECT_EQ(rows[0].Enable, 0u);
    EXPECT_EQ(rows[0].Sensitivity, 50);
    EXPECT_EQ(CONFMGR_GetSettings(rows, kTripwireSettings), 0); // no such table
    CONFMGR_CloseDatabase();
}

TEST(SettingsStore, WrongKeyOrMissingFileDoesNotOpen)
{
    dv::test::TempDir dir;
    // No database file exists yet.
    EXPECT_EQ(CONFMGR_OpenDatabase(dir.path().string()), 0);
    {
        platform::db::Connection c;
        // The file exists but was created under a different key than the store uses, so opening
        // still fails and no user is counted.
        c.open(dir / "Database.mdb", "another key", platform::db::OpenMode::CreateIfMissing);
        c.executeScript("CREATE TABLE t (x INTEGER);");
    }
    EXPECT_EQ(CONFMGR_OpenDatabase(dir.path().string()), 0);
    EXPECT_EQ(CONFMGR_Users(), 0);
}
