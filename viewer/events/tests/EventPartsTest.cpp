// The building blocks of event reception: the waiting alarms, the pop-up slots and their places, the
// requests to recorders and the motion regions.
#include "viewer/events/AnalyticsKernel.h"
#include "viewer/events/MotionRegions.h"
#include "viewer/events/NonResetAlarms.h"
#include "viewer/events/PopupSlots.h"
#include "viewer/events/TriggerRequests.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

namespace viewer::events {
namespace {

// The empty list holds one marker entry with bReset set and counts zero alarms. The first Add
// overwrites the marker, and removing the last alarm puts the marker back.
TEST(NonResetAlarms, FirstAlarmReplacesTheEmptyMarkerAndTheLastResetRestoresIt)
{
    NonResetAlarms a;
    ASSERT_EQ(a.List().size(), 1u);
    EXPECT_TRUE(a.List()[0].bReset);
    EXPECT_EQ(a.WaitingCount(), 0u);
    // The arguments are channel code, time and type; the type is kept as text.
    ASSERT_TRUE(a.Add(65, 100, "THREAT", 2));
    ASSERT_EQ(a.List().size(), 1u);
    EXPECT_FALSE(a.List()[0].bReset);
    EXPECT_EQ(a.List()[0].iChannelCode, 65);
    EXPECT_EQ(a.List()[0].sType, "THREAT");
    ASSERT_TRUE(a.Remove(0));
    ASSERT_EQ(a.List().size(), 1u);
    EXPECT_TRUE(a.List()[0].bReset);
    EXPECT_FALSE(a.Remove(0)); // the marker is no alarm
}

TEST(NonResetAlarms, MiddleResetKeepsTheOrderOfTheOthers)
{
    NonResetAlarms a;
    a.Add(1, 10, "THREAT", 1);
    a.Add(2, 20, "OBJECT_LOSS", 2);
    a.Add(3, 30, "THREAT", 3);
    // Index 3 is past the three alarms, and -1 is refused as well.
    EXPECT_FALSE(a.Remove(3));
    EXPECT_FALSE(a.Remove(-1));
    // Removing from the middle closes the gap, so later indices move down by one.
    ASSERT_TRUE(a.Remove(1));
    ASSERT_EQ(a.List().size(), 2u);
    EXPECT_EQ(a.List()[0].iChannelCode, 1);
    EXPECT_EQ(a.List()[1].iChannelCode, 3);
}

TEST(NonResetAlarms, AFullListRefusesNewAlarms)
{
    NonResetAlarms a;
    // Filling to kMaxWaitingAlarms makes the next Add fail and leaves the list untouched: the last
    // time is still kMaxWaitingAlarms - 1. Freeing one entry admits a new alarm.
    for (size_t i = 0; i < kMaxWaitingAlarms; ++i)
        ASSERT_TRUE(a.Add(1, static_cast<int32_t>(i), "THREAT", 1));
    EXPECT_FALSE(a.Add(1, 5000, "THREAT", 1));
    EXPECT_EQ(a.WaitingCount(), kMaxWaitingAlarms);
    EXPECT_EQ(a.List().back().lTime, static_cast<int32_t>(kMaxWaitingAlarms - 1));
    a.Remove(0);
    EXPECT_TRUE(a.Add(1, 5000, "THREAT", 1));
}

TEST(PopupSlots, PlacesStackUpwardFromTheBottomThenToTheLeft)
{
    // Five fit in a column.
    const PopupArea area { 1920 * kTwipsPerPixel, 5 * kPopupHeight_twips + 100 };
    ASSERT_EQ(PopupsPerColumn(area), 5);
    const auto s0 = PlacePopup(0, area);
    EXPECT_EQ(s0.left_twips, area.right_twips - kPopupWidth_twips);
    EXPECT_EQ(s0.top_twips + kPopupHeight_twips, area.bottom_twips);
    const auto s4 = PlacePopup(4, area);
    // Slot 4 is the top of the first column. Slot 5 starts a second column at slot 0's height, one
    // pop-up width further left.
    EXPECT_EQ(s4.top_twips, s0.top_twips - 4 * kPopupHeight_twips);
    const auto s5 = PlacePopup(5, area);
    EXPECT_EQ(s5.top_twips, s0.top_twips);
    EXPECT_EQ(s5.left_twips, s0.left_twips - kPopupWidth_twips);
}

TEST(PopupSlots, NoRoomStillGivesOneRowAndColumnsWrap)
{
    const PopupArea area { 800 * kTwipsPerPixel, 0 };
    // A zero height still gives one pop-up per column rather than none.
    EXPECT_EQ(PopupsPerColumn(area), 1);
    // Slot 4 falls into a fifth column: it wraps round to the first.
    EXPECT_EQ(PlacePopup(4, area).left_twips, PlacePopup(0, area).left_twips);
    EXPECT_EQ(PlacePopup(4, area).top_twips, PlacePopup(0, area).top_twips);
}

TEST(PopupSlots, SlotsAreClaimedInOrderKeptAndFreedAfterTenSeconds)
{
    // FirstFree returns the lowest free slot, and nothing once every slot is claimed. Claim takes
    // slot, id and time. Showing finds the slot by id.
    PopupSlots s;
    for (int i = 0; i < kPopupSlots; ++i) {
        ASSERT_EQ(s.FirstFree(), i);
        s.Claim(i, 100 + i, 0);
    }
    EXPECT_FALSE(s.FirstFree());
    EXPECT_EQ(s.Showing(103), 3);
    // Keep restarts slot 3's time at 9000.
    s.Keep(3, 9000);
    // Slots claimed at 0 expire at kPopupKeep_ms. Fifteen are freed while the kept slot stays,
    // which means kPopupSlots is 16.
    const auto freed = s.ReleaseExpired(kPopupKeep_ms);
    EXPECT_EQ(freed.size(), 15u);
    EXPECT_TRUE(s.InUse(3));
    EXPECT_EQ(s.FirstFree(), 0);
    // Slot 3 is released exactly at 9000 + kPopupKeep_ms, not one ms earlier.
    EXPECT_TRUE(s.ReleaseExpired(9000 + kPopupKeep_ms - 1).empty());
    EXPECT_EQ(s.ReleaseExpired(9000 + kPopupKeep_ms), std::vector<int> { 3 });
}

TEST(TriggerRequests, PathsTagsAndCommands)
{
    // The code packs server × 64 + channel, so 2 × 64 + 5 reads back as 2,5 in the user data and
    // 2-5 in the tag. The custom form carries the subtype and user data; the motion form carries
    // only the camera and timestamp.
    const MDTriggerItem item { 2 * 64 + 5, 2002, 7, 1700000000 };
    EXPECT_EQ(CmsTriggerPath(item, 6, true),
        "/event/cmstrigger.cgi?action=custom&camera=6&subtype=2002&userdata=2,5,7,1700000000");
    EXPECT_EQ(
        CmsTriggerPath(item, 6, false), "/event/cmstrigger.cgi?action=motion&camera=6&timestamp=1700000000");
    EXPECT_EQ(CmsTriggerTag(item), "cmstrigger,2-5");
    EXPECT_EQ(CustomEventBody(item, 6),
        "type=action&xml=<CMD ID=\"16395\" ><UserData>CUSTOM_SET,2,5,7,1700000000</UserData><Param><CH>6</CH>"
        "<Type>3002</Type><Index>2002</Index></Param></CMD>");
    // Takes the account id and the camera list; the tag takes the server instead.
    EXPECT_EQ(ManualRecordPath(5, "1,3"), "/system/manualrecord.cgi?uid=5&camera=1,3&action=1");
    EXPECT_EQ(ManualRecordTag(2, "1,3"), "manualrecord,2-1,3");
    // Surrounding spaces and CR/LF are dropped. Anything that is not wholly a number, including
    // the empty string, gives 0.
    EXPECT_EQ(ParseAccountId(" 42\r\n"), 42);
    EXPECT_EQ(ParseAccountId("none"), 0);
    EXPECT_EQ(ParseAccountId(""), 0);
    EXPECT_EQ(ParseAccountId("12abc"), 0);
}

// The cells the kernel was given.
struct GridKernel : AnalyticsKernel {
    std::map<std::tuple<int, int, int>, int> cells;
    int32_t put_IM_ROI(int32_t ch, int32_t row, int32_t col, int32_t value) override
    {
        if (row > 23 || col > 31)
            return -1;
        cells[{ ch, row, col }] = value;
        return 0;
    }
};

// Sets every grid row to row, and row 5 to row5 when row5 is given.
Module_DB_Access::MotionROIInfo region(const std::string& row, const std::string& row5 = {})
{
    Module_DB_Access::MotionROIInfo r;
    for (auto& s : r.sGridRow)
        s = row;
    if (!row5.empty())
        r.sGridRow[5] = row5;
    return r;
}

TEST(MotionRegions, FullRowsAreWrittenAsTheyStand)
{
    GridKernel k;
    std::string row(32, '0');
    row[0] = '1';
    row[31] = '7'; // any digit but 0 is in the region
    Set_MD_ROI(k, 9, StoredRegionCells(region(row)));
    // All 24 × 32 cells are written. Marked cells become -1 and the others 0.
    EXPECT_EQ(k.cells.size(), 768u);
    EXPECT_EQ((k.cells[{ 9, 23, 0 }]), -1);
    EXPECT_EQ((k.cells[{ 9, 23, 31 }]), -1);
    EXPECT_EQ((k.cells[{ 9, 23, 1 }]), 0);
}

TEST(MotionRegions, NarrowRowsClearTheRestAndBadCellsAreSkipped)
{
    GridKernel k;
    k.cells[{ 1, 5, 2 }] = 99; // what the kernel had
    Set_MD_ROI(k, 1, StoredRegionCells(region(std::string(16, '1'), "11x1111111111111")));
    // Still 768: the letter's cell is skipped, but the entry that was already there fills its
    // place. A 16-character row clears columns 16 to 31.
    EXPECT_EQ(k.cells.size(), 768u);
    EXPECT_EQ((k.cells[{ 1, 0, 15 }]), -1);
    EXPECT_EQ((k.cells[{ 1, 0, 16 }]), 0);
    EXPECT_EQ((k.cells[{ 1, 23, 31 }]), 0);
    EXPECT_EQ((k.cells[{ 1, 5, 2 }]), 99); // the letter's cell keeps its value
    EXPECT_EQ((k.cells[{ 1, 5, 3 }]), -1);
}

TEST(MotionRegions, ClearedRegionsAndLookup)
{
    GridKernel k;
    Set_MD_ROI(k, 3, ClearedRegionCells());
    EXPECT_EQ(k.cells.size(), 768u); // 24 rows
    for (const auto& [key, v] : k.cells)
        EXPECT_EQ(v, 0);
    // One nonzero digit in any row is enough to mark the region.
    EXPECT_FALSE(RegionMarked(region(std::string(32, '0'))));
    EXPECT_TRUE(RegionMarked(region(std::string(32, '0'), "0001")));
    std::vector<Module_DB_Access::MotionROIInfo> list(3);
    list[0].iServerNo = 1;
    list[0].iChannelNo = 2;
    list[2].iServerNo = 1;
    list[2].iChannelNo = 2;
    // Lookup values 0 and 1 match stored numbers 1 and 2: the lookup counts from zero, the stored
    // numbers from one. Entries left at their defaults do not match (0, 0).
    EXPECT_EQ(FindRegion(list, 0, 1), 2u); // the last match wins
    EXPECT_FALSE(FindRegion(list, 0, 0));
}

} // namespace
} // namespace viewer::events
