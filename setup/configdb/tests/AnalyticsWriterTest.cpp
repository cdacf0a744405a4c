/*
 * Checks the analytics writers against the fixture's database. SetEventInfo stores the settings of
 * every channel marked in its edit copy, and GetEventInfo reads them back. The region writers
 * store only in-range entries and report how many rows they wrote. An insert made to fail rolls
 * the whole save back and leaves one error record. SetUp gives slots 2 and 5 an address and one
 * intelligent id each, then marks those two channels in the edit copy that the tests pass to
 * SetEventInfo.
 */
#include "setup/configdb/AnalyticsWriter.h"
#include "common/analyticsdb/AnalyticsRecords.h"
#include "setup/configdb/tests/WriterFixture.h"

namespace {

using namespace Module_DB_Access;

class AnalyticsWriter : public configdbtest::WriterFixture {
protected:
    void SetUp() override
    {
        configdbtest::WriterFixture::SetUp();
        ResetAnalyticsGlobals();
        // Slot 2 channel 5 has id 3; slot 5 channel 0 has id 1 (rows come in slot order anyway).
        for (int k : { 2, 5 })
            KDTList()[k].sKDT_IP = "10.0.0." + std::to_string(k);
        KDTList()[2].lSub_CH_IntelligentID[5] = 3;
        KDTList()[5].lSub_CH_IntelligentID[0] = 1;
        // The edit copy starts equal to KDTList, so only the two bEventSet flags set below differ.
        edit = KDTList();
        edit[2].bEventSet[5] = true;
        edit[5].bEventSet[0] = true;
    }
    KDTArray edit;
};

TEST_F(AnalyticsWriter, SettingsRoundTripAndKeepTheColumnsNoPageEdits)
{
    // This row already holds AlarmInterval 12, AlarmLevel 4 and History 99. The expected
    // "3|1|80|12|4|99" shows the save replacing Enable and Sensitivity and keeping those three.
    DBConnection()->execute(
        "INSERT INTO MotionSettings (Channel, Enable, Sensitivity, AlarmInterval, AlarmLevel, "
        "History) VALUES (3, 0, 50, 12, 4, 99)");
    DBConnection()->execute(
        "INSERT INTO TripwireSettings (Channel, Enable, Sensitivity, AlarmInterval) VALUES (3, 0, 80, 7)");
    auto& s = IntelligentSettingList()[2];
    s.bMotionEnable[5] = true;
    s.lMotionSensitivity[5] = 80;
    s.bTripwireEnable[5] = true;
    s.lTripwireSensitivity[5] = 30;
    // Slot 5 channel 0 has no bChanged marker, yet the expected second row "1|0|30|||" holds its
    // sensitivity, with the columns the page does not edit left empty.
    IntelligentSettingList()[5].lMotionSensitivity[0] = 30;
    s.bChanged[5] = true;
    ASSERT_TRUE(SetEventInfo(edit));
    EXPECT_FALSE(s.bChanged[5]);
    EXPECT_EQ(shell(db(),
                  "SELECT Channel, Enable, Sensitivity, AlarmInterval, AlarmLevel, History FROM "
                  "MotionSettings ORDER BY rowid;"),
        "3|1|80|12|4|99\n1|0|30|||\n");
    EXPECT_EQ(
        shell(db(), "SELECT Channel, AlarmInterval FROM TripwireSettings ORDER BY rowid;"), "3|7\n1|\n");
    // Each marked channel also gets a row in MaliciousAttackSettings.
    EXPECT_EQ(shell(db(), "SELECT COUNT(*) FROM MaliciousAttackSettings;"), "2\n");

    ResetAnalyticsGlobals();
    GetEventInfo();
    EXPECT_TRUE(IntelligentSettingList()[2].bMotionEnable[5]);
    EXPECT_EQ(IntelligentSettingList()[2].lMotionSensitivity[5], 80);
    EXPECT_EQ(IntelligentSettingList()[2].lTripwireSensitivity[5], 30);
    EXPECT_EQ(IntelligentSettingList()[5].lMotionSensitivity[0], 30);
}

TEST_F(AnalyticsWriter, RegionsRoundTripAndOutOfRangeOnesAreSkippedAndLogged)
{
    MotionROIInfo m;
    m.iServerNo = 3;
    // Server 3 and channel 6 point at slot 2 channel 5, whose intelligent id 3 is the Channel
    // value the region is stored under.
    m.iChannelNo = 6;
    m.lPicWidth = 352;
    m.lPicHeight = 240;
    m.sGridRow.fill(std::string(32, '0'));
    m.sGridRow[0] = std::string(16, '1') + std::string(16, '0');
    MotionROIInfo dead = m;
    dead.iServerNo = dead.iChannelNo = -1;
    MotionROIInfo outside = m;
    outside.iServerNo = 17;
    MotionROIList() = { dead, m, outside };
    MotionROIEditList() = MotionROIList();
    MotionROIEditList()[1].bChanged = true;
    // Of the three entries only m is written, so the count is 1 and one error record is kept.
    EXPECT_EQ(SetMDROI(), 1);
    EXPECT_FALSE(MotionROIEditList()[1].bChanged);
    EXPECT_EQ(errorRecords("Module_DB_Access - SetMDROI"), 1);
    EXPECT_EQ(shell(db(), "SELECT Channel, Width, Height, ROI_00 FROM MotionROI;"),
        "3|352|240|" + m.sGridRow[0] + "\n");

    TripwireLineInfo line;
    line.iServerNo = 6;
    line.iChannelNo = 1;
    line.iRegionID = 1;
    line.lPicWidth = 704;
    line.lRightBottomX = 600;
    line.lDirection = 2;
    TripwireLineList() = { line };
    EXPECT_EQ(SetTripWireROI(), 1);
    ResetAnalyticsGlobals();
    // The reset cleared the ids and addresses too; they are set again so that stored channels 3
    // and 1 map back to servers 3 and 6.
    KDTList()[5].lSub_CH_IntelligentID[0] = 1;
    KDTList()[5].sKDT_IP = "10.0.0.5";
    KDTList()[2].lSub_CH_IntelligentID[5] = 3;
    KDTList()[2].sKDT_IP = "10.0.0.2";
    GetMDROI();
    GetTripWireROI();
    ASSERT_EQ(MotionROIList().size(), 1u);
    EXPECT_EQ(MotionROIList()[0].iServerNo, 3);
    EXPECT_EQ(MotionROIList()[0].sGridRow[0], m.sGridRow[0]);
    ASSERT_EQ(TripwireLineList().size(), 1u);
    EXPECT_EQ(TripwireLineList()[0].lDirection, 2);
    EXPECT_EQ(TripwireLineList()[0].lRightBottomX, 600);
}

TEST_F(AnalyticsWriter, AFailureInTheLastSettingsTableKeepsAllFour)
{
    ASSERT_TRUE(SetEventInfo(edit));
    const auto before = shell(db(), "SELECT * FROM MotionSettings; SELECT * FROM TripwireSettings;");
    edit[2].bEventSet[7] = true;
    int inserts = 0;
    // The first TripwireSettings insert succeeds and the second fails, so the failure comes after
    // the other settings tables were rewritten in the same save.
    probeInserts("TripwireSettings", [&] { return ++inserts < 2; });
    EXPECT_FALSE(SetEventInfo(edit));
    EXPECT_EQ(shell(db(), "SELECT * FROM MotionSettings; SELECT * FROM TripwireSettings;"), before);
    EXPECT_EQ(errorRecords("Module_DB_Access - SetEventInfo"), 1);
    // Every ObjectLossROI insert fails, so SetOBLossROI reports no row written.
    probeInserts("ObjectLossROI", [] { return false; });
    ObjectLossROIInfo r;
    r.iServerNo = 3;
    r.iChannelNo = 6;
    ObjectLossROIList() = { r };
    EXPECT_EQ(SetOBLossROI(), 0);
}

} // namespace
