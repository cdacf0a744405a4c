/*
 * Tests for the analytics loaders, run against the fixture database. A table row names a channel
 * only by its analytics id, and the tests check that the id reaches the right slot and channel of
 * a recorder that is in use. They also check the defaults that stay for Null values and missing
 * tables, the -1 entry that marks an empty motion table, and that rows keep table order. Last,
 * they check that a reload starts again from the defaults and that a table which does not open
 * leaves the current list as it is.
 */
#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/tests/DbFixture.h"

namespace {

using namespace Module_DB_Access;

// SetUp resets the analytics lists after the base fixture, so lists from an earlier test never
// carry over. Slot 2 gets an IP so it counts as in use, and slot 4 has none, so its id 3 must not
// be matched.
class Analytics : public dbtest::DbFixture {
protected:
    void SetUp() override
    {
        dbtest::DbFixture::SetUp();
        ResetAnalyticsGlobals();
        // Slot 2 channel 5 carries analytics id 3; slot 4 (free) also names id 3.
        KDTList()[2].sKDT_IP = "10.0.0.2";
        KDTList()[2].lSub_CH_IntelligentID[5] = 3;
        KDTList()[2].lSub_CH_IntelligentID[6] = 7;
        KDTList()[4].lSub_CH_IntelligentID[1] = 3;
    }
    const platform::db::Connection& c() const { return *DBConnection(); }
};

TEST_F(Analytics, SettingsReachTheChannelWithTheId)
{
    IntelligentSettingList()[2].bChanged[5] = true;
    // Only the row with id 3 has a channel to reach (slot 2, channel 5). Ids 0 and 9 are held by
    // no channel of a slot in use.
    c().execute("INSERT INTO MotionSettings (Channel, Enable, Sensitivity) VALUES (3, 1, 80), (0, 1, 30), "
                "(9, 1, 30)");
    c().execute("INSERT INTO TripwireSettings (Channel, Enable, Sensitivity) VALUES (7, 1, NULL)");
    // Dropping the table shows that a table which does not open leaves its fields at the defaults,
    // without stopping the other three tables.
    c().execute("DROP TABLE ObjectLossSettings");
    GetEventInfo();
    const auto& s = IntelligentSettingList()[2];
    EXPECT_TRUE(s.bMotionEnable[5]);
    EXPECT_EQ(s.lMotionSensitivity[5], 80);
    EXPECT_FALSE(s.bMotionEnable[0]); // id 0 matches nothing
    EXPECT_TRUE(s.bTripwireEnable[6]);
    // kDefaultTripwireSensitivity is 80, and the Null sensitivity does not overwrite it.
    EXPECT_EQ(s.lTripwireSensitivity[6], 80); // Null: the default stays
    EXPECT_EQ(s.lObjectLossSensitivity[5], 50);
    EXPECT_EQ(s.lMaliciousSensitivity[5], 50);
    EXPECT_TRUE(s.bChanged[5]); // left alone
    EXPECT_FALSE(IntelligentSettingList()[4].bMotionEnable[1]); // a free slot is never matched
    // A second read starts from the defaults again.
    c().execute("DELETE FROM MotionSettings");
    // The row is gone, and GetEventInfo resets to the defaults before reading, so the enable set
    // by the first read turns back to false.
    GetEventInfo();
    EXPECT_FALSE(IntelligentSettingList()[2].bMotionEnable[5]);
}

TEST_F(Analytics, EmptyMotionTableGivesTheEmptyMark)
{
    GetMDROI();
    ASSERT_EQ(MotionROIList().size(), 1u);
    EXPECT_EQ(MotionROIList()[0].iServerNo, -1);
    EXPECT_EQ(MotionROIList()[0].iChannelNo, -1);
    EXPECT_EQ(MotionROIList()[0].lPicWidth, 0);
    EXPECT_EQ(MotionROIList()[0].sGridRow[23], "");
    ASSERT_EQ(MotionROIEditList().size(), 1u);
    // The editing copy's one entry keeps iServerNo 0, so it is not a copy of the -1 mark.
    EXPECT_EQ(MotionROIEditList()[0].iServerNo, 0);
}

TEST_F(Analytics, MotionGridRowsAsStored)
{
    const std::string row(32, '0'), marked = "11" + std::string(30, '0');
    c().execute("INSERT INTO MotionROI (Channel, Width, Height, ROI_00, ROI_05, ROI_23) VALUES (3, NULL, "
                "480, ?, NULL, ?)",
        { marked, row });
    GetMDROI();
    ASSERT_EQ(MotionROIList().size(), 1u);
    const auto& e = MotionROIList()[0];
    // Id 3 lives on slot 2, channel 5, so the stored numbers are one higher: server 3, channel 6.
    EXPECT_EQ(e.iServerNo, 3);
    EXPECT_EQ(e.iChannelNo, 6);
    // A Null width reads as 0, and a Null ROI_05 reads as an empty text.
    EXPECT_EQ(e.lPicWidth, 0);
    EXPECT_EQ(e.lPicHeight, 480);
    EXPECT_EQ(e.sGridRow[0], marked);
    EXPECT_EQ(e.sGridRow[5], "");
    EXPECT_EQ(e.sGridRow[23], row);
    EXPECT_FALSE(e.bChanged);
}

TEST_F(Analytics, RegionRowsInTableOrder)
{
    c().execute(
        "INSERT INTO TripwireLine VALUES (7, 2, 640, 480, 1, 2, 3, 4, 1), (9, 1, 640, 480, 0, 0, 5, 5, 2),"
        " (3, NULL, 352, 240, 10, 20, 30, 40, NULL)");
    c().execute("INSERT INTO ObjectLossROI VALUES (3, 1, 352, 240, 10, 20, 30, 40)");
    GetTripWireROI();
    GetOBLossROI();
    const auto& t = TripwireLineList();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_EQ(t[0].iChannelNo, 7);
    EXPECT_EQ(t[0].iRegionID, 2);
    EXPECT_EQ(t[0].lRightBottomY, 4);
    EXPECT_EQ(t[0].lDirection, 1);
    EXPECT_EQ(t[1].iServerNo, 0); // no channel holds id 9
    EXPECT_EQ(t[1].iChannelNo, 0);
    EXPECT_EQ(t[2].iRegionID, 0); // Null id
    EXPECT_EQ(t[2].lDirection, 0);
    EXPECT_EQ(t[2].lLeftTopY, 20);
    EXPECT_EQ(TripwireLineEditList().size(), 3u);
    ASSERT_EQ(ObjectLossROIList().size(), 1u);
    EXPECT_EQ(ObjectLossROIList()[0].iServerNo, 3);
    EXPECT_EQ(ObjectLossROIList()[0].lRightBottomX, 30);
    // A table that does not open leaves the list.
    c().execute("DROP TABLE TripwireLine");
    GetTripWireROI();
    // The failed open keeps the three rows from the earlier load.
    EXPECT_EQ(TripwireLineList().size(), 3u);
}

} // namespace
