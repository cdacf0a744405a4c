/*
 * Google Test cases that pin the service logic's outputs: the analytics type, the time-zone choice
 * per device type, the search notice's filtering and text, the shutdown step order, the video id
 * constants with the zone table's bounds, and the group index bounds. Table-driven tests loop over
 * case structs and stream the inputs into the failure message so a failing row can be told apart.
 */
#include "viewer/service/ServiceLogic.h"
#include "viewer/service/SessionGlobals.h"

#include <gtest/gtest.h>

#include <array>

namespace {

using namespace viewer::service;
using Module_DB_Access::KDTInfo;

TEST(ServiceLogic, AnalyticsTypeOfAChannel)
{
    EXPECT_EQ(AnalyticsType(true, false, false, false), 1);
    EXPECT_EQ(AnalyticsType(true, false, true, false), 3);
    EXPECT_EQ(AnalyticsType(false, false, true, false), 2);
    EXPECT_EQ(AnalyticsType(false, true, false, true), 2);
    EXPECT_EQ(AnalyticsType(false, false, false, false), 0);
}

TEST(ServiceLogic, RecorderTimeZoneByDeviceType)
{
    struct Case {
        const char* type;
        int16_t storedZone, storedSummer;
        bool online;
        std::optional<ZoneAnswer> answer;
        int32_t offset;
        int16_t summer;
        int16_t zoneAfter;
    };
    // Each row: device type, stored zone and flag, online, answer, then expected offset, flag and
    // stored zone afterwards; e.g. answer 40 reads index 39, 9.5 h, 34200 s, and 40 is stored,
    // while an online row with no answer uses stored 38, 8 h, 28800 s.
    const Case cases[] = {
        { "KDT", 19, 1, false, std::nullopt, 0, 1, 19 }, // table entry 18: UTC
        { "KDT", 38, 0, true, ZoneAnswer { 40, 1 }, 34200, 1, 40 }, // +9.5 h from the answer
        { "KDT", 38, 0, true, ZoneAnswer { 60, 0 }, -14 * 3600, 0, 1 }, // above 51 becomes 1
        { "KDT", 38, 1, true, std::nullopt, 8 * 3600, 1, 38 }, // a failed query: stored values
        { "KDT", 0, 0, false, std::nullopt, 777, 0, 0 }, // outside the table: offset kept
        { "KDT856", 34, 1, true, std::nullopt, 20700, 1, 34 }, // 5.75 h
        { "KDT856", 0, 1, false, std::nullopt, 777, 5, 0 }, // nothing stored
        { "OrlaqPro", 3600, 1, false, std::nullopt, 3600, 1, 3600 }, // copied, not converted
        { "Other", 20, 1, true, std::nullopt, 777, 5, 20 },
    };
    for (const auto& c : cases) {
        KDTInfo k;
        k.sKDT_DeviceType = c.type;
        k.iKDT_TimeZoneNum = c.storedZone;
        k.iKDT_SummerTime = c.storedSummer;
        // Sentinels: rows expecting 777 and 5 prove the function left the outputs untouched.
        int32_t offset = 777;
        int16_t summer = 5;
        ApplyRecorderTimeZone(k, c.online, c.answer, offset, summer);
        EXPECT_EQ(offset, c.offset) << c.type << " " << c.storedZone;
        EXPECT_EQ(summer, c.summer) << c.type << " " << c.storedZone;
        EXPECT_EQ(k.iKDT_TimeZoneNum, c.zoneAfter) << c.type;
    }
}

TEST(ServiceLogic, SearchNoticeListsOnlyUnconfiguredAddresses)
{
    // Only slot 3 has an address; every other slot's address is empty, which the empty search
    // result must not match.
    std::array<KDTInfo, 16> servers {};
    servers[3].sKDT_IP = "10.0.0.5";
    const std::vector<std::string> found { "10.0.0.5", "10.0.0.7", "", "10.0.0.50", "10.0.0.5" };
    const auto list = UnconfiguredAddresses(
        static_cast<int32_t>(found.size()), [&](int32_t d) { return found[static_cast<size_t>(d)]; },
        servers);
    EXPECT_EQ(list, (std::vector<std::string> { "10.0.0.7", "10.0.0.50" }));
    // With a count of zero the lambda is never called and the list is empty.
    EXPECT_TRUE(UnconfiguredAddresses(
        0, [](int32_t) { return std::string("x"); }, servers)
                    .empty());
    EXPECT_EQ(SearchNoticeText("Devcie is Found!", list), "Devcie is Found!\r\n10.0.0.7\r\n10.0.0.50");
}

TEST(ServiceLogic, ShutdownStepsRunInTheirOrder)
{
    std::vector<int16_t> order;
    // Follows the chain from 0 until NextCloseStep returns -1, which happens after 8.
    for (int16_t s = 0; s >= 0; s = NextCloseStep(s))
        order.push_back(s);
    EXPECT_EQ(order, (std::vector<int16_t> { 0, 1, 2, 3, 4, 5, 7, 9, 6, 8 }));
}

TEST(ServiceLogic, VideoIdPlanAndZoneTable)
{
    // Each constant adds to the one before: 1023 + 1 = 1024, + 1023 = 2047, + 64 = 2111, + 2 =
    // 2113, + 64 = 2177.
    EXPECT_EQ(FileSnapshotIdMin, 1024);
    EXPECT_EQ(FileSnapshotIdEnd, 2047);
    EXPECT_EQ(EventMonitorVideoId, 2111);
    EXPECT_EQ(PlaybackVideoIdBase, 2113);
    EXPECT_EQ(PopupVideoIdBase, 2177);
    // Zone 51 is the table's last entry, 13.75 h times 3600 = 49500 s; 52 and 0 fall outside the
    // 1-based range.
    EXPECT_EQ(ZoneOffsetSeconds(51), 49500);
    EXPECT_FALSE(ZoneOffsetSeconds(52));
    EXPECT_FALSE(ZoneOffsetSeconds(0));
}

TEST(ServiceLogic, LoggedInGroupIsTheSessionsIndex)
{
    struct Case {
        int16_t user, group, expected;
    };
    // The user index matters only when it is -1; these rows expect group 6 inside the table and 7
    // and -1 outside it.
    const Case cases[] = {
        { 2, 3, 3 }, // the session's own group, whatever groups share its name
        { 0, 6, 6 }, // the last group
        { -1, 3, 0 }, // the anonymous user
        { 2, 7, 0 }, // past the group table
        { 2, -1, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoggedInGroupIndex(c.user, c.group), c.expected) << c.user << " " << c.group;
}

} // namespace
