/*
 * Checks the current-event list as InitCurrentEventList leaves it: 401 entries, with lTime -1
 * marking the unused ones. It then checks how UpdateCurrentEventList keeps the list newest first,
 * refuses duplicates and out-of-range servers or channels, drops the oldest entry when full, and
 * clamps wide values. A last test checks the mapping of analytics modes to event types.
 */
#include "viewer/device/CurrentEventList.h"

#include <gtest/gtest.h>

namespace viewer::device {
namespace {

class CurrentEventListTest : public ::testing::Test {
protected:
    void SetUp() override { InitCurrentEventList(list); }
    CurrentEventList list {};
};

TEST_F(CurrentEventListTest, EmptyListTakesTheFirstEventAtIndexZero)
{
    EXPECT_EQ(list.size(), 401u);
    EXPECT_EQ(list[400].lTime, -1);
    ASSERT_TRUE(UpdateCurrentEventList(list, 1, 6, 2001, 1000, 3));
    EXPECT_EQ(list[0].iServer, 1);
    EXPECT_EQ(list[0].iChannel, 6);
    EXPECT_EQ(list[0].iEventType, 2001);
    EXPECT_EQ(list[0].iTriggerID, 3);
    EXPECT_EQ(list[0].lTime, 1000);
    EXPECT_EQ(list[1].lTime, -1);
}

TEST_F(CurrentEventListTest, NewestFirstEqualTimesLaterArrivalFirstAndDuplicatesOnce)
{
    EXPECT_TRUE(UpdateCurrentEventList(list, 0, 0, 1, 100, 1));
    EXPECT_TRUE(UpdateCurrentEventList(list, 0, 1, 1, 300, 2));
    EXPECT_TRUE(UpdateCurrentEventList(list, 0, 2, 1, 200, 3));
    EXPECT_TRUE(UpdateCurrentEventList(list, 0, 3, 1, 200, 4)); // equal time: before the earlier arrival
    EXPECT_FALSE(UpdateCurrentEventList(list, 0, 1, 1, 300, 9)); // same server, channel, time, type
    EXPECT_FALSE(UpdateCurrentEventList(list, 0, 1, kCustomEventType, 300, 9)); // custom: any type matches
    EXPECT_TRUE(UpdateCurrentEventList(list, 0, 1, 2, 300, 9)); // another type is another event
    // Traced: times 100 (trigger 1), 300 (2), 200 (3), 200 (4) and 300 (9, type 2). Newest first,
    // with the later arrival first on a tie, this gives 9, 2, 4, 3, 1.
    const int16_t expected[] = { 9, 2, 4, 3, 1 };
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ(list[i].iTriggerID, expected[i]) << i;
    EXPECT_EQ(list[5].lTime, -1);
    // A server of 16 or a channel of 64 is refused and changes nothing.
    EXPECT_FALSE(UpdateCurrentEventList(list, 16, 0, 1, 50, 1));
    EXPECT_FALSE(UpdateCurrentEventList(list, 0, 64, 1, 50, 1));
}

TEST_F(CurrentEventListTest, FullListKeepsFourHundredAndOneNewestFirst)
{
    // 500 events with times 10 to 5000 overflow the 401 entries, so only the newest remain: index
    // 0 holds 5000 and index 400 holds 1000.
    for (int32_t t = 1; t <= 500; ++t)
        ASSERT_TRUE(UpdateCurrentEventList(list, 0, 0, 1, t * 10, t % 100));
    for (size_t i = 0; i < list.size(); ++i)
        ASSERT_EQ(list[i].lTime, static_cast<int32_t>((500 - i) * 10)) << i;
    // Older than all: replaces the last entry; in between: placed after the newer ones.
    EXPECT_TRUE(UpdateCurrentEventList(list, 2, 0, 1, 5, 77));
    EXPECT_EQ(list[400].iTriggerID, 77);
    // 4995 goes between 5000 and 4990, so every entry after it moves down one. The old index 399
    // (time 1010) becomes the last entry.
    EXPECT_TRUE(UpdateCurrentEventList(list, 3, 0, 1, 4995, 88));
    EXPECT_EQ(list[0].lTime, 5000);
    EXPECT_EQ(list[1].iServer, 3);
    EXPECT_EQ(list[2].lTime, 4990);
    EXPECT_EQ(list[400].lTime, 1010); // the entry of time 5 was pushed out
}

TEST_F(CurrentEventListTest, AnalyticsModes)
{
    const int16_t expected[] = { 0, 2001, 2002, 2003, 2004, 2005, 2006, 0 };
    for (int32_t mode = 0; mode <= 7; ++mode)
        EXPECT_EQ(TranslateIntelligentType(mode), expected[mode]);
    // 70000 and -70000 are clamped to the int16 limits, not wrapped.
    EXPECT_TRUE(UpdateCurrentEventList(list, 0, 0, 70000, 10, -70000));
    EXPECT_EQ(list[0].iEventType, 32767);
    EXPECT_EQ(list[0].iTriggerID, -32768);
}

} // namespace
} // namespace viewer::device
