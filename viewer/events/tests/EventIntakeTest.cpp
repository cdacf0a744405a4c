// What an analytics mode or a recorder's event code means, and notify texts read by name.
#include "viewer/events/EventIntake.h"
#include "viewer/events/EventPictures.h"

#include <gtest/gtest.h>

namespace viewer::events {
namespace {

// Modes 1 to 6 each map to a word, to a code equal to 2000 plus the mode, and to a text. Modes
// outside that range, here 0 and 7, give an empty word, code 0 and an empty text.
TEST(EventIntake, AnalyticsModesGiveWordCodeAndText)
{
    struct Case {
        int32_t mode;
        const char* word;
        int32_t code;
        const char* text;
    };
    for (const Case& c : { Case { 1, "MD", 2001, "Motion Detection" },
             Case { 2, "THREAT", 2002, "Threat Detection" }, Case { 3, "OBJECT_LOSS", 2003, "Object Loss" },
             Case { 4, "TRIPLE_WIRE", 2004, "Tripwire Detection" },
             Case { 5, "THREAT_RESET", 2005, "Threat detection Reset" },
             Case { 6, "OBJECT_LOSS_RESET", 2006, "Object Loss Reset" }, Case { 0, "", 0, "" },
             Case { 7, "", 0, "" } }) {
        const auto info = AnalyticsMode(c.mode);
        EXPECT_EQ(info.word, c.word) << c.mode;
        EXPECT_EQ(info.code, c.code) << c.mode;
        EXPECT_EQ(info.description, c.text) << c.mode;
    }
    // Only THREAT and OBJECT_LOSS wait for a reset. Tripwire does not, and neither does a reset
    // mode itself.
    EXPECT_TRUE(WaitsForReset("THREAT"));
    EXPECT_TRUE(WaitsForReset("OBJECT_LOSS"));
    EXPECT_FALSE(WaitsForReset("TRIPLE_WIRE"));
    EXPECT_FALSE(WaitsForReset("THREAT_RESET"));
    // ResetAlarmType gives 4 for THREAT and 8 for OBJECT_LOSS, and 0 for a word with no reset,
    // such as MD.
    EXPECT_EQ(ResetAlarmType("THREAT"), 4);
    EXPECT_EQ(ResetAlarmType("OBJECT_LOSS"), 8);
    EXPECT_EQ(ResetAlarmType("MD"), 0);
}

// The same code reads differently by source. Motion is 8193 on the event link but 2001 in notify
// texts, and custom is 12290 and 3002 respectively, while 1 to 3 read DI from both sources.
TEST(EventIntake, RecorderCodesDifferBySource)
{
    using S = RecorderSource;
    EXPECT_EQ(RecorderEventWord(8193, S::EventLink), "MD");
    EXPECT_EQ(RecorderEventWord(2001, S::EventLink), "");
    EXPECT_EQ(RecorderEventWord(2001, S::Notify), "MD");
    EXPECT_EQ(RecorderEventWord(12290, S::EventLink), "CUSTOM");
    EXPECT_EQ(RecorderEventWord(3002, S::Notify), "CUSTOM");
    for (int di : { 1, 2, 3 }) {
        EXPECT_EQ(RecorderEventWord(di, S::EventLink), "DI");
        EXPECT_EQ(RecorderEventWord(di, S::Notify), "DI");
    }
    // DI stops at 3 in notify texts, so code 4 gets an empty word.
    EXPECT_EQ(RecorderEventWord(4, S::Notify), "");
    EXPECT_EQ(RecorderEventDescription("MD"), "Motion Detection from Camera");
    EXPECT_EQ(RecorderEventDescription("DI"), "Sensor Detection from Camera");
    // Only MD and DI have a description; CUSTOM gets an empty one.
    EXPECT_EQ(RecorderEventDescription("CUSTOM"), "");
}

// Both texts hold the same four attributes in a different order, so the parser must look them up
// by name, not by position.
TEST(EventIntake, NotifyAttributesAreReadByNameInAnyOrder)
{
    const auto a
        = ParseNotifyEvent(R"(<NOTIFY><Event CH="3" Time="1700000000" Type="2001" Index="9"/></NOTIFY>)");
    const auto b
        = ParseNotifyEvent(R"(<NOTIFY><Event Time="1700000000" CH="3" Index="9" Type="2001"/></NOTIFY>)");
    ASSERT_TRUE(a && b);
    for (const auto& e : { *a, *b }) {
        EXPECT_EQ(e.channel, 3);
        EXPECT_EQ(e.time, 1700000000);
        EXPECT_EQ(e.type, 2001);
        EXPECT_EQ(e.index, 9);
    }
}

// Each text either is not XML, has no Event element, has no CH, or has a CH of 0, -1, 65, x or
// 1e12, and none of them yields an event.
TEST(EventIntake, NotifyTextsThatNameNoValidChannelYieldNothing)
{
    for (const char* text :
        { "", "not xml", "<NOTIFY/>", R"(<Event Time="5" Type="1"/>)", R"(<Event CH="0"/>)",
            R"(<Event CH="65"/>)", R"(<Event CH="-1"/>)", R"(<Event CH="x"/>)", R"(<Event CH="1e12"/>)" })
        EXPECT_FALSE(ParseNotifyEvent(text)) << text;
    // Only the first Event counts, wherever it stands; missing values read 0.
    const auto e = ParseNotifyEvent(R"(<A><B><Event CH="64"/></B><Event CH="2" Time="9" Type="1"/></A>)");
    ASSERT_TRUE(e);
    // CH 64 is the top of the accepted range, so this nested Event is kept. Time and Type are
    // missing in it, so the second Event's values are not used.
    EXPECT_EQ(e->channel, 64);
    EXPECT_EQ(e->time, 0);
    EXPECT_EQ(e->type, 0);
    // A fractional channel is rounded.
    const auto r = ParseNotifyEvent(R"(<Event CH="2.6" Time="1"/>)");
    ASSERT_TRUE(r);
    // 2.6 reads as 3, not 2, so the reader rounds to the nearest value rather than truncating.
    EXPECT_EQ(r->channel, 3);
}

// EventPictureOfCode serves every type list from one table. DI 1 to 3 share picture 2, motion 2001
// and 8193 both give 1, custom 3002 and 12290 both give 13, 4101, 2010 and 0 share 14, and -1
// gives 0.
TEST(EventIcons, OneMappingForEveryList)
{
    struct Case {
        int32_t code;
        int picture;
    };
    for (const Case& c :
        { Case { 1, 2 }, Case { 2, 2 }, Case { 3, 2 }, Case { 2001, 1 }, Case { 8193, 1 }, Case { 2002, 3 },
            Case { 2003, 5 }, Case { 2004, 7 }, Case { 2005, 4 }, Case { 2006, 6 }, Case { 2007, 8 },
            Case { 2008, 9 }, Case { 2009, 10 }, Case { 2011, 12 }, Case { 3002, 13 }, Case { 12290, 13 },
            Case { 4001, 11 }, Case { 4101, 14 }, Case { 2010, 14 }, Case { 0, 14 }, Case { -1, 0 } })
        EXPECT_EQ(EventPictureOfCode(c.code), c.picture) << c.code;
}

} // namespace
} // namespace viewer::events
