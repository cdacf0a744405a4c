// The zone table's conversions, checked against the system's tz database where the
// table's rules are those of a real zone, and against the table's own edge cases.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

#include "kernel/support/TimeZones.h"

using namespace kernel::support;

namespace {

int64_t utcOf(int y, int mo, int d, int h = 0, int mi = 0, int s = 0)
{
    std::tm tm {};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    return static_cast<int64_t>(::timegm(&tm));
}

// Reads the system's tz database through the C library for one zone at a time.
class TzOracle {
public:
    TzOracle()
    {
        if (const char* tz = std::getenv("TZ"))
            saved_ = tz;
    }
    ~TzOracle()
    {
        if (saved_)
            ::setenv("TZ", saved_->c_str(), 1);
        else
            ::unsetenv("TZ");
        ::tzset();
    }
    void use(const std::string& zone)
    {
        ::setenv("TZ", zone.c_str(), 1);
        ::tzset();
    }
    // UTC offset in seconds and the daylight flag at a UTC instant.
    std::pair<long, bool> at(int64_t utc) const
    {
        const time_t t = static_cast<time_t>(utc);
        std::tm tm {};
        ::localtime_r(&t, &tm);
        return { tm.tm_gmtoff, tm.tm_isdst > 0 };
    }

private:
    std::optional<std::string> saved_;
};

struct ZoneCase {
    int zone;
    const char* tzName;
    int year; // a year in which the real zone kept the table's offsets
};

// Zones of the table and a real zone with the same standard offset and daylight-saving
// season in the year given.
const ZoneCase kZones[] = {
    { 0, "Africa/Abidjan", 2019 },
    { 3, "Etc/GMT+12", 2019 },
    { 4, "Pacific/Pago_Pago", 2019 },
    { 5, "America/Adak", 2005 },
    { 6, "America/Anchorage", 2019 },
    { 7, "America/Los_Angeles", 2014 },
    { 8, "America/Denver", 2019 },
    { 9, "America/Chicago", 2019 },
    { 11, "America/New_York", 2019 },
    { 12, "America/Santiago", 2023 },
    { 13, "America/Asuncion", 2019 },
    { 14, "America/Halifax", 2019 },
    { 15, "America/St_Johns", 2019 },
    { 16, "America/Sao_Paulo", 2015 },
    { 17, "Atlantic/South_Georgia", 2019 },
    { 18, "Atlantic/Azores", 2019 },
    { 19, "Europe/London", 2019 },
    { 20, "Europe/Paris", 2014 },
    { 21, "Europe/Helsinki", 2019 },
    { 22, "Africa/Cairo", 2023 },
    { 23, "Asia/Beirut", 2019 },
    { 24, "Africa/Johannesburg", 2019 },
    { 25, "Europe/Athens", 2019 },
    { 26, "Asia/Jerusalem", 2019 },
    { 27, "Europe/Moscow", 2009 },
    { 28, "Asia/Baghdad", 2005 },
    { 29, "Asia/Tehran", 2019 },
    { 30, "Asia/Baku", 2014 },
    { 31, "Asia/Kabul", 2019 },
    { 32, "Asia/Tashkent", 2019 },
    { 33, "Asia/Kolkata", 2019 },
    { 34, "Asia/Kathmandu", 2019 },
    { 35, "Asia/Omsk", 2009 },
    { 36, "Asia/Yangon", 2019 },
    { 37, "Asia/Bangkok", 2019 },
    { 38, "Asia/Shanghai", 2019 },
    { 39, "Asia/Tokyo", 2019 },
    { 40, "Australia/Darwin", 2019 },
    { 41, "Australia/Adelaide", 2019 },
    { 42, "Australia/Sydney", 2019 },
    { 43, "Australia/Hobart", 2019 },
    { 44, "Pacific/Guadalcanal", 2019 },
    { 45, "Pacific/Norfolk", 2010 },
    { 46, "Pacific/Auckland", 2019 },
    { 47, "Pacific/Tarawa", 2019 },
    { 48, "Asia/Kamchatka", 2009 },
    { 49, "Pacific/Majuro", 2019 },
    { 50, "Pacific/Fakaofo", 2019 },
};

} // namespace

TEST(TimeZones, MidSeasonDatesAgreeWithTheSystemTzDatabase)
{
    TzOracle oracle;
    for (const auto& z : kZones) {
        oracle.use(z.tzName);
        // Mid-winter, mid-summer, and December, which southern zones spend in summer time.
        for (const int month : { 1, 7, 12 }) {
            const int64_t utc = utcOf(z.year, month, 15, 12);
            const auto [offset, dst] = oracle.at(utc);
            SCOPED_TRACE(std::string(z.tzName) + " month " + std::to_string(month));
            const auto local = TransTime(utc, z.zone, 1, 1);
            ASSERT_TRUE(local.has_value());
            EXPECT_EQ(*local, utc + offset);
            EXPECT_EQ(InDST(utc, z.zone), dst ? 1 : 0);
            EXPECT_EQ(TransTime(*local, z.zone, 1, 0), utc);
            // Without the flag only the standard offset applies.
            EXPECT_EQ(TransTime(utc, z.zone, 0, 1), utc + TimeZoneRuleTable()[z.zone].bias);
        }
    }
}

TEST(TimeZones, TransitionInstantsAgreeWithTheSystemTzDatabase)
{
    struct Case {
        int zone;
        const char* tzName;
    };
    // Zones whose table rules are the present rules of a real zone.
    const Case cases[] = { { 6, "America/Anchorage" }, { 7, "America/Los_Angeles" }, { 8, "America/Denver" },
        { 9, "America/Chicago" }, { 11, "America/New_York" }, { 19, "Europe/London" }, { 20, "Europe/Paris" },
        { 21, "Europe/Helsinki" } };
    TzOracle oracle;
    for (const auto& c : cases) {
        oracle.use(c.tzName);
        for (const int year : { 2008, 2014, 2020, 2024, 2030 }) {
            SCOPED_TRACE(std::string(c.tzName) + " " + std::to_string(year));
            const auto range = TZ_GetDSTRange(c.zone, year);
            ASSERT_TRUE(range.has_value());
            EXPECT_FALSE(oracle.at(range->start - 1).second);
            EXPECT_TRUE(oracle.at(range->start).second);
            EXPECT_TRUE(oracle.at(range->end - 1).second);
            EXPECT_FALSE(oracle.at(range->end).second);
            for (const int64_t t :
                { range->start - 1, range->start, range->end - 1, range->end, range->end + 3600 }) {
                EXPECT_EQ(TZ_UtcToLocal(t, c.zone, true), t + oracle.at(t).first) << t;
                // The hour after the end is read twice on the clock; its first reading wins.
                const int64_t back = (t >= range->end && t < range->end + 3600) ? t - 3600 : t;
                EXPECT_EQ(TZ_LocalToUtc(t + oracle.at(t).first, c.zone, true), back) << t;
            }
            EXPECT_EQ(TZ_InDST(range->start - 1, c.zone), 0);
            EXPECT_EQ(TZ_InDST(range->start, c.zone), 1);
            EXPECT_EQ(TZ_InDST(range->end, c.zone), 1); // the end instant itself counts as in
            EXPECT_EQ(TZ_InDST(range->end + 1, c.zone), 0);
        }
    }
}

TEST(TimeZones, RangesOfTheTable)
{
    EXPECT_EQ(TZ_GetDSTRange(20, 2014), (DstRange { utcOf(2014, 3, 30, 1), utcOf(2014, 10, 26, 1) }));
    EXPECT_EQ(TZ_GetDSTRange(7, 2014), (DstRange { utcOf(2014, 3, 9, 10), utcOf(2014, 11, 2, 9) }));
    // A southern zone: the period ending in the year began in the year before.
    EXPECT_EQ(TZ_GetDSTRange(42, 2014),
        (DstRange { utcOf(2013, 10, 6, 2, 59, 59) - 36000, utcOf(2014, 3, 30, 2) - 36000 }));
    EXPECT_EQ(TZ_GetDSTRange(0, 2014), DstRange {});
    EXPECT_EQ(TZ_GetDSTRange(33, 2014), DstRange {});
    EXPECT_FALSE(TZ_GetDSTRange(52, 2014).has_value());
    EXPECT_FALSE(TZ_GetDSTRange(-1, 2014).has_value());
    EXPECT_FALSE(TZ_GetDSTRange(20, 1969).has_value());
    EXPECT_FALSE(TZ_GetDSTRange(20, 2031).has_value());
    EXPECT_TRUE(TZ_GetDSTRange(20, 1970).has_value());
    EXPECT_TRUE(TZ_GetDSTRange(20, 2030).has_value());
}

TEST(TimeZones, EdgeCasesOfTheConversions)
{
    const int64_t start = utcOf(2014, 3, 30, 1);
    const int64_t end = utcOf(2014, 10, 26, 1);
    // At the end instant: in daylight saving time, but the conversion adds nothing.
    EXPECT_EQ(TZ_InDST(end, 20), 1);
    EXPECT_EQ(TZ_UtcToLocal(end, 20, true), end + 3600);
    EXPECT_EQ(TZ_UtcToLocal(end - 1, 20, true), end - 1 + 7200);
    // 02:30 local on the start day does not exist: it gives the start instant.
    EXPECT_EQ(TZ_LocalToUtc(utcOf(2014, 3, 30, 2, 30), 20, true), start);
    // 02:30 local on the end day happens twice: the first (daylight) one is taken.
    EXPECT_EQ(TZ_LocalToUtc(utcOf(2014, 10, 26, 2, 30), 20, true), utcOf(2014, 10, 26, 0, 30));

    // Zones without daylight saving time never apply an offset.
    for (const int zone : { 0, 1, 2, 17, 24, 33 }) {
        EXPECT_EQ(TZ_InDST(utcOf(2014, 7, 1), zone), 0);
        EXPECT_EQ(
            TZ_UtcToLocal(utcOf(2014, 7, 1), zone, true), utcOf(2014, 7, 1) + TimeZoneRuleTable()[zone].bias);
    }
    // Bad zones and years outside the rules fail, and a failure is never a time.
    EXPECT_EQ(TZ_InDST(utcOf(2014, 7, 1), 52), -1);
    EXPECT_FALSE(TZ_UtcToLocal(0, 52, false).has_value());
    EXPECT_FALSE(TZ_LocalToUtc(0, 52, false).has_value());
    EXPECT_EQ(TZ_InDST(utcOf(2031, 7, 1), 20), -1);
    EXPECT_FALSE(TZ_UtcToLocal(utcOf(2031, 7, 1), 20, true).has_value());
    EXPECT_FALSE(TZ_LocalToUtc(utcOf(2031, 7, 1), 20, true).has_value());
    EXPECT_TRUE(TZ_UtcToLocal(utcOf(2031, 7, 1), 20, false).has_value());
    // -1 is a time like any other: 00:59:59 UTC on 1970-01-01 is -1 in zone 18.
    EXPECT_EQ(TransTime(3599, 18, 0, 1), std::optional<int64_t>(-1));
    EXPECT_EQ(TransTime(-1, 18, 0, 0), std::optional<int64_t>(3599));
    EXPECT_FALSE(TransTime(0, 99, 1, 1).has_value());
}

TEST(TimeZones, SouthernSummerRunsAcrossNewYear)
{
    // Zone 42 (+10): daylight saving time from the first Sunday of October to the last
    // Sunday of March. 15 December 2014 lies in the period that began in October 2014.
    const int64_t dec15 = utcOf(2014, 12, 15, 12);
    EXPECT_EQ(TZ_InDST(dec15, 42), 1);
    EXPECT_EQ(TZ_UtcToLocal(dec15, 42, true), dec15 + 36000 + 3600);
    EXPECT_EQ(TZ_LocalToUtc(dec15 + 36000 + 3600, 42, true), dec15);
    // New Year's Eve, just before and after midnight local time.
    const int64_t eve = utcOf(2014, 12, 31, 12, 59, 59); // 23:59:59 local daylight time
    EXPECT_EQ(TZ_UtcToLocal(eve, 42, true), utcOf(2014, 12, 31, 23, 59, 59));
    EXPECT_EQ(TZ_UtcToLocal(eve + 1, 42, true), utcOf(2015, 1, 1, 0, 0, 0));
    // Winter in the south stays standard time.
    EXPECT_EQ(TZ_InDST(utcOf(2014, 7, 15), 42), 0);
    // The days after the start instant in October are daylight time too.
    const auto next = TZ_GetDSTRange(42, 2015);
    ASSERT_TRUE(next.has_value());
    EXPECT_EQ(TZ_InDST(next->start - 1, 42), 0);
    EXPECT_EQ(TZ_InDST(next->start, 42), 1);
    // The last year of the rules still knows where its summer ends.
    EXPECT_EQ(TZ_InDST(utcOf(2030, 12, 15), 46), 1);
}
