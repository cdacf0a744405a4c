/*
 * Checks the SessionWait state. SessionOpened starts a wait on a connection id at a monotonic
 * time, and StatusArrived feeds in statuses by session id. Tick reports each outcome once and then
 * Idle, and OnModeClick chooses between loading the mode and reconnecting.
 */
#include "setup/analytics/settings/SessionWait.h"

#include "common/time/Clock.h"

#include <gtest/gtest.h>

namespace setup::analytics {
namespace {

using namespace std::chrono_literals;

TEST(SessionWait, NoReadyStatusWithinTwentySecondsFailsOnceOnTheMonotonicClock)
{
    common::time::FakeClock clock;
    SessionWait w;
    EXPECT_EQ(OnModeClick(w), ModeClick::Reconnect);
    ASSERT_EQ(SessionOpened(w, 3, clock.monotonicMs()), OpenOutcome::Waiting);
    clock.setWall(clock.wallNow() - 1h); // setting the clock changes nothing
    // At exactly 20 s the wait is still running; the limit is passed only 100 ms later.
    clock.advance(20s);
    EXPECT_EQ(Tick(w, clock.monotonicMs()), WaitTick::Waiting);
    clock.advance(100ms);
    EXPECT_EQ(Tick(w, clock.monotonicMs()), WaitTick::Failed);
    // The failure is reported once, and later ticks are Idle.
    EXPECT_EQ(Tick(w, clock.monotonicMs()), WaitTick::Idle);
    EXPECT_EQ(OnModeClick(w), ModeClick::Reconnect);
}

TEST(SessionWait, OnlyThePagesOwnSessionCounts)
{
    SessionWait w;
    SessionOpened(w, 1, 0); // another session holds id 0
    // Ignored, because the wait is on id 1.
    StatusArrived(w, 0, kSessionReady);
    EXPECT_EQ(Tick(w, 100), WaitTick::Waiting);
    StatusArrived(w, 1, kSessionReady);
    EXPECT_EQ(Tick(w, 200), WaitTick::Ready);
    EXPECT_EQ(OnModeClick(w), ModeClick::LoadMode); // no reconnect while ready
    EXPECT_EQ(Tick(w, 300), WaitTick::Idle);

    StatusArrived(w, 1, -2); // a refused login later
    EXPECT_EQ(OnModeClick(w), ModeClick::Reconnect);
}

TEST(SessionWait, AFailedStatusOrARefusedOpenEndsTheWait)
{
    SessionWait w;
    SessionOpened(w, 0, 0);
    StatusArrived(w, 0, -1);
    EXPECT_EQ(Tick(w, 100), WaitTick::Failed);

    SessionOpened(w, 2, 1000); // a running wait ...
    EXPECT_EQ(SessionOpened(w, -1, 1100), OpenOutcome::Refused); // ... ends with the refused reopen
    // The refused open stores -1, and no outcome follows it.
    EXPECT_EQ(w.connectionId, -1);
    EXPECT_EQ(Tick(w, 1200), WaitTick::Idle);
}

} // namespace
} // namespace setup::analytics
