/*
 * Checks the record and clock conversions, the colon and comma time texts, and the record-sync
 * range table against fixed stored times. Expected values come from At, which builds them through
 * MakeDateTime and StoredFromDate, so they use the same calendar as the code under test. The
 * record-sync cases are table-driven, and each row names its case for the failure trace.
 */
#include "common/time/Module_Time.h"
#include "common/time/PublicFunctionTime.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using common::time::MakeDateTime;
using common::time::StoredFromDate;
using namespace Module_PublicFunction;

int64_t At(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    // Dereferences without a check, so every call must pass fields that form a valid date-time.
    return StoredFromDate(*MakeDateTime({ y, mo, d, h, mi, s }));
}

TEST(SystemTime, ToUnixTime)
{
    // The braces follow the field order year, month, day of week, day: this is 1970-01-01 00:00:00
    // with 999 ms, and it gives 0 because milliseconds are dropped.
    EXPECT_EQ(Module_Time::SystemTimeToUnixTime({ 1970, 1, 4, 1, 0, 0, 0, 999 }), 0);
    // The day-of-week slot holds 0 and is never read.
    EXPECT_EQ(Module_Time::SystemTimeToUnixTime({ 2015, 2, 0, 1, 9, 5, 0, 0 }), At(2015, 2, 1, 9, 5, 0));
    // A date past 2038 must keep its full 64-bit count.
    EXPECT_EQ(Module_Time::SystemTimeToUnixTime({ 2040, 1, 0, 1, 0, 0, 0, 0 }), 2208988800);
    EXPECT_EQ(Module_Time::SystemTimeToUnixTime({ 2023, 2, 0, 29, 0, 0, 0, 0 }), 0); // no such day
    // In the all-zero record, year 0 is below kMinYear, so the result is 0.
    EXPECT_EQ(Module_Time::SystemTimeToUnixTime({}), 0);
}

TEST(SystemTime, ClockReadings)
{
    const int64_t before = std::chrono::duration_cast<std::chrono::seconds>(
        std::chrono::system_clock::now().time_since_epoch())
                               .count();
    // The clock is read after before, so it must lie at or above it; the 5 s slack allows for a
    // slow run.
    const int64_t now = Module_Time::GetUTCUnixTime();
    EXPECT_GE(now, before);
    EXPECT_LE(now, before + 5);
    EXPECT_EQ(Module_Time::UnixTimeToDate(0), common::time::kEpochDate);
    // Negative stored times are valid: -1 is one second before the epoch.
    EXPECT_EQ(Module_Time::UnixTimeToDate(-1), common::time::kEpochDate - std::chrono::seconds { 1 });
}

TEST(DeviceTimeText, RoundTrips)
{
    struct Case {
        int64_t t;
        const char* text;
    };
    // Each case must hold both ways, seconds to text and text back to seconds; -1 checks the
    // floor-based split before 1970.
    const Case cases[] = {
        { 0, "1970:1:1:0:0:0" },
        { At(2015, 2, 1, 9, 5, 0), "2015:2:1:9:5:0" },
        { At(2038, 1, 19, 3, 14, 8), "2038:1:19:3:14:8" },
        { At(2100, 12, 31, 23, 59, 59), "2100:12:31:23:59:59" },
        { -1, "1969:12:31:23:59:59" },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(SecondsToNVRTime(c.t), c.text);
        EXPECT_EQ(NVRTimeToSeconds(c.text), c.t);
    }
}

TEST(DeviceTimeText, Reading)
{
    EXPECT_EQ(NVRTimeToSeconds("2015:02:01:09:05:00"), At(2015, 2, 1, 9, 5, 0)); // leading zeros
    EXPECT_EQ(NVRTimeToSeconds("2015:2:1:9:5:0:77:x"), At(2015, 2, 1, 9, 5, 0)); // extra fields ignored
    EXPECT_EQ(NVRTimeToSeconds("2015:2:1:9:5"), std::nullopt); // five fields
    EXPECT_EQ(NVRTimeToSeconds(""), std::nullopt);
    EXPECT_EQ(NVRTimeToSeconds("2015:13:1:9:5:0"), std::nullopt);
    EXPECT_EQ(NVRTimeToSeconds("2015:2:30:9:5:0"), std::nullopt);
    EXPECT_EQ(NVRTimeToSeconds("2015:2:1:24:0:0"), std::nullopt);
    EXPECT_EQ(NVRTimeToSeconds("2015:2:x:9:5:0"), std::nullopt);
    // An empty field between two separators fails.
    EXPECT_EQ(NVRTimeToSeconds("2015::1:9:5:0"), std::nullopt);
    // INT64_MAX fails at the coarse bound before any date arithmetic.
    EXPECT_EQ(SecondsToNVRTime(INT64_MAX), std::nullopt);
}

TEST(CommaTimeText, Formats)
{
    EXPECT_EQ(FormatCommaTime(""), "");
    EXPECT_EQ(FormatCommaTime("2015,2,1,9,5,0"), "2015/02/01 09:05:00");
    EXPECT_EQ(FormatCommaTime("2015,2,1,9,5"), "");
    // The comma form uses the same reader, so extra fields are ignored here too.
    EXPECT_EQ(FormatCommaTime("2015,2,1,9,5,0,1"), "2015/02/01 09:05:00");
    EXPECT_EQ(FormatCommaTime("2015,2,31,9,5,0"), "");
    // 2041 shows there is no 32-bit limit.
    EXPECT_EQ(FormatCommaTime("2041,12,31,23,59,59"), "2041/12/31 23:59:59");
}

TEST(RecSyncTimeRange, Table)
{
    struct Case {
        const char* what;
        int64_t begin, end;
        int16_t mode;
        int64_t wantBegin, wantEnd;
        int32_t wantCount;
    };
    // d is midnight 2015-03-04 UTC; most begins and ends are whole hours after it.
    const int64_t d = At(2015, 3, 4);
    const int64_t h = 3600;
    const Case cases[] = {
        { "no begin, mode 0", 0, d, 0, At(2008, 1, 1), d, 1 },
        { "no begin, mode 1", 0, d, 1, At(2008, 1, 1), d, 1 },
        { "one hour", d + 10 * h, d + 11 * h, 0, d + 10 * h, d + 11 * h, 360 },
        { "hour off the bounds", d + 10 * h + 1200, d + 11 * h + 1200, 0, d + 10 * h, d + 12 * h, 2 },
        { "half an hour", d + 10 * h + 1200, d + 10 * h + 3000, 0, d + 10 * h, d + 11 * h, 360 },
        { "five hours", d + 10 * h + 1200, d + 15 * h + 1200, 0, d + 10 * h, d + 16 * h, 6 },
        { "one day", d + 10 * h, d + 34 * h, 0, d + 10 * h, d + 34 * h, 24 },
        { "zero span", d + 10 * h, d + 10 * h, 0, d + 10 * h, d + 11 * h, 360 },
        { "negative span", d + 10 * h, d + 8 * h, 0, d + 10 * h, d + 9 * h, 360 },
        { "six days", At(2015, 3, 4, 10, 20), At(2015, 3, 10, 8), 0, At(2015, 3, 4), At(2015, 3, 11), 7 },
        { "thirty days", At(2015, 3, 1), At(2015, 3, 31), 0, At(2015, 3, 1), At(2015, 4, 1), 31 },
        { "exactly 31 days", At(2015, 3, 1), At(2015, 4, 1), 0, At(2015, 3, 1), At(2015, 4, 2), 2 },
        { "months", At(2015, 1, 15), At(2015, 3, 10), 0, At(2015, 1, 1), At(2015, 3, 31, 23, 59, 59), 3 },
        { "over new year", At(2015, 11, 15), At(2015, 12, 20), 0, At(2015, 11, 1),
            At(2015, 12, 31, 23, 59, 59), 2 },
        { "months past 2038", At(2040, 1, 15), At(2040, 3, 10), 0, At(2040, 1, 1),
            At(2040, 3, 31, 23, 59, 59), 3 },
        { "newest, three hours", d + 10 * h, d + 13 * h, 1, d + 10 * h, d + 14 * h, 4 },
        { "newest, one hour", d + 10 * h, d + 11 * h, 1, d + 10 * h, d + 11 * h, 360 },
        { "newest, capped at a day", d + 10 * h, d + 61 * h, 1, d + 10 * h, d + 34 * h, 24 },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const auto r = GetRecSyncTimeRange(c.begin, c.end, c.mode);
        EXPECT_EQ(r.lBeginTime, c.wantBegin);
        EXPECT_EQ(r.lEndTime, c.wantEnd);
        EXPECT_EQ(r.lSegCount, c.wantCount);
    }
    // An end of INT64_MAX trips the 8000-year bound, so all fields stay 0.
    const auto failed = GetRecSyncTimeRange(1, INT64_MAX, 0);
    EXPECT_EQ(failed.lBeginTime, 0);
    EXPECT_EQ(failed.lEndTime, 0);
    EXPECT_EQ(failed.lSegCount, 0);
}

} // namespace
