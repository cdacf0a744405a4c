/*
 * Drives the e-map state through Tick, which rebuilds the shown map's icon records when the group
 * changes and returns one 150 ms step's frame actions and alert circles. Click, navigation, switch
 * and alert calls change the state, and most of their effects appear on the following Tick, so
 * each test calls them and then ticks with a rising monotonic time. Site supplies a top map with a
 * placed and an unplaced child, a grandchild, and cameras on each level plus one on no map.
 */
#include "viewer/emap/EMapState.h"
#include "viewer/emap/tests/EMapTestRows.h"

#include <gtest/gtest.h>

namespace viewer::emap {
namespace {

using test::Cam;
using test::Map;

// Top map with Hall (placed) and Yard (unplaced); Yard holds Shed; cameras on each level.
EMapState Site()
{
    EMapState s;
    // The drawing area in pixels; stored fractions are multiplied by it to get icon centres, so
    // Hall at 0.5 lands at x 7380.
    s.areaWidth = 14760;
    s.areaHeight = 10080;
    // Only the first camera sits on the top map; the last names no existing map and so has no
    // group.
    s.nodes = BuildNodes(
        {
            Map(0, 0, "MainMap", ""),
            Map(1, 1, "Hall", "MainMap", 0.5, 0.5),
            Map(1, 2, "Yard", "MainMap"),
            Map(1, 3, "Shed", "Yard", 0.25, 0.25),
        },
        { Cam(1, 1, "MainMap", 0.8, 0.2), Cam(1, 2, "Hall"), Cam(2, 5, "Shed", 0.3, 0.3),
            Cam(1, 3, "Nowhere") });
    return s;
}

// Tick until a frame action of the kind appears for the slot; its tick number or -1.
int TicksUntil(EMapState& s, int64_t& now, FrameAction want, int limit = 200)
{
    for (int i = 0; i < limit; ++i) {
        // Each step advances the monotonic time by 150 ms before ticking, so a returned index i
        // means the action came (i + 1) * 150 ms after the starting time.
        now += 150;
        const auto t = Tick(s, now);
        for (const auto& a : t.actions)
            if (a == want)
                return i;
    }
    // -1 means the action never came within the limit, which defaults to 200 ticks, or 30 s.
    return -1;
}

TEST(EMapState, FirstTickShowsTheTopMapWithStoredAndPlacedIcons)
{
    EMapState s = Site();
    const auto t = Tick(s, 0);
    EXPECT_TRUE(t.rebuilt);
    ASSERT_EQ(s.groupRecords.size(), 2u);
    // Only the direct children of the shown top map get group records, in row order; Shed, under
    // Yard, does not.
    EXPECT_EQ(s.groupRecords[0].node, 1);
    EXPECT_EQ(s.groupRecords[1].node, 2);
    EXPECT_DOUBLE_EQ(s.nodes.groups[1].dIconX, 14760 * 0.5);
    // Unplaced: centre of a 1005 square at 1005, 1005, as fractions rounded to 4 decimals.
    EXPECT_DOUBLE_EQ(s.nodes.groups[2].dMapX, Round4((1005 + 502.5) / 14760));
    EXPECT_DOUBLE_EQ(s.nodes.groups[2].dMapY, Round4(1507.5 / 10080));
    // Small map defaults to the lower right corner.
    EXPECT_DOUBLE_EQ(s.nodes.groups[2].dSMapX, Round4((14760 - 4050 / 2.0) / 14760));
    ASSERT_EQ(s.cameraRecords.size(), 1u);
    // One camera sits on the top map, so one camera record is made.
    EXPECT_EQ(s.cameraRecords[0].node, 0);
}

TEST(EMapState, UnplacedIconsFillColumnsOfSix)
{
    EMapState s;
    s.areaWidth = 20000;
    s.areaHeight = 10000;
    std::vector<GroupRow> maps { Map(0, 0, "MainMap", "") };
    for (int i = 1; i <= 7; ++i)
        maps.push_back(Map(1, i, "M" + std::to_string(i), "MainMap"));
    s.nodes = BuildNodes(maps, {});
    Tick(s, 0);
    for (int i = 1; i <= 6; ++i)
        EXPECT_DOUBLE_EQ(
            s.nodes.groups[static_cast<size_t>(i)].dMapY, Round4((1507.5 + 1335 * (i - 1)) / 10000));
    // The seventh icon starts a second column 1700 to the right, back at the top row.
    EXPECT_DOUBLE_EQ(s.nodes.groups[7].dMapX, Round4((1005 + 1700 + 502.5) / 20000));
    EXPECT_DOUBLE_EQ(s.nodes.groups[7].dMapY, Round4(1507.5 / 10000));
}

TEST(EMapState, NavigationIntoAChildUpAndHome)
{
    EMapState s = Site();
    Tick(s, 0);
    // The argument is an index into the shown map's group records, so 1 is Yard here and 0 is Shed
    // once Yard is shown; the move takes effect at the next Tick.
    EnterChildMap(s, 1); // Yard
    Tick(s, 150);
    EXPECT_EQ(s.currentGroup, 2);
    ASSERT_EQ(s.groupRecords.size(), 1u);
    EXPECT_EQ(s.groupRecords[0].node, 3);
    EnterChildMap(s, 0); // Shed
    Tick(s, 300);
    EXPECT_EQ(s.currentGroup, 3);
    GoUp(s);
    Tick(s, 450);
    EXPECT_EQ(s.currentGroup, 2);
    GoHome(s);
    Tick(s, 600);
    EXPECT_EQ(s.currentGroup, 0);
    // An index past the records is ignored and does not mark the group as changed.
    EnterChildMap(s, 7); // no such icon
    EXPECT_FALSE(s.groupChanged);
}

TEST(EMapState, RingRadiiCycleOverSixTicks)
{
    int r = 0;
    std::vector<int> seen;
    for (int i = 0; i < 8; ++i)
        seen.push_back(r = NextRingRadius(r));
    // The radius steps by 100 from 200 to 700 and then starts again at 200; a start of 0 gives
    // 200.
    EXPECT_EQ(seen, (std::vector<int> { 200, 300, 400, 500, 600, 700, 200, 300 }));
}

TEST(EMapState, ClickOpensDockedConnectsOnceAndSecondClickDisconnects)
{
    EMapState s = Site();
    int64_t now = 0;
    Tick(s, now);
    CameraClick(s, 0, now);
    // A tick index of 0 means the connect came on the first tick after the click.
    EXPECT_EQ(TicksUntil(s, now, { FrameAction::Connect, 0 }), 0);
    EXPECT_TRUE(s.cameraRecords[0].docked);
    EXPECT_TRUE(s.cameraRecords[0].visible);
    // Another frame change does not connect the running stream again.
    s.frameChanged = true;
    // A stream already connected is not connected again when the frame layout changes.
    EXPECT_TRUE(Tick(s, now += 150).actions.empty());
    // Docked: no time-out.
    now += 60'000;
    // A docked frame has no time-out, so even 60 s later no disconnect comes.
    EXPECT_TRUE(Tick(s, now).actions.empty());
    CameraClick(s, 0, now);
    EXPECT_EQ(TicksUntil(s, now, { FrameAction::Disconnect, 0 }), 0);
    EXPECT_FALSE(s.cameraRecords[0].docked);
}

TEST(EMapState, EventOnTheShownMapRingsOpensAndClosesTenSecondsLater)
{
    EMapState s = Site();
    int64_t now = 0;
    Tick(s, now);
    AlertChannel(s, ChannelCode(1, 1), 1, 1'700'000'123, now);
    auto t = Tick(s, now += 150);
    // An event on a camera of the shown map opens its frame with a connect on the next tick.
    EXPECT_EQ(t.actions, (std::vector<FrameAction> { { FrameAction::Connect, 0 } }));
    const PointT icon { 14760 * 0.8, 10080 * 0.2 };
    // The first tick already stepped the ring to 200.
    EXPECT_NE(std::find(t.circles.begin(), t.circles.end(), Circle { icon, 300 }), t.circles.end());
    std::vector<double> radii;
    for (int i = 0; i < 6; ++i) {
        t = Tick(s, now += 150);
        for (const auto& c : t.circles)
            if (c.centre == icon)
                radii.push_back(c.radius);
    }
    EXPECT_EQ(radii, (std::vector<double> { 400, 500, 600, 700, 200, 300 }));
    // The camera keeps the event time passed in, not the monotonic time.
    EXPECT_EQ(s.nodes.cameras[0].lEventTime, 1'700'000'123); // the source's time
    // Closes after 10 s of monotonic time since the event, not before.
    const int64_t eventAt = 0;
    int closedAt = -1;
    for (int i = 0; i < 100 && closedAt < 0; ++i) {
        now += 150;
        for (const auto& a : Tick(s, now).actions)
            if (a == FrameAction { FrameAction::Disconnect, 0 })
                closedAt = static_cast<int>(now);
    }
    ASSERT_GT(closedAt, 0);
    EXPECT_GT(closedAt - eventAt, 10'000);
    // The close may come up to three ticks after the 10 s mark: 10000 + 2 * 150 + 150 ms.
    EXPECT_LE(closedAt - eventAt, 10'000 + 2 * 150 + 150);
    EXPECT_TRUE(s.nodes.cameras[0].bAlert); // the ring goes on until a click
    CameraClick(s, 0, now);
    EXPECT_FALSE(s.nodes.cameras[0].bAlert);
}

TEST(EMapState, ACameraTwoLevelsDownRingsItsChildMap)
{
    EMapState s = Site();
    Tick(s, 0);
    // The camera lies on Shed, a grandchild of the shown map, so the alert rings Yard's icon, the
    // child that leads to it.
    AlertChannel(s, ChannelCode(2, 5), 2001, 5, 0); // on Shed, under Yard
    const auto t = Tick(s, 150);
    const PointT yard = GroupIconCentre(s, 1), hall = GroupIconCentre(s, 0);
    EXPECT_NE(std::find(t.circles.begin(), t.circles.end(), Circle { yard, 300 }), t.circles.end());
    for (const auto& c : t.circles)
        EXPECT_FALSE(c.centre == hall);
    EXPECT_TRUE(t.actions.empty()); // not on the shown map: no frame
}

TEST(EMapState, AutoSwitchJumpsAndNotAgainWithinTenSeconds)
{
    EMapState s = Site();
    int64_t now = 0;
    Tick(s, now);
    SwitchClick(s, 0, now);
    // Switch 0 turns on automatic jumps to the map of an alerted camera.
    ASSERT_TRUE(s.autoSwitch);
    AlertChannel(s, ChannelCode(1, 2), 1, 7, now); // on Hall
    // With auto switch on, the alert moves to the camera's map at once, before any Tick.
    EXPECT_EQ(s.currentGroup, 1);
    const auto t = Tick(s, now += 150);
    EXPECT_TRUE(t.rebuilt);
    EXPECT_EQ(t.actions, (std::vector<FrameAction> { { FrameAction::Connect, 0 } }));
    // Within 10 s another map's event only rings.
    now += 5'000;
    AlertChannel(s, ChannelCode(2, 5), 1, 8, now);
    EXPECT_EQ(s.currentGroup, 1);
    now += 5'100;
    AlertChannel(s, ChannelCode(2, 5), 1, 9, now);
    // At 5000 + 5100 = 10100 ms after the first jump, past the 10 s hold, the event on Shed now
    // switches to it.
    EXPECT_EQ(s.currentGroup, 3);
}

TEST(EMapState, RebuildAsksToDisconnectEveryConnectedFrame)
{
    EMapState s = Site();
    int64_t now = 0;
    Tick(s, now);
    CameraClick(s, 0, now);
    Tick(s, now += 150);
    ASSERT_TRUE(s.cameraRecords[0].connected);
    GoHome(s);
    const auto t = Tick(s, now += 150);
    // A rebuild disconnects every frame that was connected and clears its connected flag.
    EXPECT_EQ(t.actions, (std::vector<FrameAction> { { FrameAction::Disconnect, 0 } }));
    EXPECT_FALSE(s.cameraRecords[0].connected);
}

TEST(EMapState, HostileDataNeitherCrashesNorRingsAroundNothing)
{
    // No area size is set here, and the data holds a self-parented map and a camera on no map.
    EMapState s;
    s.nodes
        = BuildNodes({ Map(0, 0, "MainMap", ""), Map(1, 1, "Leaf", "MainMap"), Map(1, 2, "Self", "Self") },
            { Cam(1, 3, "Nowhere") });
    Tick(s, 0);
    EnterChildMap(s, 0);
    Tick(s, 150);
    ASSERT_EQ(s.currentGroup, 1);
    AlertChannel(s, ChannelCode(1, 3), 1, 1, 150); // a camera on no map
    const auto t = Tick(s, 300);
    // A camera on no map gives no ring and opens no frame.
    EXPECT_TRUE(t.circles.empty());
    EXPECT_TRUE(t.actions.empty());
    GoUp(s);
    Tick(s, 450);
    EXPECT_EQ(s.currentGroup, 0);
    // The self-parented map is shown nowhere: only Leaf is a child of the top map.
    EXPECT_EQ(s.groupRecords.size(), 1u);
}

TEST(EMapState, MaxVideoOpensMaximisedAndTheClickStartsTheTimeOut)
{
    EMapState s = Site();
    int64_t now = 0;
    Tick(s, now);
    // Switch 1 makes a clicked camera open maximised instead of docked.
    SwitchClick(s, 1, now);
    CameraClick(s, 0, now);
    Tick(s, now += 150);
    EXPECT_TRUE(s.cameraRecords[0].shownMaximised);
    EXPECT_FALSE(s.cameraRecords[0].docked);
    EXPECT_EQ(s.cameraRecords[0].frame, MaximisedFrameRect(s));
    // A maximised frame is not docked, so the click starts its time-out and it disconnects after
    // more than 10 s.
    EXPECT_GT(TicksUntil(s, now, { FrameAction::Disconnect, 0 }), 0);
    EXPECT_GT(now, 10'000);
}

} // namespace
} // namespace viewer::emap
