/*
 * Checks the event-code tables. Analytics modes map to 2001–2006 or 3002, with 9999 for anything
 * else. Icon keys depend on whether a code went through PlainEventType or
 * TranslateIntelligentType. Channel codes accept only recorders 0–15 with channels in range.
 */
#include "viewer/emap/EMapEventTypes.h"

#include <gtest/gtest.h>

namespace viewer::emap {
namespace {

TEST(EMapEventTypes, AnalyticsModes)
{
    const std::pair<int, int> table[] = { { 1, 2001 }, { 8193, 2001 }, { 2, 2002 }, { 3, 2003 }, { 4, 2004 },
        { 5, 2005 }, { 6, 2006 }, { 12290, 3002 }, { 7, 9999 }, { 0, 9999 } };
    for (auto [mode, type] : table)
        EXPECT_EQ(TranslateIntelligentType(mode), type) << mode;
}

TEST(EMapEventTypes, PicturesOfTheSources)
{
    EXPECT_EQ(EventIconKey(PlainEventType(1)), "Event_DI");
    EXPECT_EQ(EventIconKey(PlainEventType(3)), "Event_DI");
    EXPECT_EQ(EventIconKey(PlainEventType(8193)), "Event_Unknown"); // the link's motion code
    EXPECT_EQ(EventIconKey(PlainEventType(2001)), "Event_Unknown");
    EXPECT_EQ(EventIconKey(TranslateIntelligentType(1)), "Event_MD");
    EXPECT_EQ(EventIconKey(TranslateIntelligentType(7)), "Event_Unknown");
    EXPECT_EQ(EventIconKey(2011), "Event_Face");
    EXPECT_EQ(EventIconKey(0), "");
}

TEST(EMapEventTypes, ChannelsOutsideOneToSixtyFourAreIgnored)
{
    // LinkChannelCode takes channels 1 to 64: recorder 2, channel 10 gives 2*64 + 9 = 137, and
    // recorder 15, channel 64 gives 1023.
    EXPECT_EQ(LinkChannelCode(0, 1), 0);
    EXPECT_EQ(LinkChannelCode(2, 10), 137);
    EXPECT_EQ(LinkChannelCode(15, 64), 1023);
    EXPECT_FALSE(LinkChannelCode(0, 65)); // would be recorder 2's channel 1
    EXPECT_FALSE(LinkChannelCode(1, 0)); // would be recorder 1's channel 64
    EXPECT_FALSE(LinkChannelCode(16, 1));
    // NotifyChannelCode counts channels from zero, so recorder 1, channel 0 gives 64, and channel
    // 64 is rejected.
    EXPECT_EQ(NotifyChannelCode(1, 0), 64);
    EXPECT_FALSE(NotifyChannelCode(0, 64));
    EXPECT_FALSE(NotifyChannelCode(0, -1));
}

} // namespace
} // namespace viewer::emap
