// The conversions by the zone's rules, checked against Python's zoneinfo reading of the
// same tz database, across both daylight changes of a year in several zones.
#include "common/time/Module_Time.h"
#include "common/time/modTimeZone.h"
#include "common/time/tests/ZoneReference.h"

#include <gtest/gtest.h>

#include <chrono>

namespace {

using namespace std::chrono;
using common::time::DateFromStored;
using common::time::DateTime;
using common::time::MakeDateTime;
using common::time::StoredFromDate;
using common::time::test::LocalClock;
using common::time::test::ScopedZone;

// One zone under test. Its change days supply both the local readings and the UTC instants that
// are sampled; hasDaylight says whether skipped and repeated readings must appear.
struct ZoneCase {
    const char* zone;
    std::vector<year_month_day> changeDays; // days on which the clocks move (may be none)
    bool hasDaylight;
};

// Tokyo and Kolkata have no daylight rule, so their dates check that nothing is skipped or
// repeated; Berlin's 2040 dates check conversions past 2038.
const std::vector<ZoneCase> kZones = {
    { "Europe/Berlin", { 2024y / 3 / 31, 2024y / 10 / 27, 2040y / 3 / 25, 2040y / 10 / 28 }, true },
    { "America/New_York", { 2024y / 3 / 10, 2024y / 11 / 3 }, true },
    { "Australia/Sydney", { 2024y / 4 / 7, 2024y / 10 / 6 }, true },
    { "Australia/Lord_Howe", { 2024y / 4 / 7, 2024y / 10 / 6 }, true }, // a half-hour change
    { "Asia/Tokyo", { 2024y / 3 / 31, 2024y / 10 / 27 }, false },
    { "Asia/Kolkata", { 2024y / 6 / 1 }, false },
};

std::vector<LocalClock> LocalClocksOf(const ZoneCase& z)
{
    std::vector<LocalClock> out;
    for (const auto& d : z.changeDays) {
        const int y = static_cast<int>(d.year());
        const int m = static_cast<int>(static_cast<unsigned>(d.month()));
        const int dd = static_cast<int>(static_cast<unsigned>(d.day()));
        // Every quarter hour of the first five hours, plus the last second of each of those hours;
        // the skipped and repeated counts below rely on each change falling within these hours.
        for (int minute = 0; minute < 5 * 60; minute += 15)
            out.push_back({ y, m, dd, minute / 60, minute % 60, 0 });
        for (int hour = 0; hour < 5; ++hour)
            out.push_back({ y, m, dd, hour, 59, 59 });
    }
    return out;
}

std::vector<int64_t> InstantsOf(const ZoneCase& z)
{
    std::vector<int64_t> out;
    for (const auto& d : z.changeDays) {
        const int64_t day = sys_seconds { sys_days { d } }.time_since_epoch().count();
        // From 14 h before to 38 h after UTC midnight of the change day, in 20-minute steps: 157
        // instants per day.
        for (int64_t t = day - 14 * 3600; t <= day + 38 * 3600; t += 20 * 60)
            out.push_back(t);
        out.push_back(day + 86400 * 90); // a day far from the change
    }
    return out;
}

DateTime Local(const LocalClock& c)
{
    // Dereferences without a check; LocalClocksOf only builds valid fields.
    return *MakeDateTime({ c.year, c.month, c.day, c.hour, c.minute, c.second });
}

class ZoneConversion : public ::testing::TestWithParam<ZoneCase> { };

TEST_P(ZoneConversion, UtcToLocalMatchesReference)
{
    const ZoneCase& z = GetParam();
    const auto instants = InstantsOf(z);
    const auto reference = common::time::test::ReferenceLocal(z.zone, instants);
    // Stops the loop from indexing past a short reference.
    ASSERT_EQ(reference.size(), instants.size());
    // Each conversion below calls RefreshZone, so the zone set here takes effect at the next call.
    ScopedZone zone(z.zone);
    for (size_t i = 0; i < instants.size(); ++i) {
        const auto& r = reference[i];
        const DateTime expected = *MakeDateTime({ r.year, r.month, r.day, r.hour, r.minute, r.second });
        const DateTime utc = DateFromStored(instants[i]);
        SCOPED_TRACE(common::time::FormatDateTime(utc) + " UTC");
        EXPECT_EQ(modTimeZone::ConvertUTCToLocal(utc), expected);
        const sys_seconds now { seconds { instants[i] } };
        EXPECT_EQ(Module_Time::IsDaylightSaving(now), r.daylight);
        // The expected offset is local minus UTC seconds; in Berlin summer that is 7200.
        EXPECT_EQ(Module_Time::GetUTCOffset(now), StoredFromDate(expected) - instants[i]);
        EXPECT_EQ(Module_Time::UTCToLocal(utc, now), expected);
        // Passing the instant itself as now makes the moment-of-call offset equal the date's own
        // offset, so the round trip holds even across the changes.
        EXPECT_EQ(Module_Time::DateToUnixTime(expected, now), instants[i]);
    }
}

TEST_P(ZoneConversion, LocalToUtcMatchesReference)
{
    const ZoneCase& z = GetParam();
    const auto clocks = LocalClocksOf(z);
    const auto reference = common::time::test::ReferenceInstants(z.zone, clocks);
    ASSERT_EQ(reference.size(), clocks.size());
    ScopedZone zone(z.zone);
    int skipped = 0;
    int repeated = 0;
    for (size_t i = 0; i < clocks.size(); ++i) {
        const DateTime local = Local(clocks[i]);
        SCOPED_TRACE(common::time::FormatDateTime(local) + " local");
        std::vector<int64_t> got;
        for (DateTime u : modTimeZone::ConvertLocalToUTC(local))
            got.push_back(StoredFromDate(u));
        // Empty for a skipped reading, two instants in order for a repeated one.
        EXPECT_EQ(got, reference[i].matches);
        // The skipped hour is read with the offset before the change, never as 1970.
        EXPECT_EQ(modTimeZone::GetUnixTime(local), reference[i].fold0);
        skipped += reference[i].matches.empty();
        repeated += reference[i].matches.size() == 2;
    }
    // Without these counts, a table whose days no longer hold the changes would pass without
    // testing anything; a zone without daylight must show neither.
    if (z.hasDaylight) {
        EXPECT_GT(skipped, 0) << "the table's change days no longer hold a skipped hour";
        EXPECT_GT(repeated, 0) << "the table's change days no longer hold a repeated hour";
    } else {
        EXPECT_EQ(skipped + repeated, 0);
    }
}

// The zone name becomes the test name with '/' replaced by '_', because gtest parameter names may
// hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Zones, ZoneConversion, ::testing::ValuesIn(kZones), [](const auto& info) {
    std::string name = info.param.zone;
    for (char& c : name)
        if (c == '/')
            c = '_';
    return name;
});

TEST(ZoneConversion, RepeatedAndSkippedHourInBerlin)
{
    ScopedZone zone("Europe/Berlin");
    // 2024-10-27 02:30 happens twice: 00:30 UTC (daylight) first, then 01:30 UTC.
    const auto twice = modTimeZone::ConvertLocalToUTC(*MakeDateTime({ 2024, 10, 27, 2, 30, 0 }));
    ASSERT_EQ(twice.size(), 2u);
    EXPECT_EQ(twice[0], *MakeDateTime({ 2024, 10, 27, 0, 30, 0 }));
    EXPECT_EQ(twice[1], *MakeDateTime({ 2024, 10, 27, 1, 30, 0 }));
    // GetUnixTime takes the earlier reading, the daylight one.
    EXPECT_EQ(modTimeZone::GetUnixTime(*MakeDateTime({ 2024, 10, 27, 2, 30, 0 })),
        StoredFromDate(*MakeDateTime({ 2024, 10, 27, 0, 30, 0 })));
    // 2024-03-31 02:30 never happens; it is read as 03:30 daylight time (01:30 UTC).
    EXPECT_TRUE(modTimeZone::ConvertLocalToUTC(*MakeDateTime({ 2024, 3, 31, 2, 30, 0 })).empty());
    EXPECT_EQ(modTimeZone::GetUnixTime(*MakeDateTime({ 2024, 3, 31, 2, 30, 0 })),
        StoredFromDate(*MakeDateTime({ 2024, 3, 31, 1, 30, 0 })));
}

TEST(ZoneConversion, TimesAfter2038)
{
    ScopedZone zone("Europe/Berlin");
    // 2040-07-01 12:00 local is 10:00 UTC, well past the 32-bit limit.
    const int64_t t = modTimeZone::GetUnixTime(*MakeDateTime({ 2040, 7, 1, 12, 0, 0 }));
    EXPECT_EQ(t, 2224749600);
    EXPECT_EQ(modTimeZone::ConvertUTCToLocal(DateFromStored(t)), *MakeDateTime({ 2040, 7, 1, 12, 0, 0 }));
    // UnixTimeToDate applies no zone, so it shows 10:00.
    EXPECT_EQ(Module_Time::UnixTimeToDate(t), *MakeDateTime({ 2040, 7, 1, 10, 0, 0 }));
}

TEST(ZoneConversion, NoDaylightRuleAddsTheBias)
{
    ScopedZone zone("Asia/Tokyo");
    const DateTime local = *MakeDateTime({ 2024, 7, 1, 9, 0, 0 });
    // Tokyo's fixed offset is 9 h.
    EXPECT_EQ(modTimeZone::GetUnixTime(local), StoredFromDate(local) - 9 * 3600);
    EXPECT_EQ(modTimeZone::ConvertLocalToUTC(local).size(), 1u);
}

TEST(ZoneConversion, MomentOfCallAgainstDateOfValue)
{
    ScopedZone zone("Europe/Berlin");
    const DateTime january = *MakeDateTime({ 2024, 1, 15, 12, 0, 0 });
    const sys_seconds july { seconds { StoredFromDate(*MakeDateTime({ 2024, 7, 15, 12, 0, 0 })) } };
    const sys_seconds winter { seconds { StoredFromDate(january) } };
    // The zone's rule for January gives +1 h; July's offset, applied to the January date, +2 h.
    EXPECT_EQ(modTimeZone::ConvertUTCToLocal(january), january + hours { 1 });
    EXPECT_EQ(Module_Time::UTCToLocal(january, july), january + hours { 2 });
    EXPECT_EQ(Module_Time::UTCToLocal(january, winter), january + hours { 1 });
    EXPECT_TRUE(Module_Time::IsDaylightSaving(july));
    EXPECT_FALSE(Module_Time::IsDaylightSaving(winter));
    // LocalToUTC likewise subtracts July's 2 h from a January date.
    EXPECT_EQ(Module_Time::LocalToUTC(january, july), january - hours { 2 });
}

TEST(ZoneConversion, FailureValues)
{
    ScopedZone zone("Europe/Berlin");
    // Four million days past 1970 lies far beyond year 9999, so every conversion must fail.
    const DateTime beyond = common::time::kEpochDate + days { int64_t { 4'000'000 } };
    EXPECT_EQ(modTimeZone::ConvertUTCToLocal(beyond), common::time::kZeroDate);
    EXPECT_TRUE(modTimeZone::ConvertLocalToUTC(beyond).empty());
    EXPECT_EQ(modTimeZone::GetUnixTime(beyond), 0);
    EXPECT_EQ(Module_Time::UTCToLocal(beyond), common::time::kZeroDate);
    // INT64_MAX fails the coarse bound before any date arithmetic.
    EXPECT_EQ(Module_Time::UnixTimeToDate(INT64_MAX), common::time::kZeroDate);
}

} // namespace
