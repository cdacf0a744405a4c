/*
 * Tests the view model's cell builders: channel cells built from a recorder's addresses, choice
 * and rights; calendar cells built from a month block; and strip items with their captions, plus
 * the hour cursor.
 */
#include "viewer/playback/PlaybackViewModel.h"

#include <gtest/gtest.h>

namespace viewer::playback {
namespace {

TEST(PlaybackViewModelTest, ChannelCellsShowConfiguredChannelsRightsAndChoice)
{
    Module_DB_Access::KDTInfo r;
    r.iKDT_Maxchannel = 4;
    for (int ch : { 0, 1, 3 })
        r.sSub_CH_IP[static_cast<size_t>(ch)] = "10.0.0.1";
    // There are always 16 cells, and cell index equals channel index. Channels without an address
    // or past the maximum are blank, and channel 2 is also disabled. A channel the right callback
    // refuses gets grey text.
    const auto cells = ChannelCells(r, { 1, -1, -1, -1 }, [](int16_t ch) { return ch != 3; });
    ASSERT_EQ(cells.size(), 16u);
    EXPECT_EQ(cells[0].text, QStringLiteral("1"));
    EXPECT_EQ(cells[0].fore, QColor(51, 51, 51));
    EXPECT_NE(cells[1].back, QColor(Qt::white)); // chosen
    EXPECT_TRUE(cells[2].text.isEmpty()); // no address
    EXPECT_FALSE(cells[2].enabled);
    EXPECT_EQ(cells[3].fore, QColor(217, 217, 217)); // no playback right
    EXPECT_TRUE(cells[5].text.isEmpty());
}

TEST(PlaybackViewModelTest, CalendarMarksRecordedDaysKeepingWeekendsRed)
{
    SegmentBlock month;
    month.lBeginTime = LocalMonthStart(2026, 5);
    month.lEndTime = LocalMonthStart(2026, 6);
    month.sSegData[0] = std::string(31, '0');
    month.sSegData[0][1] = '1'; // Saturday 2 May
    month.sSegData[0][3] = '1'; // Monday 4 May
    const auto cells = CalendarCells(month, 2026, 5);
    // Cell 6 holds day 2 in the Sunday-first grid. A recorded weekend day keeps red text on the
    // dark background, while a recorded weekday gets green text.
    EXPECT_EQ(cells[6].text, QStringLiteral("2"));
    EXPECT_EQ(cells[6].back, QColor(85, 85, 85));
    EXPECT_EQ(cells[6].fore, QColor(255, 0, 0));
    EXPECT_EQ(cells[8].fore, QColor(0, 255, 0));
    EXPECT_EQ(cells[9].back, QColor(247, 247, 249));
    EXPECT_FALSE(cells[0].enabled);
}

TEST(PlaybackViewModelTest, StripItemsCaptionMissingPicturesByRecorderKind)
{
    std::vector<PlaybackEventRec> list { { 2, 0, 0, {} }, { -1, 0, 0, {} }, { 0, 100, 8193, "/x.bmp" } };
    const auto items = StripItems(list, true);
    EXPECT_EQ(items[0].channel, QStringLiteral("CH3"));
    EXPECT_EQ(items[0].time, QStringLiteral("-"));
    EXPECT_EQ(items[0].captionText, 619);
    EXPECT_EQ(items[1].captionText, 152);
    EXPECT_EQ(items[2].captionText, 0);
    // The caption for an entry without a picture depends on the flag: 619 with it, 155 without.
    // Channel -1 gives 152, and an entry with a picture has no caption. HourCursor counts 10 s
    // units: it gives 1 at 10 s in and -1 at the hour's start and end.
    EXPECT_EQ(StripItems(list, false)[0].captionText, 155);
    EXPECT_EQ(HourCursor(1000, 1000), -1);
    EXPECT_EQ(HourCursor(1000, 1010), 1);
    EXPECT_EQ(HourCursor(1000, 4600), -1);
}

} // namespace
} // namespace viewer::playback
