// Search, calendar, bars and event strip against the simulated recorder's archive.
#include "viewer/playback/tests/PlaybackRig.h"

namespace viewer::playback {
namespace {

using namespace test;

// Runs each test once per recorder family; the parameter is the device type. setUpRig is called
// with the default now, UTC and two channels.
class PlaybackSearchTest : public ::testing::TestWithParam<std::string>, protected PlaybackRig {
protected:
    void SetUp() override { setUpRig(GetParam()); }
};

TEST_P(PlaybackSearchTest, SearchMarksTheArchiveAndTheStripShowsTheHoursPictures)
{
    makeSession();
    chooseTwoChannels();
    session->search();
    ASSERT_TRUE(runQuery());
    EXPECT_TRUE(session->searchEnabled());
    const PlaybackState& s = session->state();

    // Each day of the month must be marked exactly when either channel recorded during that local
    // day.
    for (int d = 1; d <= 31; ++d) {
        const int64_t start = LocalToUtc(2026, 5, d);
        EXPECT_EQ(DayRecorded(s.MonthSeg, 2026, 5, d), anyRecorded(start, start + 86400)) << "day " << d;
    }
    // Day bar for the day of kNow: hour h is marked exactly when either channel recorded during
    // it.
    const auto hours = RecordedHours(s.DaySeg, 2026, 5, 28);
    for (int h = 0; h < 24; ++h) {
        const int64_t start = LocalToUtc(2026, 5, 28, h);
        EXPECT_EQ(hours[static_cast<size_t>(h)], anyRecorded(start, start + 3600)) << "hour " << h;
    }
    // The hour bar opens at the hour that holds kNow. Each channel slot has 360 units of 10 s, and
    // its text must equal the archive's own text for that channel.
    const int64_t hourBegin = LocalToUtc(2026, 5, 28, 20);
    EXPECT_EQ(s.HourSeg.lBeginTime, hourBegin);
    for (size_t slot = 0; slot < 2; ++slot)
        EXPECT_EQ(s.HourSeg.sSegData[slot],
            archive->segmentText(static_cast<int>(slot) + 1, hourBegin, hourBegin + 3600, 360));

    // Hour 19: the strip fills with that hour's events, in rising time, each in its channel's colour.
    session->clickHour(19);
    ASSERT_TRUE(runQuery());
    // The expected strip is the first six events of channels 1 and 2 from hour 19 on. The engine's
    // channels are 0-based, hence channel - 1.
    const auto events = archive->events({ 1, 2 }, LocalToUtc(2026, 5, 28, 19), false, 6);
    ASSERT_EQ(s.EventList.size(), 6u);
    for (size_t k = 0; k < 6; ++k) {
        EXPECT_EQ(s.EventList[k].lEventTime, events[k].time);
        EXPECT_EQ(s.EventList[k].iCH, events[k].channel - 1);
        // Each picture is a file FakeKernel wrote. A non-null image shows its result was
        // delivered, and its centre shows the channel colour.
        const QImage picture(QString::fromStdString(s.EventList[k].sPicFile));
        ASSERT_FALSE(picture.isNull()) << k;
        const auto c = simulator::media::channelColour(events[k].channel);
        const QColor centre = picture.pixelColor(picture.width() / 2, picture.height() / 2);
        EXPECT_NEAR(centre.red(), c.r, 40);
        EXPECT_NEAR(centre.green(), c.g, 40);
        EXPECT_NEAR(centre.blue(), c.b, 40);
    }
    EXPECT_TRUE(session->searchEnabled());

    // Each family must have used its own protocol: command numbers in plain-CGI bodies, or XML
    // message ids.
    if (GetParam() == "KDT") {
        EXPECT_TRUE(saw("/command.cgi cmd=11"));
        EXPECT_TRUE(saw("/system/searchpb.cgi?camera=1"));
        EXPECT_TRUE(saw("/command.cgi cmd=12"));
        EXPECT_TRUE(saw("/system/searcheventpb.cgi?camera=1,2"));
    } else {
        for (const char* id : { "\"20481\"", "\"20486\"", "\"28680\"", "\"28675\"", "\"16389\"" })
            EXPECT_TRUE(saw(id)) << id;
    }
}

TEST_P(PlaybackSearchTest, TheBarsAndTheStripFollowThePlayTime)
{
    const int64_t h19 = LocalToUtc(2026, 5, 28, 19);
    std::vector<simulator::archive::ArchiveEvent> events; // more than one strip of the hour
    // Ten events alternate between channels 1 and 2, from 60 s into hour 19 and 240 s apart. That
    // is more than the six entries one strip shows.
    for (int i = 0; i < 10; ++i)
        events.push_back({ 1 + i % 2, h19 + 60 + 240 * i, 8193, i });
    archive->setEvents(events);
    makeSession();
    chooseTwoChannels();
    session->search();
    ASSERT_TRUE(runQuery());
    session->followPlayTime(h19 + 5, 1); // the play time left the shown hour
    // Leaving the shown hour starts a new query at once, so readiness drops before runQuery waits.
    EXPECT_FALSE(session->state().bSearchReady);
    ASSERT_TRUE(runQuery());
    EXPECT_EQ(session->state().HourSeg.lBeginTime, h19);
    const int64_t latest = GetLeastEventTime(session->state().EventList, 1);
    ASSERT_GT(latest, h19);

    session->followEvents(latest, 1); // still at the latest listed event
    EXPECT_TRUE(session->state().bSearchReady);
    // One second past the latest listed event asks for the next strip. It starts at the following
    // event, 240 s later, and ends at the tenth event (h19 + 60 + 2160), while the hour bar stays
    // on hour 19.
    session->followEvents(latest + 1, 1);
    EXPECT_FALSE(session->state().bSearchReady);
    ASSERT_TRUE(runQuery());
    const auto& list = session->state().EventList;
    EXPECT_EQ(list[0].lEventTime, latest + 240);
    EXPECT_EQ(GetLeastEventTime(list, 1), h19 + 60 + 240 * 9);
    EXPECT_EQ(session->state().HourSeg.lBeginTime, h19);
}

TEST_P(PlaybackSearchTest, AStalledSegmentReplyLeavesSearchUsableAfterTheWatchdog)
{
    makeSession();
    chooseTwoChannels();
    simulator::archive::ArchiveFaults f;
    f.stallSegments = true;
    archive->setFaults(f);
    session->search();
    // Search stays disabled while the query is in flight.
    EXPECT_FALSE(session->searchEnabled());
    // The segment request goes out and is never answered.
    ASSERT_TRUE(waitUntil([&] { return saw("cmd=12") || saw("28675"); }));
    // Moves the fake clock past the protocol timeout plus the watchdog margin (2 × 1000 ms +
    // kWatchdogMarginMs). The engine then gives up on the stalled reply, and search must finish
    // and become usable again.
    clock.advance(std::chrono::milliseconds(quillon.Timeout() * 1000 + kWatchdogMarginMs));
    ASSERT_TRUE(runQuery());
    EXPECT_TRUE(session->searchEnabled());
}

TEST_P(PlaybackSearchTest, NoPlaybackResourceShowsText194AndAnOfflineRecorderText357)
{
    simulator::archive::ArchiveFaults f;
    f.refuseGroups = true;
    archive->setFaults(f);
    makeSession();
    chooseTwoChannels();
    session->search();
    // A refused group ends the search at once, so the text is already shown without runQuery, and
    // search stays usable.
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), kTextNoGroup);
    EXPECT_TRUE(session->searchEnabled());

    // A copy of slot 0 marked unreachable. Choosing it shows the offline text and leaves no
    // recorder chosen (index -1).
    recorders[1] = recorders[0];
    recorders[1].bKDT_Reachable = false;
    session->chooseRecorder(1);
    EXPECT_EQ(messages.shown.back(), kTextOffline);
    EXPECT_EQ(session->state().iNVRIndex, -1);
}

TEST_P(PlaybackSearchTest, ANegativeRefusalOfTheGroupIsNoGroupAndShowsText195)
{
    if (GetParam() == "KDT")
        GTEST_SKIP() << "the plain-CGI family answers its group on command 11";
    simulator::archive::ArchiveFaults f;
    f.refuseGroups = true;
    f.refusalCode = -5;
    archive->setFaults(f);
    makeSession();
    chooseTwoChannels();
    session->search();
    // The negative refusal code is kept as the group id. The last text must be kTextGroupFailed,
    // and no join message may go out.
    EXPECT_EQ(session->state().lPlayGroupID, -5);
    ASSERT_FALSE(messages.shown.empty());
    EXPECT_EQ(messages.shown.back(), kTextGroupFailed);
    EXPECT_FALSE(saw("20486")); // nothing joins a refused group
}

// The calendar and the day bar in local time: a half-hour zone and a summer-time day.
class PlaybackZoneTest : public ::testing::Test, protected PlaybackRig {
protected:
    // Checks the calendar, day bar and hour bar in the zone that setUpRig set. Each day ends at
    // the next local day start, found from 26 hours in, so 23- and 25-hour days get their true
    // length. Days where LocalToUtc gives 0, or where the next start is not later, are skipped.
    // Hours whose local hour differs from h do not exist that day and must be unmarked.
    void searchAndCheck(int year, int month, int day)
    {
        makeSession();
        chooseTwoChannels();
        session->search();
        ASSERT_TRUE(runQuery());
        const PlaybackState& s = session->state();
        for (int d = 1; d <= 31; ++d) {
            const int64_t start = LocalToUtc(year, month, d);
            const int64_t next = LocalDayStart(start + 26 * 3600);
            if (start == 0 || next <= start)
                continue;
            EXPECT_EQ(DayRecorded(s.MonthSeg, year, month, d), anyRecorded(start, next)) << "day " << d;
        }
        const auto hours = RecordedHours(s.DaySeg, year, month, day);
        for (int h = 0; h < 24; ++h) {
            const int64_t start = LocalToUtc(year, month, day, h);
            const auto local = LocalFields(start);
            const bool exists = local && local->hour == h;
            EXPECT_EQ(hours[static_cast<size_t>(h)], exists && anyRecorded(start, start + 3600))
                << "hour " << h;
        }
        const int64_t hour = s.HourSeg.lBeginTime;
        // The hour bar must show the local hour that holds one minute before kNowOf.
        EXPECT_EQ(hour, LocalHourStart(kNowOf - 60));
        EXPECT_EQ(s.HourSeg.sSegData[0], archive->segmentText(1, hour, hour + 3600, 360));
    }
    // Each test must set this before setUpRig, because searchAndCheck reads it.
    int64_t kNowOf = 0;
};

TEST_F(PlaybackZoneTest, AHalfHourZoneMarksItsLocalDaysHoursAndUnits)
{
    kNowOf = kNow;
    setUpRig("KDT856", kNowOf, "Asia/Kolkata"); // 20:26 UTC is 01:56 the next local day
    searchAndCheck(2026, 5, 29);
    EXPECT_TRUE(DayRecorded(session->state().MonthSeg, 2026, 5, 29));
    // The hour from 01:00 local holds the UTC gap :50-:59 in its middle.
    EXPECT_EQ(
        session->state().HourSeg.sSegData[0].substr(110, 70), std::string(10, '1') + std::string(60, '0'));
}

TEST_F(PlaybackZoneTest, ASummerTimeDayMarksTheRightDayAndHours)
{
    kNowOf = 1'774'785'600; // 29 March 2026 12:00 UTC, 14:00 in Berlin, the 23-hour day
    setUpRig("KDT", kNowOf, "Europe/Berlin");
    searchAndCheck(2026, 3, 29);
    const auto hours = RecordedHours(session->state().DaySeg, 2026, 3, 29);
    EXPECT_FALSE(hours[2]); // 02:00 does not exist that day
    EXPECT_TRUE(hours[3]);
    EXPECT_TRUE(DayRecorded(session->state().MonthSeg, 2026, 3, 28));
}

// Names the instances BrandOne for "KDT" and Xml for "KDT856".
INSTANTIATE_TEST_SUITE_P(Families, PlaybackSearchTest, ::testing::Values("KDT856", "KDT"),
    [](const auto& info) { return info.param == "KDT" ? std::string("BrandOne") : std::string("Xml"); });

} // namespace
} // namespace viewer::playback
