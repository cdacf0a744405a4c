// The event monitor's requests against simulated recorders: the paged event-log search of
// a brand-1 and an XML recorder, and the play groups of both families.
#include "viewer/events/EventLogReplies.h"
#include "viewer/events/EventLogSearcher.h"
#include "viewer/events/EventPlayGroups.h"
#include "viewer/events/tests/EventMonitorFixtures.h"

#include "common/db/KDTInfo.h"
#include "platform/quillon/Quillon.h"
#include "tools/simulator/archive/Archive.h"
#include "tools/simulator/devicehttp/ArchiveHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include "tests/support/QtApp.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <array>
#include <memory>

namespace viewer::events {
namespace {

using Module_DB_Access::KDTInfo;
using simulator::archive::Archive;
using simulator::archive::ArchiveEvent;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

// A fixed clock for the archives; the first event lies 36000 seconds before kNow.
constexpr int64_t kNow = 1'780'000'000;
constexpr int64_t kFirstEvent = kNow - 36'000;
constexpr int kGridRows = 21; // 20 data rows a page

// A simulated recorder and the archive that startRecorder installs as its handlers' data.
struct Recorder {
    SimulatedDevice device;
    std::shared_ptr<Archive> archive;
};

// Brand-1 recorders log motion as 8193 and custom events as 12290, XML recorders as 2001
// and 3002.
std::unique_ptr<Recorder> startRecorder(int events, bool xmlCodes = false)
{
    auto r = std::make_unique<Recorder>();
    r->archive = std::make_shared<Archive>(Archive::makeDefault(2, kNow));
    std::vector<ArchiveEvent> list;
    // Event i falls on channel 1 or 2 in turn, 60 s after the one before. Every fifth event (i =
    // 4, 9, ...) is custom and the rest are motion, and the last field is i.
    for (int i = 0; i < events; ++i)
        list.push_back({ 1 + i % 2, kFirstEvent + 60 * i,
            i % 5 == 4 ? (xmlCodes ? 3002 : 12290) : (xmlCodes ? 2001 : 8193), i });
    r->archive->setEvents(list);
    simulator::devicehttp::installArchiveHandlers(r->device.state(), r->archive);
    // Tests assert that the result is not null, so a device that fails to start fails the test.
    if (!r->device.start())
        return nullptr;
    return r;
}

// The slot points at this recorder's HTTP port with the given device type and two channels.
KDTInfo slotOf(const Recorder& r, const char* type)
{
    return test::SimRecorderSlot(r.device.httpPort(), type);
}

class EventMonitorSimTest : public ::testing::Test {
protected:
    // Qt runs offscreen so the test needs no display. quillon's timeout is set to 5 before each
    // test.
    void SetUp() override
    {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
        dv::test::qtApp();
        quillon.setTimeout(5);
    }

    // Drives the 100 ms driver until a page was drawn or the search ended; the drawn rows.
    std::vector<int32_t> page(EventLogSearcher& searcher)
    {
        // Tick returns true once a page is ready; Redrawn then gets the rows shown, which decides
        // Next. The rows returned keep only times above 0 and stop at the 20 data rows.
        bool drawn = false;
        waitUntil([&] {
            if (searcher.Tick()) {
                searcher.Redrawn(EventLogReplies::RowsShown(searcher.state().results, kGridRows), kGridRows);
                drawn = true;
            }
            return drawn;
        });
        std::vector<int32_t> rows;
        for (const auto& e : searcher.state().results)
            if (e.lTime > 0 && rows.size() < kGridRows - 1)
                rows.push_back(e.lTime);
        return rows;
    }

    // The searchers read this table through a lambda, so a slot a test changes is seen on the next
    // read.
    std::array<KDTInfo, 16> kdts {};
    platform::quillon::Quillon quillon;
};

// Times of events from through to, inclusive, 60 s apart from kFirstEvent as startRecorder places
// them.
std::vector<int32_t> eventTimes(int from, int to)
{
    std::vector<int32_t> out;
    for (int i = from; i <= to; ++i)
        out.push_back(static_cast<int32_t>(kFirstEvent + 60 * i));
    return out;
}

// For both families, 50 events come back as pages 0 to 19, 19 to 38, then 38 to 49. Each page
// starts with the newest event of the page before, and the short last page leaves Next off.
TEST_F(EventMonitorSimTest, PagesOfBothFamiliesEndWithNextOff)
{
    for (const char* type : { "KDT", "OrlaqPro" }) {
        SCOPED_TRACE(type);
        auto rec = startRecorder(50);
        ASSERT_TRUE(rec);
        kdts[3] = slotOf(*rec, type);
        EventLogSearcher searcher(quillon, [this] { return std::span<const KDTInfo>(kdts); });
        EXPECT_FALSE(searcher.state().nextEnabled);
        // Searches server 3 for all types, starting 100 s before the first event.
        searcher.Search(3, kFirstEvent - 100, 0, kGridRows);
        EXPECT_FALSE(searcher.state().nextEnabled);
        // Page one: the oldest 20 in order; Next continues from the newest shown.
        EXPECT_EQ(page(searcher), eventTimes(0, 19));
        EXPECT_TRUE(searcher.state().nextEnabled);
        ASSERT_TRUE(searcher.Next());
        // Next turns nextEnabled off until the new page has been drawn.
        EXPECT_FALSE(searcher.state().nextEnabled);
        EXPECT_EQ(page(searcher), eventTimes(19, 38));
        EXPECT_TRUE(searcher.state().nextEnabled);
        ASSERT_TRUE(searcher.Next());
        EXPECT_EQ(page(searcher), eventTimes(38, 49));
        EXPECT_FALSE(searcher.state().nextEnabled);
        EXPECT_EQ(searcher.state().results[0].iServer, 3);
        // Clears the slot so that the next family starts from an empty table.
        kdts[3] = {};
    }
}

// Each recorder holds six events, of which event 4 is custom, so a motion search gives 5 + 5 = 10
// rows from two requests.
TEST_F(EventMonitorSimTest, SearchAllAsksBrandOneForItsOwnCodes)
{
    auto kdt = startRecorder(6);
    auto xml = startRecorder(6, true);
    ASSERT_TRUE(kdt && xml);
    kdts[0] = slotOf(*kdt, "KDT");
    kdts[2] = slotOf(*xml, "KDT856");
    EventLogSearcher searcher(quillon, [this] { return std::span<const KDTInfo>(kdts); });

    // Motion (2001): brand 1 is asked for 8193; both recorders' motion events are merged.
    searcher.Search(-1, kFirstEvent - 100, 2001, kGridRows);
    ASSERT_TRUE(waitUntil([&] {
        searcher.Tick();
        return EventLogReplies::RowsShown(searcher.state().results, kGridRows) == 10;
    }));
    EXPECT_EQ(searcher.requestsSent(), 2);
    const auto got = kdt->device.state().received();
    ASSERT_FALSE(got.empty());
    // The brand-1 request names eventtype=8193, the mapped code, rather than 2001.
    EXPECT_NE(got.back().target.indexOf("eventtype=8193"), -1) << got.back().target.toStdString();

    // POS (4101) has no brand-1 counterpart: only the XML recorder is asked.
    kdt->device.state().clearReceived();
    searcher.Search(-1, kFirstEvent - 100, 4101, kGridRows);
    ASSERT_TRUE(waitUntil([&] {
        searcher.Tick();
        return EventLogSearch::RunningEntry(searcher.state()) == -1;
    }));
    // requestsSent counts across searches: 2 for the first search plus 1 for the XML recorder
    // alone gives 3.
    EXPECT_EQ(searcher.requestsSent(), 3);
    EXPECT_TRUE(kdt->device.state().received().empty());
}

// With the archive fault eventsRet at 5, the request finishes with no rows and the entry back at
// kStateIdle.
TEST_F(EventMonitorSimTest, XmlRefusalAddsNothing)
{
    auto rec = startRecorder(10);
    ASSERT_TRUE(rec);
    auto faults = rec->archive->faults();
    faults.eventsRet = 5;
    rec->archive->setFaults(faults);
    kdts[1] = slotOf(*rec, "OrlaqPro");
    EventLogSearcher searcher(quillon, [this] { return std::span<const KDTInfo>(kdts); });
    searcher.Search(1, kFirstEvent - 100, 0, kGridRows);
    ASSERT_TRUE(waitUntil([&] {
        searcher.Tick();
        return searcher.state().queue[0].lReqHandle == -1;
    }));
    EXPECT_EQ(EventLogReplies::RowsShown(searcher.state().results, kGridRows), 0);
    EXPECT_EQ(searcher.state().queue[0].iSearchState, EventLogSearch::kStateIdle);
}

// Reads the five characters after ID=" of each XML command the device received, in arrival order.
std::vector<int> xmlCommands(SimulatedDevice& d)
{
    std::vector<int> ids;
    for (const auto& r : d.state().received()) {
        const int at = r.xmlCommand.indexOf("ID=\"");
        if (at >= 0)
            ids.push_back(r.xmlCommand.mid(at + 4, 5).toInt());
    }
    return ids;
}

// Bodies of requests to /command.cgi, in arrival order.
std::vector<QByteArray> commandBodies(SimulatedDevice& d)
{
    std::vector<QByteArray> out;
    for (const auto& r : d.state().received())
        if (r.target.startsWith("/command.cgi"))
            out.push_back(r.body);
    return out;
}

TEST_F(EventMonitorSimTest, PlayGroupsAreReleasedWhereTheyCameFrom)
{
    auto xml = startRecorder(4);
    auto kdt = startRecorder(4);
    ASSERT_TRUE(xml && kdt);
    kdts[0] = slotOf(*xml, "OrlaqPro");
    kdts[4] = slotOf(*kdt, "KDT");
    EventPlayGroups groups(quillon);
    EXPECT_EQ(quillon.Timeout(), 5);

    // The XML recorder: 20481, then 20486 with the channel; the play command 20491 starts
    // the group three seconds before the event.
    const int64_t start = kFirstEvent + 120 - 3;
    // SetUp on server 0 with channel 1 gives a group that holds channel 2 in the archive.
    const int32_t first = groups.SetUp(kdts, 0, 1, start);
    ASSERT_GE(first, 1);
    EXPECT_EQ(xmlCommands(xml->device), (std::vector<int> { 20481, 20486 }));
    ASSERT_TRUE(xml->archive->group(first));
    EXPECT_EQ(xml->archive->group(first)->channels, (std::vector<int> { 2 }));
    // SendPlay returns false for the XML recorder, yet the group is playing from start shortly
    // afterwards.
    EXPECT_FALSE(groups.SendPlay(kdts, start));
    ASSERT_TRUE(waitUntil([&] { return xml->archive->group(first) && xml->archive->group(first)->playing; }));
    EXPECT_EQ(xml->archive->group(first)->position, start);

    // The next event is on the brand-1 recorder: the old group goes at the XML recorder.
    const int32_t second = groups.SetUp(kdts, 4, 0, start);
    // Setting up on another server first removes the held group with 20482 at the recorder that
    // gave it.
    ASSERT_GE(second, 1);
    EXPECT_EQ(xmlCommands(xml->device).back(), 20482);
    EXPECT_FALSE(xml->archive->group(first));
    EXPECT_EQ(groups.held().server, 4);
    EXPECT_TRUE(groups.SendPlay(kdts, start));
    ASSERT_TRUE(kdt->archive->group(second));
    EXPECT_TRUE(kdt->archive->group(second)->playing);
    EXPECT_EQ(kdt->archive->group(second)->position, start);
    const auto bodies = commandBodies(kdt->device);
    ASSERT_EQ(bodies.size(), 2u);
    // The brand-1 set-up sends cmd=11 and then plays with cmd=14 and camera=1. The later release
    // sends cmd=14 with camera=0 and p0 set to the group id.
    EXPECT_TRUE(bodies[0].startsWith("cmd=11&camera=1"));
    EXPECT_TRUE(bodies[1].startsWith("cmd=14&camera=1")) << bodies[1].toStdString();

    // Closing releases it at the brand-1 recorder: the stop command for that group.
    groups.Release(kdts, start);
    EXPECT_EQ(groups.held().id, 0);
    const auto after = commandBodies(kdt->device);
    ASSERT_EQ(after.size(), 3u);
    EXPECT_TRUE(after[2].startsWith("cmd=14&camera=0")) << after[2].toStdString();
    EXPECT_NE(after[2].indexOf("p0=" + QByteArray::number(second)), -1);
    EXPECT_FALSE(kdt->archive->group(second)->playing);
}

TEST_F(EventMonitorSimTest, RefusedBrandOneGroupTriesFourTimesWithoutPause)
{
    auto kdt = startRecorder(2);
    ASSERT_TRUE(kdt);
    auto faults = kdt->archive->faults();
    faults.refuseGroups = true;
    kdt->archive->setFaults(faults);
    kdts[2] = slotOf(*kdt, "KDT");
    EventPlayGroups groups(quillon);
    // With refuseGroups set, SetUp tries four times with no pause, so four /command.cgi bodies
    // arrive, and it returns a value below 1.
    EXPECT_LT(groups.SetUp(kdts, 2, 0, kFirstEvent), 1);
    EXPECT_EQ(commandBodies(kdt->device).size(), 4u);
    // A group below 1 is not released at the next play.
    kdt->device.state().clearReceived();
    groups.Release(kdts, kFirstEvent);
    EXPECT_TRUE(commandBodies(kdt->device).empty());
}

} // namespace
} // namespace viewer::events
