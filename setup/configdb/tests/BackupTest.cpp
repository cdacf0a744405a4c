/*
 * Checks RotateBackups. Each rotation writes Database_Backup1.mdb from the current database, and
 * the previous copy becomes Database_Backup2.mdb, so two are kept. An unreadable database leaves
 * both untouched and reports DatabaseUnreadable. writeRecorder saves one recorder under a given
 * name, so each backup can be told apart by reading that name back.
 */
#include "common/db/Globals.h"
#include "setup/configdb/DatabaseBackup.h"
#include "setup/configdb/KDTWriter.h"
#include "setup/configdb/tests/WriterFixture.h"

#include <fstream>

namespace {

using namespace Module_DB_Access;
using setup::configdb::BackupOutcome;
using setup::configdb::RotateBackups;

class Backups : public configdbtest::WriterFixture {
protected:
    std::filesystem::path backup(int n) const
    {
        return folder() / ("Database_Backup" + std::to_string(n) + ".mdb");
    }
    void writeRecorder(const std::string& name)
    {
        auto& k = KDTList()[0];
        k.iKDT_Num = 1;
        k.iKDT_Maxchannel = 1;
        k.sKDT_Name = name;
        k.sSub_CH_IP[0] = "10.1.1.1";
        k.iSub_Channel[0] = 1;
        ASSERT_TRUE(SaveMyKDT(0));
    }
    std::string nameIn(const std::filesystem::path& file) const
    {
        return shell(file, "SELECT sKDT_Name FROM KDT;");
    }
};

TEST_F(Backups, ExitsRotateTwoBackupsThatOpenWithTheKeyAndHoldTheLastRows)
{
    // The shared connection stays open, so the last rows are still in the write-ahead log.
    writeRecorder("first");
    ASSERT_EQ(RotateBackups(db()), BackupOutcome::Rotated);
    EXPECT_EQ(nameIn(backup(1)), "first\n");
    EXPECT_FALSE(std::filesystem::exists(backup(2)));
    writeRecorder("second");
    ASSERT_EQ(RotateBackups(db()), BackupOutcome::Rotated);
    writeRecorder("third");
    ASSERT_EQ(RotateBackups(db()), BackupOutcome::Rotated);
    // After three rotations the oldest backup, holding "first", is gone.
    EXPECT_EQ(nameIn(backup(1)), "third\n");
    EXPECT_EQ(nameIn(backup(2)), "second\n");
    // The newest backup passes an integrity check.
    EXPECT_EQ(open(backup(1)).check(), "ok");
    EXPECT_FALSE(std::filesystem::exists(folder() / "Database_Backup1.mdb.new"));
}

TEST_F(Backups, AnUnreadableDatabaseLeavesTheBackupsAlone)
{
    writeRecorder("good");
    ASSERT_EQ(RotateBackups(db()), BackupOutcome::Rotated);
    // The connection is released, and the database with its -wal and -shm files is replaced by
    // plain text.
    ReleaseDB();
    for (const char* side : { "", "-wal", "-shm" })
        std::filesystem::remove(db().string() + side);
    std::ofstream(db()) << "not a database";
    EXPECT_EQ(RotateBackups(db()), BackupOutcome::DatabaseUnreadable);
    EXPECT_EQ(nameIn(backup(1)), "good\n");
    // A failed rotation shifts nothing.
    EXPECT_FALSE(std::filesystem::exists(backup(2)));
}

} // namespace
