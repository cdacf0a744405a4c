/*
 * Tests PlaybackState's pure helpers: merging segment texts, the calendar grid, channel slots,
 * day, month and hour bars in local time, the strip spacing, the hour-bar time mapping, refusal
 * texts and event-list times. ZoneScope sets TZ for the zone tests and restores it afterward,
 * refreshing the cached zone each time.
 */
#include "viewer/playback/PlaybackState.h"

#include "common/time/LocalZone.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace viewer::playback {
namespace {

// Runs a test under a named zone and restores the previous one.
class ZoneScope {
public:
    explicit ZoneScope(const char* zone)
    {
        // A TZ that was unset is remembered as empty, so the destructor unsets it again.
        if (const char* old = std::getenv("TZ"))
            old_ = old;
        setenv("TZ", zone, 1);
        common::time::RefreshZone();
    }
    ~ZoneScope()
    {
        if (old_.empty())
            unsetenv("TZ");
        else
            setenv("TZ", old_.c_str(), 1);
        common::time::RefreshZone();
    }

private:
    std::string old_;
};

TEST(PlaybackStateTest, MergeIsPositionWiseOrAndFailsOnShorterOrNonDigits)
{
    // Merging ORs the '1's position by position. An empty side yields the other text. Any
    // non-digit, or a first text shorter than the second, yields empty. Any digit other than '1'
    // counts as not recorded.
    EXPECT_EQ(MergeSegmentData("0101", "0011"), "0111");
    EXPECT_EQ(MergeSegmentData("", "01"), "01");
    EXPECT_EQ(MergeSegmentData("01", ""), "01");
    EXPECT_EQ(MergeSegmentData("01", "0110"), "");
    EXPECT_EQ(MergeSegmentData("0x", "01"), "");
    EXPECT_EQ(MergeSegmentData("20", "10"), "10"); // only "1" is recorded
    SegmentBlock b;
    b.sSegData = { "1000", "", "0001", "" };
    // Empty slots are skipped, so the merged level has the length of the filled ones.
    EXPECT_EQ(MergedLevel(b), "1001");
}

TEST(PlaybackStateTest, CalendarStartsOnSundayAndHoldsEveryMonth)
{
    const auto may = CalendarDays(2026, 5); // 1 May 2026 is a Friday
    // The grid starts on Sunday. Cells before day 1 hold 0, and index 35 holds day 31, so the grid
    // runs into a sixth week.
    EXPECT_EQ(may[5], 1);
    EXPECT_EQ(may[4], 0);
    EXPECT_EQ(may[35], 31);
    const auto feb = CalendarDays(2024, 2);
    EXPECT_EQ(*std::max_element(feb.begin(), feb.end()), 29);
}

TEST(PlaybackStateTest, SlotsStayPackedInTheOrderOfChoice)
{
    // Removing 1 closes the gap and keeps 4 before 8. Once all four slots are full, a fifth
    // channel is refused.
    Slots s { -1, -1, -1, -1 };
    AddChannel(s, 4);
    AddChannel(s, 1);
    AddChannel(s, 8);
    RemoveChannel(s, 1);
    EXPECT_EQ(s, (Slots { 4, 8, -1, -1 }));
    AddChannel(s, 2);
    AddChannel(s, 3);
    EXPECT_FALSE(AddChannel(s, 5));
}

TEST(PlaybackStateTest, HalfHourZoneTakesLocalHoursNotUtcHours)
{
    ZoneScope zone("Asia/Kolkata"); // UTC+5:30
    const int64_t midnight = LocalToUtc(2026, 5, 20);
    EXPECT_EQ(midnight, 1779215400); // 2026-05-19 18:30 UTC
    SegmentBlock day;
    day.lBeginTime = midnight;
    day.lEndTime = midnight + 86400;
    day.sSegData[0] = std::string(24, '0');
    day.sSegData[0][3] = '1'; // 03:00-04:00 local
    const auto hours = RecordedHours(day, 2026, 5, 20);
    EXPECT_TRUE(hours[3]);
    EXPECT_EQ(std::count(hours.begin(), hours.end(), true), 1);
    // 1799 s into the hour still belongs to that hour. One second before the shown hour's start,
    // LevelLeft gives kHour.
    EXPECT_EQ(LocalHourStart(midnight + 3 * 3600 + 1799), midnight + 3 * 3600);
    EXPECT_EQ(LevelLeft(midnight + 3600, midnight + 3599), kHour);
}

TEST(PlaybackStateTest, SummerTimeDayMarksTheRightDayAndHours)
{
    ZoneScope zone("Europe/Berlin"); // 29 March 2026: 02:00 becomes 03:00
    const int64_t dayStart = LocalToUtc(2026, 3, 29);
    EXPECT_EQ(dayStart, 1774738800); // 28 March 23:00 UTC
    EXPECT_EQ(LocalDayStart(dayStart + 23 * 3600 - 1), dayStart);
    EXPECT_EQ(LocalDayStart(dayStart + 23 * 3600), dayStart + 23 * 3600); // a 23-hour day

    SegmentBlock day;
    day.lBeginTime = dayStart;
    day.lEndTime = dayStart + 86400;
    day.sSegData[0] = std::string(24, '0');
    // Unit 2 of the 23-hour day is its third real hour, local 03:00, so RecordedHours maps it to
    // hour 3 and leaves hour 2 empty.
    day.sSegData[0][2] = '1'; // the third hour of the day, local 03:00-04:00
    const auto hours = RecordedHours(day, 2026, 3, 29);
    EXPECT_FALSE(hours[2]); // 02:00 does not exist that day
    EXPECT_TRUE(hours[3]);

    // A month whose units are 86400 s from 1 March: the 30th is still the 30th.
    SegmentBlock month;
    month.lBeginTime = LocalMonthStart(2026, 3);
    month.lEndTime = LocalMonthStart(2026, 4);
    month.sSegData[0] = std::string(31, '0');
    // Unit 29 is the 30th: units count 86400 s from the month start, and the lost hour does not
    // shift them onto the 29th or 31st.
    month.sSegData[0][29] = '1';
    EXPECT_TRUE(DayRecorded(month, 2026, 3, 30));
    EXPECT_FALSE(DayRecorded(month, 2026, 3, 29));
    EXPECT_FALSE(DayRecorded(month, 2026, 3, 31));
}

TEST(PlaybackStateTest, NarrowStripIsEmptyInsteadOfDividingByZero)
{
    EXPECT_EQ(StripGap(972, 6, 2055), 375);
    // A width that is too narrow, or zero items, gives no value instead of a division by zero.
    EXPECT_FALSE(StripGap(200, 6, 2055));
    EXPECT_FALSE(StripGap(972, 0, 2055));
}

TEST(PlaybackStateTest, HourBarStopsAtTheLastUnitAndRefusalsHaveTheirTexts)
{
    // Units are 10 s, so unit 359 maps to 1000 + 3590 = 4590; unit 360 lies past the hour and
    // gives no value.
    EXPECT_EQ(HourBarTime(1000, 359), 4590);
    EXPECT_FALSE(HourBarTime(1000, 360));
    EXPECT_EQ(RefusalText(-4), 327);
    EXPECT_EQ(RefusalText(-8), kTextNoSnapshots);
    std::vector<PlaybackEventRec> list { { 0, 100, 0, {} }, { 1, 300, 0, {} }, { -1, -1, 0, {} } };
    EXPECT_EQ(GetLeastEventTime(list, -1), 100);
    EXPECT_EQ(GetLeastEventTime(list, 1), 300);
    EXPECT_EQ(GetLeastEventTime(list, 0), 0);
}

} // namespace
} // namespace viewer::playback
