/*
 * Tests UpdateDatabase end to end on the fixture database. An older-version file is built in
 * place, converted, and checked both in the new live file and in the kept time-stamped copy. Newer
 * or unreadable versions, and failed file steps, must leave the old live file in use.
 */
#include "common/db/tests/DbFixture.h"

#include <regex>

namespace {

using namespace Module_DB_Access;

class Conversion : public dbtest::DbFixture {
protected:
    // Turns the live database into one of an older schema with some rows.
    void makeOldDatabase(const char* version)
    {
        const auto& c = *DBConnection();
        c.execute(
            "UPDATE BasicDefault SET sDBVer = ?, sSystemName = 'Old site', iSnapCount = 7", { version });
        // A clear-text password row, which the conversion must copy as it is.
        c.execute("INSERT INTO UserData (sUser, sPSWD, iGroup, bEnable) VALUES ('admin', 'pw', 0, 1)");
        c.execute("INSERT INTO KDT (iKDT_Num, sKDT_IP, iSub_Channel, lSub_CH_IntelligentID, sKDT_Password) "
                  "VALUES (1, '10.0.0.1', 2, 5, 'rec pw')");
        // A column only the old KDT has; ConvertMotionData reads it for MotionSettings.Enable.
        c.execute("ALTER TABLE KDT ADD COLUMN bSub_CH_MD_Enable BOOLEAN");
        c.execute("UPDATE KDT SET bSub_CH_MD_Enable = 1");
        c.execute("DROP TABLE ScreenLayout"); // a table only the template has keeps its rows
        c.execute("CREATE TABLE MDROI (iKDT SMALLINT, iCH SMALLINT, sROI TEXT, iRow SMALLINT, iCol SMALLINT, "
                  "iMD_Sen INTEGER)");
        // The first grid (recorder 1, channel 2, 18 x 22, iMD_Sen 4000) matches the KDT row above.
        // The second has 2 x 16 cells and matches no KDT row.
        c.execute("INSERT INTO MDROI VALUES (1, 2, ?, 18, 22, 4000), (3, 3, ?, 2, 16, 3000)",
            { std::string(18 * 22, '1'), std::string(32, '1') });
        c.execute("INSERT INTO EventTrigger (SN) VALUES (10), (20)");
        for (int i = 0; i < 8; ++i) // more rows than the template: appended
            c.execute("INSERT INTO Pattern (iID, sOwner, sName) VALUES (?, 'admin', ?)",
                { i, "p" + std::to_string(i) });
        ASSERT_EQ(GetBasicDefault(), 1);
    }
    std::vector<std::filesystem::path> keptFiles() const
    {
        std::vector<std::filesystem::path> out;
        // Kept copies are named by the local-seconds count followed by .Database.mdb.
        for (const auto& e : std::filesystem::directory_iterator(folder()))
            if (std::regex_match(e.path().filename().string(), std::regex("[0-9]+\\.Database\\.mdb")))
                out.push_back(e.path());
        return out;
    }
};

TEST_F(Conversion, OlderDatabaseKeepsItsRowsAndTheOldFile)
{
    makeOldDatabase("1.0.1.9");
    ASSERT_EQ(UpdateDatabase(nullptr, true), 1);
    // sDBVer is never copied, so the template's version replaces the old one while the other
    // BasicDefault values survive.
    EXPECT_EQ(BasicDefaultInfo().sDBVer, "1.0.2.1");
    EXPECT_EQ(BasicDefaultInfo().sSystemName, "Old site");
    EXPECT_EQ(BasicDefaultInfo().iSnapCount, 7);
    const auto& c = *DBConnection();
    EXPECT_EQ(c.scalar("SELECT sPSWD FROM UserData WHERE sUser = 'admin'").toText(), "pw");
    EXPECT_EQ(c.scalar("SELECT sKDT_Password FROM KDT").toText(), "rec pw");
    EXPECT_EQ(c.scalar("SELECT count(*) FROM Pattern").toInt64(), 8);
    EXPECT_EQ(c.scalar("SELECT count(*) FROM ScreenLayout").toInt64(), 1);
    EXPECT_FALSE(c.hasTable("MDROI"));
    // Motion grid: 18 slices of 22 cells, then rows of 22 zeros; 16-cell rows padded.
    platform::db::Recordset rs;
    rs.openTable(c, "MotionROI");
    ASSERT_EQ(rs.recordCount(), 2);
    EXPECT_EQ(rs.field("ROI_17").toText(), std::string(22, '1'));
    EXPECT_EQ(rs.field("ROI_18").toText(), std::string(22, '0'));
    EXPECT_EQ(rs.field("Channel").toInt32(), 5);
    // Width is written by no conversion step, so it must keep the template's value.
    EXPECT_EQ(rs.field("Width").toInt32(), 352);
    rs.moveNext();
    EXPECT_EQ(rs.field("ROI_01").toText(), std::string(16, '1') + "000000");
    EXPECT_TRUE(rs.field("Channel").isNull()); // no such channel in the old server table
    rs.openTable(c, "MotionSettings");
    ASSERT_GE(rs.recordCount(), 1);
    EXPECT_EQ(rs.field("Sensitivity").toInt32(), 30);
    EXPECT_TRUE(rs.field("Enable").toBool());

    const auto kept = keptFiles();
    ASSERT_EQ(kept.size(), 1u);
    auto old = open(kept[0]);
    EXPECT_EQ(old.scalar("SELECT sDBVer FROM BasicDefault").toText(), "1.0.1.9");
    EXPECT_TRUE(old.hasTable("MDROI"));
    // The work copy was renamed onto the live file, so nothing is left under its own name.
    EXPECT_FALSE(std::filesystem::exists(folder() / "Database_Convert.mdb"));
    old.close();
    ReleaseDB();
    // After the global connection is released, both files must pass the sqlcipher shell's
    // integrity check with the fixture key.
    for (const auto& f : { db(), kept[0] }) {
        const auto out = shell(f, "PRAGMA integrity_check; SELECT sDBVer FROM BasicDefault;");
        EXPECT_EQ(out.substr(0, 3), "ok\n") << out;
    }
}

TEST_F(Conversion, NewerOrUnknownVersionIsRefusedAndKept)
{
    for (const char* version : { "1.0.10.1", "2.0", "abc", "" }) {
        DBConnection()->execute("UPDATE BasicDefault SET sDBVer = ?", { version });
        ASSERT_EQ(GetBasicDefault(), 1);
        const auto before = std::filesystem::file_size(db());
        EXPECT_EQ(UpdateDatabase(nullptr, false), -1) << version;
        EXPECT_TRUE(keptFiles().empty());
        EXPECT_EQ(OpenRecset("BasicDefault"), 1);
        EXPECT_EQ(DBRecordset()->field("sDBVer").toText(), version);
        EXPECT_GE(std::filesystem::file_size(db()), before);
    }
    EXPECT_LT(CompareDBVersion("1.0.2.1", "1.0.10.1"), 0);
    EXPECT_EQ(CompareDBVersion("1.0.2.1", "1.0.2.1"), 0);
    EXPECT_GT(CompareDBVersion("1.0.2.1", "1.0.1.99"), 0);
}

TEST_F(Conversion, FailedFileStepsLeaveAUsableDatabase)
{
    makeOldDatabase("1.0.1.0");
    // Another program has the database open: it is not replaced.
    auto other = open(db());
    other.scalar("SELECT count(*) FROM KDT");
    EXPECT_EQ(UpdateDatabase(nullptr, true), -1);
    EXPECT_EQ(OpenRecset("UserData"), 1);
    // Still the single user row from makeOldDatabase, which shows the old file is the one in use.
    EXPECT_EQ(DBRecordset()->recordCount(), 1);
    EXPECT_EQ(GetBasicDefault(), 1);
    EXPECT_EQ(BasicDefaultInfo().sDBVer, "1.0.1.0");
    EXPECT_TRUE(keptFiles().empty());
    other.close();

    // No template: the copy fails first.
    std::filesystem::remove(folder() / "Database.mdb.tmp");
    EXPECT_EQ(UpdateDatabase(nullptr, true), -1);
    EXPECT_EQ(GetBasicDefault(), 1);
    EXPECT_EQ(BasicDefaultInfo().sDBVer, "1.0.1.0");
}

} // namespace
