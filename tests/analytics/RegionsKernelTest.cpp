// A drawing captured on the analytics page, compacted, written by the set-up program's
// region writers and read back by the kernel's settings reader.
#include "kernel/analytics/settings/SettingsStore.h"
#include "setup/analytics/settings/RegionRows.h"
#include "setup/configdb/AnalyticsWriter.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/configdb/tests/WriterFixture.h"

#include <gtest/gtest.h>

#include <cstring>

namespace {

namespace db = Module_DB_Access;
namespace st = kernel::analytics::settings;
using namespace setup::analytics;

// Gives recorder slot 1 an address and 16 channels. Regions are owned by kOwner and drawn on a 704
// by 480 picture.
class RegionsKernel : public configdbtest::WriterFixture {
protected:
    void SetUp() override
    {
        configdbtest::WriterFixture::SetUp();
        db::ResetAnalyticsGlobals();
        db::KDTList()[1].sKDT_IP = "10.0.0.2";
        db::KDTList()[1].iKDT_Maxchannel = 16;
        db::KDTList()[1].lSub_CH_IntelligentID[2] = 5; // slot 1 channel 2: rows (2, 3), analytics id 5
    }
    void TearDown() override
    {
        st::CONFMGR_CloseDatabase();
        configdbtest::WriterFixture::TearDown();
    }
    static constexpr RegionOwner kOwner { 2, 3 };
    static constexpr PictureSize kD1 { 704, 480 };
};

TEST_F(RegionsKernel, MaskRectanglesAndLinesDrawnOnThePageAreWhatTheKernelReads)
{
    std::vector<MotionROIInfo> masks(1);
    std::vector<ObjectLossROIInfo> rects(1);
    std::vector<TripwireLineInfo> lines(1);
    // A server and channel of -1 mark each single row as free for the commit to use.
    masks[0].iServerNo = masks[0].iChannelNo = rects[0].iServerNo = rects[0].iChannelNo = lines[0].iServerNo
        = lines[0].iChannelNo = -1;
    // Thirty-two cells with the first and last set.
    const std::string row0 = "1" + std::string(30, '0') + "1";
    // The three rows "row0", "0" and "01" are read by the kernel as 32 cells each, padded with 0.
    // Rows not given, up to row 23, stay all zeros.
    ASSERT_TRUE(CommitMotionMask(masks, kOwner, row0 + ",0,01,", kD1).committed);
    // Two rectangles; the second, 140,400 to 1400,4000, becomes 10,20 to 100,200 at 704 by 480.
    ASSERT_TRUE(CommitRectangles(rects, kOwner, "1400,4000,2800,6000,140,400,1400,4000", kD1).committed);
    // The line's end 9856,2000 becomes 704,100 by dividing by 14 and 20, and its direction 2 is
    // kept.
    ASSERT_TRUE(CommitLines(lines, kOwner, "(0,2000,9856,2000,2),", kD1).committed);
    CompactRegionRows(masks);
    CompactRegionRows(rects);
    CompactRegionRows(lines);
    // Both the stored and the working lists get the compacted rows before the Set calls write
    // them.
    db::MotionROIList() = db::MotionROIEditList() = masks;
    db::ObjectLossROIList() = db::ObjectLossROIEditList() = rects;
    db::TripwireLineList() = db::TripwireLineEditList() = lines;
    ASSERT_EQ(db::SetMDROI(), 1);
    ASSERT_EQ(db::SetOBLossROI(), 1);
    ASSERT_EQ(db::SetTripWireROI(), 1);

    ASSERT_EQ(st::CONFMGR_OpenDatabase(folder().string()), 1);
    std::vector<st::ITLMotionROIRow> m(16);
    ASSERT_EQ(st::CONFMGR_GetMotionROI(m), 1);
    EXPECT_EQ(m[4].Width, 704);
    EXPECT_STREQ(m[4].Rows[0].data(), row0.c_str());
    EXPECT_STREQ(m[4].Rows[2].data(), ("01" + std::string(30, '0')).c_str());
    EXPECT_STREQ(m[4].Rows[23].data(), std::string(32, '0').c_str());

    std::vector<st::ITLObjectLossROIRow> o(16);
    ASSERT_EQ(st::CONFMGR_GetObjectLossROI(o), 1);
    EXPECT_EQ(o[4].ID[0], 1);
    EXPECT_EQ(o[4].LeftTop[0], (std::array<int32_t, 2> { 100, 200 }));
    EXPECT_EQ(o[4].RightBottom[0], (std::array<int32_t, 2> { 200, 300 }));
    EXPECT_EQ(o[4].ID[1], 2);
    EXPECT_EQ(o[4].LeftTop[1], (std::array<int32_t, 2> { 10, 20 }));
    EXPECT_EQ(o[4].Height[1], 480);

    std::vector<st::ITLTripwireLineRow> t(16);
    ASSERT_EQ(st::CONFMGR_GetTripwireLine(t), 1);
    EXPECT_EQ(t[4].ID[0], 1);
    EXPECT_EQ(t[4].Direction[0], 2);
    EXPECT_EQ(t[4].RightBottom[0], (std::array<int32_t, 2> { 704, 100 }));

    // What the kernel holds loads into the drawing control as it was drawn.
    db::GetOBLossROI();
    db::GetTripWireROI();
    EXPECT_EQ(
        RectanglesTextFor(db::ObjectLossROIList(), kOwner), "(1400,4000,2800,6000),(140,400,1400,4000),");
    EXPECT_EQ(LinesTextFor(db::TripwireLineList(), kOwner), "(0,2000,9856,2000,2),");
}

TEST_F(RegionsKernel, TheWorkingCopiesStartWithTheStoredRegions)
{
    std::vector<ObjectLossROIInfo> rects(1);
    rects[0].iServerNo = rects[0].iChannelNo = -1;
    ASSERT_TRUE(CommitRectangles(rects, kOwner, "1400,4000,2800,6000", kD1).committed);
    db::ObjectLossROIList() = rects;
    db::MotionROIList().assign(2, {});
    db::TripwireLineList().assign(3, {});
    db::InitialSetValue();
    // Without the copies the first OK of the analytics page would save empty region tables.
    ASSERT_EQ(db::ObjectLossROIEditList().size(), 1u);
    // The committed rectangle is stored in picture pixels, 1400/14 = 100, and the working copy
    // starts unchanged.
    EXPECT_EQ(db::ObjectLossROIEditList()[0].lLeftTopX, 100);
    EXPECT_FALSE(db::ObjectLossROIEditList()[0].bChanged);
    // The other two working copies take the sizes of their stored lists.
    EXPECT_EQ(db::MotionROIEditList().size(), 2u);
    EXPECT_EQ(db::TripwireLineEditList().size(), 3u);
}

} // namespace
