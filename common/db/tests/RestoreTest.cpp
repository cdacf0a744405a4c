/*
 * Tests how the database layer recovers when its main file cannot be opened. Each case damages the
 * file in one of four ways and lays out zero, one or two back-ups. It then checks which source
 * OpenDatabasesWithRestore reports, which system name the restored data carries and what is left
 * in the folder. Two more tests check that a readable database survives when only the system log
 * is gone, and how OpenRecset, CloseDB and ReleaseDB treat the shared connection. Each case
 * releases the database before touching files and calls InitialDB before reopening.
 */
#include "common/db/tests/DbFixture.h"

#include <fstream>

namespace {

using namespace Module_DB_Access;

enum class Damage { Missing, Truncated, Garbage, OtherKey };

// Every kind starts by deleting the file, so Missing is just that step. Truncated copies
// Database.mdb.tmp from the same folder and keeps the first half, e.g. 40960 bytes become 20480.
// Garbage writes 50000 patterned bytes. OtherKey creates a new database with the literal key and a
// single KDT table.
void damage(const std::filesystem::path& file, Damage how)
{
    std::filesystem::remove(file);
    switch (how) {
    case Damage::Missing:
        break;
    case Damage::Truncated:
        std::filesystem::copy_file(file.parent_path() / "Database.mdb.tmp", file);
        std::filesystem::resize_file(file, std::filesystem::file_size(file) / 2);
        break;
    case Damage::Garbage: {
        std::ofstream out(file, std::ios::binary);
        for (int i = 0; i < 50000; ++i)
            out.put(static_cast<char>((i * 7919) & 0xff));
        break;
    }
    case Damage::OtherKey: {
        platform::db::Connection c;
        c.open(file, "11111111", platform::db::OpenMode::CreateIfMissing);
        c.executeScript("CREATE TABLE KDT (iKDT_Num SMALLINT);");
        break;
    }
    }
}

// A readable back-up that tells itself apart by its system name.
void makeBackup(const std::filesystem::path& folder, const char* name, const char* marker)
{
    std::filesystem::copy_file(folder / "Database.mdb.tmp", folder / name);
    platform::db::Connection c;
    c.open(folder / name, dbtest::kKey);
    c.execute("UPDATE BasicDefault SET sSystemName = ?", { marker });
}

class Restore : public dbtest::DbFixture { };

TEST_F(Restore, FirstReadableSourceReplacesAnUnreadableDatabase)
{
    struct Case {
        bool backup1, backup2, backup1Damaged;
        RestoredFrom expected;
        const char* name;
    };
    // The last case has no back-up at all, so the template is restored and its own system name is
    // expected.
    const Case cases[] = {
        { true, true, false, RestoredFrom::Backup1, "Backup1" },
        { false, true, false, RestoredFrom::Backup2, "Backup2" },
        { true, true, true, RestoredFrom::Backup2, "Backup2" }, // a damaged back-up is passed over
        { false, false, false, RestoredFrom::Template, "Tarvex" },
    };
    // All four damage kinds are crossed with all four back-up layouts, sixteen restores in all.
    for (const auto how : { Damage::Missing, Damage::Truncated, Damage::Garbage, Damage::OtherKey }) {
        for (const auto& cs : cases) {
            // The connection is released first so files can be removed and replaced. Back-ups and
            // set-aside .damaged files from the previous case are cleared so each case counts only
            // its own.
            ReleaseDB();
            for (const char* f : { "Database_Backup1.mdb", "Database_Backup2.mdb" })
                std::filesystem::remove(folder() / f);
            for (const auto& e : std::filesystem::directory_iterator(folder()))
                if (e.path().extension() == ".damaged")
                    std::filesystem::remove(e.path());
            if (cs.backup1)
                makeBackup(folder(), "Database_Backup1.mdb", "Backup1");
            // Overwrites the back-up just made, so this case has a Backup1 file present that
            // cannot be read.
            if (cs.backup1Damaged)
                damage(folder() / "Database_Backup1.mdb", Damage::Garbage);
            if (cs.backup2)
                makeBackup(folder(), "Database_Backup2.mdb", "Backup2");
            damage(db(), how);
            // Taken before the restore so the set-aside copy can be compared by size. 0 stands for
            // the Missing case, which leaves nothing to set aside.
            const auto damagedSize = std::filesystem::exists(db()) ? std::filesystem::file_size(db()) : 0;

            ASSERT_EQ(InitialDB(), 0);
            RestoredFrom from {};
            ASSERT_EQ(OpenDatabasesWithRestore(&from), 1) << cs.name << " " << int(how);
            EXPECT_EQ(from, cs.expected) << cs.name << " " << int(how);
            ASSERT_EQ(GetBasicDefault(), 1);
            EXPECT_EQ(BasicDefaultInfo().sSystemName, cs.name);
            // The unreadable file is kept aside, and the back-ups stay in place.
            int kept = 0;
            for (const auto& e : std::filesystem::directory_iterator(folder()))
                if (e.path().extension() == ".damaged") {
                    ++kept;
                    EXPECT_EQ(std::filesystem::file_size(e.path()), damagedSize);
                }
            // Only the damaged main file is set aside. A garbage Backup1 is not renamed, so the
            // count stays at 1 in that case too, and the next check shows it still under its own
            // name.
            EXPECT_EQ(kept, how == Damage::Missing ? 0 : 1);
            EXPECT_EQ(std::filesystem::exists(folder() / "Database_Backup1.mdb"), cs.backup1);
        }
    }
}

TEST_F(Restore, ReadableDatabaseIsKeptWhenOnlyTheSystemLogIsMissing)
{
    // The marker proves that GetBasicDefault later reads the original file, not a restored one.
    // The last check shows that opening recreates the missing log.
    DBConnection()->execute("UPDATE BasicDefault SET sSystemName = 'mine'");
    ReleaseDB();
    std::filesystem::remove(SystemLogFile());
    ASSERT_EQ(InitialDB(), 0);
    RestoredFrom from {};
    ASSERT_EQ(OpenDatabasesWithRestore(&from), 1);
    EXPECT_EQ(from, RestoredFrom::Nothing);
    GetBasicDefault();
    EXPECT_EQ(BasicDefaultInfo().sSystemName, "mine");
    EXPECT_TRUE(std::filesystem::exists(SystemLogFile()));
}

TEST_F(Restore, ConnectionsReopenAndReleaseAsTheProgramsExpect)
{
    // CloseDB only closes the connection, so OpenRecset can reopen it. ReleaseDB drops the
    // connection object itself, after which OpenRecset fails instead of reopening.
    EXPECT_EQ(OpenRecset("KDT"), 1);
    CloseDB();
    EXPECT_FALSE(DBConnection()->isOpen());
    EXPECT_EQ(OpenRecset("UserData"), 1); // reopens the connection
    EXPECT_EQ(OpenRecset("NoSuchTable"), 0);
    EXPECT_FALSE(DBRecordset()->isOpen());
    DBConnection()->execute(
        "INSERT INTO EventLog (TimeStamp, KDT, bReset) VALUES (1, 1, 0), (2, 1, 1), (3, 2, 0)");
    // One of the three rows already has bReset true. Afterwards no row is left with it false.
    ClearReset();
    EXPECT_EQ(DBConnection()->scalar("SELECT count(*) FROM EventLog WHERE bReset = False").toInt64(), 0);
    ReleaseDB();
    EXPECT_EQ(DBConnection(), nullptr);
    EXPECT_EQ(OpenRecset("KDT"), 0);
}

} // namespace
