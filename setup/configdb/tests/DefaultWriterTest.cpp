/*
 * Checks SaveMyDefault and SaveScreenLayout by saving, clearing the globals and loading again. It
 * also covers the columns the writer leaves alone and the case of a missing brand row.
 */
#include "setup/configdb/DefaultWriter.h"
#include "common/db/Globals.h"
#include "common/views/ScreenLayout.h"
#include "common/views/ViewGlobals.h"
#include "setup/configdb/tests/WriterFixture.h"

namespace {

using namespace Module_DB_Access;

class DefaultWriter : public configdbtest::WriterFixture { };

TEST_F(DefaultWriter, DefaultsRoundTripAndKeepBrandAndResolutionSum)
{
    // iResolutionSum is set only in the table; the last check shows the save keeps 77.
    DBConnection()->execute("UPDATE BasicDefault SET iResolutionSum = 77");
    ASSERT_EQ(GetBasicDefault(), 1);
    auto& d = BasicDefaultInfo();
    d.sSystemName = "Gate house";
    d.iLanguage = 3;
    d.bStartup = true;
    d.lReserveSpace = 123456;
    d.iSnapCount = 1;
    // A negative post-alarm time is stored and read back as -1.
    d.iPostAlarmTime = -1;
    const auto brand = d.sBrand;
    ASSERT_TRUE(SaveMyDefault());
    ResetGlobals();
    ASSERT_EQ(GetBasicDefault(), 1);
    EXPECT_EQ(BasicDefaultInfo().sSystemName, "Gate house");
    EXPECT_EQ(BasicDefaultInfo().iLanguage, 3);
    EXPECT_TRUE(BasicDefaultInfo().bStartup);
    EXPECT_EQ(BasicDefaultInfo().lReserveSpace, 123456);
    EXPECT_EQ(BasicDefaultInfo().iPostAlarmTime, -1);
    EXPECT_EQ(BasicDefaultInfo().sBrand, brand);
    EXPECT_EQ(shell(db(), "SELECT iResolutionSum, bStartup, iPostAlarmTime FROM BasicDefault;"), "77|1|-1\n");
}

TEST_F(DefaultWriter, NoRowOfTheBrandStoresNothingAndSaysSo)
{
    ASSERT_EQ(GetBasicDefault(), 1);
    // The table's row now has brand 'other' while the working record asks for 'mine', so the save
    // finds no row of its brand.
    DBConnection()->execute("UPDATE BasicDefault SET sBrand = 'other'");
    BasicDefaultInfo().sBrand = "mine";
    const auto before = shell(db(), "SELECT * FROM BasicDefault;");
    EXPECT_FALSE(SaveMyDefault());
    // A failed save changes no column and writes one error record.
    EXPECT_EQ(shell(db(), "SELECT * FROM BasicDefault;"), before);
    EXPECT_EQ(errorRecords("Module_DB_Access - SaveMyDefault"), 1);
}

TEST_F(DefaultWriter, ScreenLayoutRoundTripsItsMonitorLists)
{
    auto& s = ScreenLayoutInfo();
    s.Form_MainViewer = 2;
    s.Form_EventMonitor = s.Form_EMapView = s.Form_PlayBack = s.Form_Console = s.Form_KDVConsole = 1;
    s.Form_FullScreen = { 1, 2 };
    s.Form_VideoWall = { 2, -1, 1 };
    ASSERT_TRUE(SaveScreenLayout());
    // Each monitor list is stored as comma-joined text, with -1 entries kept.
    EXPECT_EQ(shell(db(), "SELECT * FROM ScreenLayout;"), "2|1|1|1|1|1|1,2|2,-1,1\n");
    s = {};
    GetScreenLayout(2, true);
    EXPECT_EQ(ScreenLayoutInfo().Form_MainViewer, 2);
    EXPECT_EQ(ScreenLayoutInfo().Form_FullScreen, (std::vector<int16_t> { 1, 2 }));
    // A one-element list has no separator.
    EXPECT_EQ(JoinMonitorList({ 1 }), "1");
}

} // namespace
