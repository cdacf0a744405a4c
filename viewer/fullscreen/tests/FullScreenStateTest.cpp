// A full-screen window's decisions without a window: monitor, split, pane tiling, the
// channel list it starts with, the connect queue and the ten-minute reconnect.
#include "viewer/fullscreen/FullScreenState.h"

#include <gtest/gtest.h>

#include <set>

namespace viewer::fullscreen {
namespace {

using Module_DB_Access::PaneChannels;
using Module_DB_Access::PaneStateRecord;

// Each case is stored monitor, slot, monitor count and expected monitor. A stored number inside
// the count is kept (2 of 2). A stored number out of range (3, 0, -4) falls back to the slot's
// monitor, slot plus one, so slot 1 gives 2. When that also exceeds the count, as with slot 5 on 2
// monitors or a count of 0, the result is monitor 1.
TEST(FullScreenState, EffectiveMonitorFallsBackToTheSlotThenTheFirst)
{
    struct Case {
        int stored, slot, count, expected;
    };
    for (const Case& c : { Case { 2, 0, 2, 2 }, Case { 3, 1, 2, 2 }, Case { 0, 1, 2, 2 },
             Case { -4, 0, 3, 1 }, Case { 0, 5, 2, 1 }, Case { 9, 0, 0, 1 } })
        EXPECT_EQ(EffectiveMonitor(c.stored, c.slot, c.count), c.expected) << c.stored << " " << c.slot;
}

// Only 0 and 2 are checked as invalid, and 25 and 6 are checked as kept, so the test pins these
// four values and no full list of accepted splits.
TEST(FullScreenState, AnInvalidStoredSplitOpensAsSixteen)
{
    EXPECT_EQ(OpenSplit(0), 16);
    EXPECT_EQ(OpenSplit(2), 16);
    EXPECT_EQ(OpenSplit(25), 25);
    EXPECT_EQ(OpenSplit(6), 6);
}

TEST(FullScreenState, PanesTileTheMonitorWithNoGapOrOverlap)
{
    // 1366x768 is also tested because it divides unevenly, so a rounding gap or a one-pixel
    // overlap at any split would fail.
    for (const auto& [w, h] : { std::pair { 1920, 1080 }, std::pair { 1366, 768 } })
        for (int split : { 1, 4, 6, 9, 13, 16, 25, 36, 64 }) {
            const auto rects = PaneRects(split, w, h);
            ASSERT_EQ(rects.size(), static_cast<size_t>(split));
            // Holds one counter per monitor pixel, and each pane rectangle adds one to every pixel
            // it covers.
            std::vector<int> cover(static_cast<size_t>(w * h), 0);
            for (const auto& r : rects)
                for (int y = r.top; y < r.top + r.height; ++y)
                    for (int x = r.left; x < r.left + r.width; ++x)
                        ++cover[static_cast<size_t>(y * w + x)];
            // A count of exactly one means no gap (a count of 0) and no overlap (a count of 2 or
            // more).
            for (int v : cover)
                ASSERT_EQ(v, 1) << split << " on " << w << "x" << h;
        }
    const auto s13 = PaneRects(13, 1920, 1080);
    // In split 13 the big pane is half width and half height and sits in the centre: 960 = 1920/2
    // starting at 480, and 540 = 1080/2 starting at 270.
    EXPECT_EQ(s13[0], (PaneRect { 480, 270, 960, 540 }));
    EXPECT_EQ(s13[6], (PaneRect { 1440, 270, 480, 270 }));
    EXPECT_EQ(PaneRects(6, 1920, 1080)[2], (PaneRect { 1280, 360, 640, 360 }));
    // Split 64 is an 8x8 grid of 240x135 cells (1920/8 by 1080/8), and pane 9 is row 1, column 1.
    EXPECT_EQ(PaneRects(64, 1920, 1080)[9], (PaneRect { 240, 135, 240, 135 }));
    EXPECT_TRUE(PaneRects(0, 1920, 1080).empty());
}

TEST(FullScreenState, ChannelListTakesTheFirstConfiguredChannels)
{
    const std::set<int32_t> configured { 2, 3, 64, 130 };
    PaneChannels ch = Module_DB_Access::EmptyPaneChannels();
    ch[5] = 77; // left from the saved row
    ch[20] = 5;
    // The predicate answers whether a code is configured. The four configured codes fill panes 0-3
    // in ascending order.
    BuildChannelList(ch, 16, [&](int32_t c) { return configured.contains(c); });
    EXPECT_EQ(ch[0], 2);
    EXPECT_EQ(ch[1], 3);
    EXPECT_EQ(ch[2], 64);
    EXPECT_EQ(ch[3], 130);
    EXPECT_EQ(ch[4], -1);
    EXPECT_EQ(ch[5], 77); // nothing left for it: keeps its code
    EXPECT_EQ(ch[20], -1); // beyond the split
    // With split 4 and every multiple of ten accepted, the lowest four such codes from 0 up fill
    // panes 0-3. Pane 4 lies beyond the split.
    BuildChannelList(ch, 4, [](int32_t c) { return c % 10 == 0; });
    EXPECT_EQ((std::vector<int32_t> { ch[0], ch[1], ch[2], ch[3], ch[4] }),
        (std::vector<int32_t> { 0, 10, 20, 30, -1 }));
}

TEST(FullScreenState, QueueSkipsUnconfiguredUnpermittedAndPanesBeyondTheSplit)
{
    PaneStateRecord s;
    PaneChannels stored = Module_DB_Access::EmptyPaneChannels();
    stored[0] = 1;
    stored[1] = 2; // no camera address
    stored[2] = 3; // not permitted
    stored[3] = 4;
    stored[5] = 6; // beyond split 4
    s.bConnected[3] = true;
    s.iConnectTry[3] = 2;
    // The first predicate rejects code 2 and the second rejects code 3. Only panes 0 and 3 hold
    // codes that pass both and lie within split 4.
    const auto q = QueuePanes(
        s, 4, stored, [](int32_t c) { return c != 2; }, [](int32_t c) { return c != 3; });
    EXPECT_EQ(q, (std::vector<int> { 0, 3 }));
    EXPECT_EQ(s.lChannel[1], -1);
    EXPECT_EQ(s.lChannel[5], -1);
    // Queuing a pane clears its connected flag and its try count, so the connect loop starts it
    // afresh.
    EXPECT_FALSE(s.bConnected[3]);
    EXPECT_EQ(s.iConnectTry[3], 0);
}

TEST(FullScreenState, ConnectLoopTriesThreeTimesOnePanePerTick)
{
    PaneStateRecord s;
    s.lChannel[0] = 10;
    s.lChannel[1] = 11;
    s.lChannel[2] = 12;
    std::vector<int> calls;
    // A return of 1 accepts the connection. Returns of 0 and -1 are both reported as Refused.
    auto connect = [&](int pane, int32_t code) {
        calls.push_back(pane);
        if (code == 10)
            return 0; // always refused
        if (code == 11)
            return s.iConnectTry[1] == 2 ? 1 : -1; // accepted at the second try
        return 1;
    };
    auto all = [](int32_t) { return true; };
    std::vector<ConnectTick::Kind> kinds;
    for (int tick = 0; tick < 7; ++tick)
        kinds.push_back(RunConnectTick(s, all, connect).kind);
    // Pane 0 is refused three times and its third tick reports Done, meaning it is given up. Pane
    // 1 connects at its second call and pane 2 at its first. The seventh tick finds nothing left,
    // so it reports Idle.
    EXPECT_EQ(calls, (std::vector<int> { 0, 0, 0, 1, 1, 2 }));
    using K = ConnectTick::Kind;
    EXPECT_EQ(
        kinds, (std::vector<K> { K::Refused, K::Refused, K::Done, K::Refused, K::Done, K::Done, K::Idle }));
}

TEST(FullScreenState, APaneNoLongerPermittedIsGivenUpSoLaterPanesConnect)
{
    PaneStateRecord s;
    s.lChannel[0] = 10;
    s.lChannel[1] = 11;
    std::vector<int32_t> connected;
    auto connect = [&](int, int32_t code) {
        connected.push_back(code);
        return 1;
    };
    auto notTen = [](int32_t c) { return c != 10; };
    // Code 10 is no longer permitted, so the tick reports Done without calling connect. The next
    // tick then moves on to pane 1.
    EXPECT_EQ(RunConnectTick(s, notTen, connect).kind, ConnectTick::Done);
    EXPECT_TRUE(connected.empty());
    RunConnectTick(s, notTen, connect);
    EXPECT_EQ(connected, std::vector<int32_t> { 11 });
    EXPECT_EQ(RunConnectTick(s, notTen, connect).kind, ConnectTick::Idle);
}

TEST(FullScreenState, ReconnectOncePerTenMinuteBoundaryOfLocalTime)
{
    std::optional<int64_t> last;
    // Rounds down to a multiple of 600 seconds and adds 599.
    const int64_t t0 = 1'700'000'000 - 1'700'000'000 % 600 + 599; // one second before a boundary
    EXPECT_FALSE(ReconnectDue(last, t0));
    int fired = 0;
    for (int tick = 1; tick <= 10; ++tick) // 200 ms ticks across the boundary
        fired += ReconnectDue(last, t0 + tick / 5) ? 1 : 0;
    EXPECT_EQ(fired, 1);
    // This is 299 s past the boundary, still inside the same ten-minute interval.
    EXPECT_FALSE(ReconnectDue(last, t0 + 300));
    EXPECT_TRUE(ReconnectDue(last, t0 - 3600)); // the clock set back an hour: once
    // This instant is in the same interval as the one that just fired.
    EXPECT_FALSE(ReconnectDue(last, t0 - 3601));
}

TEST(FullScreenState, TitleCountsSlotsFromOne)
{
    EXPECT_EQ(FullScreenTitle("FullScreen", 1), "FullScreen 2");
}

} // namespace
} // namespace viewer::fullscreen
