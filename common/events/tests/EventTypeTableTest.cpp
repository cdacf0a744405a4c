/*
 * Checks the event type table: the fixed, unsorted order of its sixteen codes, the query list
 * without 4101, and the mapping from code to keyword.
 */
#include "common/events/EventTypeTable.h"

#include <gtest/gtest.h>

namespace {

TEST(EventTypeTable, FixedOrderAndRebuild)
{
    const std::array<int16_t, 16> expected
        = { 1, 2, 3, 2001, 2002, 2003, 2004, 2005, 2006, 4001, 2007, 2008, 2009, 2011, 4101, 3002 };
    Module_Log::InitEventTypeTable();
    EXPECT_EQ(Module_Log::EventTypeList(), expected);
    // A second call must give the same list, because the table is assigned again rather than added
    // to.
    Module_Log::InitEventTypeTable();
    EXPECT_EQ(Module_Log::EventTypeList(), expected);
}

TEST(EventTypeTable, QueryLeavesOutManualTrigger)
{
    Module_Log::InitEventTypeTable();
    const std::vector<int16_t> expected
        = { 1, 2, 3, 2001, 2002, 2003, 2004, 2005, 2006, 4001, 2007, 2008, 2009, 2011, 3002 };
    EXPECT_EQ(Module_Log::EventQueryTypeCodes(), expected);
}

TEST(EventTypeTable, TriggerKeywords)
{
    // The cases include codes next to known ones (0, 4, 2010) and listed codes that have no
    // keyword (3002, 4101), all of which come out as decimal text. INT32_MIN checks that the most
    // negative value is formatted correctly.
    const std::pair<int32_t, const char*> cases[] = {
        { 1, "DI" },
        { 2, "DI" },
        { 3, "DI" },
        { 0, "0" },
        { 4, "4" },
        { 2001, "MD" },
        { 2002, "THREAT" },
        { 2003, "OBJECT_LOSS" },
        { 2004, "TRIPLE_WIRE" },
        { 2005, "THREAT_RESET" },
        { 2006, "OBJECT_LOSS_RESET" },
        { 2007, "OBJECT_COUNT" },
        { 2008, "UNATTENDED_OBJECT" },
        { 2009, "UNATTENDED_OBJECT_RESET" },
        { 2010, "2010" },
        { 2011, "FACE_COUNT" },
        { 3002, "3002" },
        { 4001, "MANUAL" },
        { 4101, "4101" },
        { -7, "-7" },
        { INT32_MIN, "-2147483648" },
        { 12290, "12290" },
    };
    for (const auto& [code, keyword] : cases)
        EXPECT_EQ(Module_PublicFunction::GetTriggerEventType(code), keyword) << code;
}

} // namespace
