/*
 * Tests the event-schedule parser and its option. Lines come back in file order, with comment
 * lines, blank lines and trailing comments skipped. One bad line empties the whole result and its
 * error names the line number. A file that cannot be read gives an error, and --event-schedule
 * takes a file name but is refused without one.
 */
#include "tools/simulator/program/EventSchedule.h"
#include "tools/simulator/program/SimOptions.h"

#include <gtest/gtest.h>

namespace simulator::program {
namespace {

TEST(EventSchedule, LinesInFileOrder)
{
    const auto r = parseEventSchedule("# when recorder channel type via\n"
                                      "1.5 1 3 1 notify\n"
                                      "\n"
                                      "4 2 64 8193 link  # motion on the link\n");
    ASSERT_TRUE(r.error.empty()) << r.error;
    ASSERT_EQ(r.events.size(), 2u);
    EXPECT_EQ(r.events[0], (ScheduledEvent { 1.5, 1, 3, 1, ScheduledEvent::Via::Notify }));
    EXPECT_EQ(r.events[1], (ScheduledEvent { 4, 2, 64, 8193, ScheduledEvent::Via::Link }));
}

TEST(EventSchedule, BadLinesAreNamed)
{
    for (const char* text : { "1 1 65 1 notify\n", "1 0 1 1 notify\n", "1 1 1 1 mail\n", "x 1 1 1 notify\n",
             "1 1 1 1 notify extra\n", "-1 1 1 1 link\n" }) {
        const auto r = parseEventSchedule(std::string("2 1 1 1 notify\n") + text);
        EXPECT_TRUE(r.events.empty()) << text;
        EXPECT_NE(r.error.find("line 2"), std::string::npos) << text;
    }
    EXPECT_FALSE(readEventSchedule("/nonexistent/schedule").error.empty());
}

TEST(EventSchedule, TheOptionNamesTheFile)
{
    const auto p = parseOptions({ "--event-schedule", "/tmp/events.txt" });
    ASSERT_TRUE(p.options);
    EXPECT_EQ(p.options->eventSchedule, "/tmp/events.txt");
    EXPECT_FALSE(parseOptions({ "--event-schedule" }).options);
}

} // namespace
} // namespace simulator::program
