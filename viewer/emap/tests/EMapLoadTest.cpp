/*
 * Runs ReadEMapTables against a test database prepared by the fixture. Rows are inserted out of
 * order, with bad values, or the file is missing altogether; the test then checks the result's
 * lists, its skippedRows count and the log lines. The fixture keeps its own connection open for
 * the inserts, and that connection also acts as the competing writer in the last test.
 */
#include "viewer/emap/EMapLoad.h"

#include "common/app/AppGlobals.h"
#include "common/db/tests/DbFixture.h"

#include <fstream>
#include <sstream>

namespace viewer::emap {
namespace {

class EMapLoad : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs first so that db() names the prepared file before it is opened.
        dbtest::DbFixture::SetUp();
        conn = open(db());
    }
    // Every log line written so far under the application folder.
    std::string logText() const
    {
        std::string all;
        const auto logs = common::app::AppFolder() / "log";
        // No log folder yet means nothing has been logged.
        if (!std::filesystem::exists(logs))
            return all;
        for (const auto& f : std::filesystem::recursive_directory_iterator(logs)) {
            std::ifstream in(f.path());
            std::stringstream ss;
            ss << in.rdbuf();
            all += ss.str();
        }
        return all;
    }
    static int count(const std::string& text, const std::string& word)
    {
        int n = 0;
        // Searching again from p + 1 counts overlapping matches as well.
        for (size_t p = text.find(word); p != std::string::npos; p = text.find(word, p + 1))
            ++n;
        return n;
    }
    platform::db::Connection conn;
};

TEST_F(EMapLoad, ReadsBothTablesInOrder)
{
    // The groups go in with MainMap second, and the icons go in with the NVR1 row first; the
    // checks below fix the order in which the read returns them.
    conn.execute("INSERT INTO EMapGroup VALUES (2, 1, 'NVR1', 'MainMap', 0.1, 0.2, 0, 0, 0, 0, 4, 'a.jpg')");
    conn.execute("INSERT INTO EMapGroup VALUES (0, 0, 'MainMap', '', 0, 0, 0, 0, 0, 0, 4, NULL)");
    conn.execute("INSERT INTO EMapIcon VALUES (3, 10, 'NVR1', 0.25, 0.75, NULL, NULL, 4)");
    conn.execute("INSERT INTO EMapIcon VALUES (1, 1, 'MainMap', 0.5, 0.5, 0.3, 0.8, 4)");
    const auto t = ReadEMapTables(db(), dbtest::kKey);
    ASSERT_TRUE(t.opened);
    ASSERT_EQ(t.groups.size(), 2u);
    EXPECT_EQ(t.groups[0].sName, "MainMap");
    EXPECT_EQ(t.groups[1].sMap_Path, "a.jpg");
    EXPECT_DOUBLE_EQ(t.groups[1].dMapY, 0.2);
    ASSERT_EQ(t.icons.size(), 2u);
    // NULL info coordinates come back as -1.
    EXPECT_EQ(t.icons[0].dInfoX, -1); // none stored
    EXPECT_EQ(t.icons[0].dInfoY, -1);
    EXPECT_DOUBLE_EQ(t.icons[1].dInfoY, 0.8);
    EXPECT_EQ(t.skippedRows, 0);
}

TEST_F(EMapLoad, BadRowsAreLoggedAndSkippedAndTheIconTableIsStillRead)
{
    conn.execute("INSERT INTO EMapGroup VALUES (0, 0, 'MainMap', '', 0, 0, 0, 0, 0, 0, 4, NULL)");
    // Three bad group rows follow: a NULL id, a NULL X coordinate and a 7 in the first column. The
    // last group row is good.
    conn.execute("INSERT INTO EMapGroup VALUES (1, NULL, 'NoId', 'MainMap', 0, 0, 0, 0, 0, 0, 4, NULL)");
    conn.execute("INSERT INTO EMapGroup VALUES (1, 2, 'NullX', 'MainMap', NULL, 0, 0, 0, 0, 0, 4, NULL)");
    conn.execute("INSERT INTO EMapGroup VALUES (7, 3, 'BadKind', 'MainMap', 0, 0, 0, 0, 0, 0, 4, NULL)");
    conn.execute("INSERT INTO EMapGroup VALUES (1, 4, 'Good', 'MainMap', 0, 0, 0, 0, 0, 0, 4, NULL)");
    conn.execute("INSERT INTO EMapIcon VALUES (1, 1, 'Good', 0, 0, NULL, NULL, 4)");
    // Three bad icon rows follow: a 0 in the first column, 65 in the second column and a NULL X
    // coordinate.
    conn.execute("INSERT INTO EMapIcon VALUES (0, 1, 'Good', 0, 0, NULL, NULL, 4)");
    conn.execute("INSERT INTO EMapIcon VALUES (1, 65, 'Good', 0, 0, NULL, NULL, 4)");
    conn.execute("INSERT INTO EMapIcon VALUES (1, 2, 'Good', NULL, 0, NULL, NULL, 4)");
    const auto t = ReadEMapTables(db(), dbtest::kKey);
    ASSERT_TRUE(t.opened);
    ASSERT_EQ(t.groups.size(), 2u);
    EXPECT_EQ(t.groups[1].sName, "Good");
    ASSERT_EQ(t.icons.size(), 1u);
    // The count is 3 group rows plus 3 icon rows. Skipping bad group rows does not stop the icon
    // table from being read.
    EXPECT_EQ(t.skippedRows, 6);
    EXPECT_EQ(count(logText(), "Form_EMap - LoadDataBase"), 6); // one line per bad row
}

TEST_F(EMapLoad, AMissingDatabaseGivesEmptyListsAndOneLogLine)
{
    // The path does not exist, so opened is false and the read logs exactly once.
    const auto t = ReadEMapTables(folder() / "none.mdb", dbtest::kKey);
    EXPECT_FALSE(t.opened);
    EXPECT_TRUE(t.groups.empty());
    EXPECT_EQ(count(logText(), "Form_EMap - LoadDataBase"), 1);
}

TEST_F(EMapLoad, TheReadLeavesTheFileFreeForWriters)
{
    conn.execute("INSERT INTO EMapGroup VALUES (0, 0, 'MainMap', '', 0, 0, 0, 0, 0, 0, 4, NULL)");
    (void)ReadEMapTables(db(), dbtest::kKey);
    // The window's connection is closed on return: a writer's exclusive transaction succeeds.
    conn.execute("BEGIN EXCLUSIVE");
    conn.execute("DELETE FROM EMapGroup");
    conn.execute("COMMIT");
    // The second read sees the committed delete, so its result comes from the file as it stands at
    // call time.
    EXPECT_TRUE(ReadEMapTables(db(), dbtest::kKey).groups.empty());
}

} // namespace
} // namespace viewer::emap
