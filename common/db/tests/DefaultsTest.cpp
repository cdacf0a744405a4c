/*
 * Tests GetBasicDefault and GetListenServer on the fixture database: how Null columns, the version
 * text, values already in memory and missing rows or tables show in the loaded records.
 */
#include "common/app/AppGlobals.h"
#include "common/db/tests/DbFixture.h"

#include <fstream>

namespace {

using namespace Module_DB_Access;

class Defaults : public dbtest::DbFixture { };

TEST_F(Defaults, BasicDefaultReadsTheFirstRowAndTheVersionDecidesTheWallStyle)
{
    const auto& c = *DBConnection();
    c.execute(
        "UPDATE BasicDefault SET sSystemName = NULL, iVideoWallStyle = 3, iSnapCount = 4, sBrand = NULL");
    BasicDefaultInfo().iVideoWallStyle = 0;
    ASSERT_EQ(GetBasicDefault(), 1);
    EXPECT_EQ(BasicDefaultInfo().sDBVer, "1.0.2.1");
    EXPECT_EQ(BasicDefaultInfo().sSystemName, "Tarvex");
    EXPECT_EQ(BasicDefaultInfo().sBrand, "");
    EXPECT_EQ(BasicDefaultInfo().iVideoWallStyle, 0);
    EXPECT_EQ(BasicDefaultInfo().iSnapCount, 4);
    // Each version is written into the row; the style must then read 3 where it is loaded and stay
    // 0 where it is not.
    for (const auto& [version, reads] : std::vector<std::pair<const char*, bool>> {
             { "1.0.2.22", true }, { "1.0.2.230", true }, { "1.0.2.105", false }, { "1.0.2", true } }) {
        BasicDefaultInfo().iVideoWallStyle = 0;
        c.execute("UPDATE BasicDefault SET sDBVer = ?", { version });
        GetBasicDefault();
        EXPECT_EQ(BasicDefaultInfo().iVideoWallStyle, reads ? 3 : 0) << version;
    }
    c.execute("UPDATE BasicDefault SET iLanguage = NULL, sSystemName = 'Site'");
    // A Null iLanguage must leave the value already in memory, while the other columns still load.
    BasicDefaultInfo().iLanguage = 5;
    GetBasicDefault();
    EXPECT_EQ(BasicDefaultInfo().iLanguage, 5);
    EXPECT_EQ(BasicDefaultInfo().sSystemName, "Site");
    c.execute("DROP TABLE BasicDefault");
    EXPECT_EQ(GetBasicDefault(), 0);
}

TEST_F(Defaults, ListenServerResolvesTheSoundAndToleratesMissingRows)
{
    const auto& c = *DBConnection();
    const auto sound = dir / "ring.wav";
    std::ofstream(sound) << "RIFF";
    c.execute("UPDATE ListenServer SET sMailFrom = 'a@b', sMailPassword = ?, sWarningPath = ? WHERE aID = 1",
        { "pw", sound.string() });
    c.execute(
        "UPDATE ListenServer SET sWarningPath = ?, lMailPort = NULL WHERE aID = 2", { dir.path().string() });
    c.execute("DELETE FROM ListenServer WHERE aID = 3");
    ListenServerList()[0].lMailSendTime = 99;
    ListenServerList()[0].bModified = true;
    GetListenServer();
    const auto& l = ListenServerList();
    EXPECT_EQ(l[0].sMailFrom, "a@b");
    EXPECT_EQ(l[0].sMailPassword, "pw");
    EXPECT_EQ(l[0].sWarningPath, sound.string());
    EXPECT_EQ(l[0].lMailSendTime, 0);
    EXPECT_FALSE(l[0].bModified);
    const auto fallback = (common::app::AppFolder() / "wav" / "alert.wav").string();
    // Row 2 names a folder, which is not taken as a sound file, so the default alert.wav under the
    // application folder is used; its Null lMailPort reads 0.
    EXPECT_EQ(l[1].sWarningPath, fallback); // a folder is no sound file
    EXPECT_EQ(l[1].lMailPort, 0);
    EXPECT_EQ(l[1].iFTPPort, 21);
    // Row 3 was deleted, so its record gets the default path and a zero FTP port.
    EXPECT_EQ(l[2].sWarningPath, fallback);
    EXPECT_EQ(l[2].iFTPPort, 0);
}

} // namespace
