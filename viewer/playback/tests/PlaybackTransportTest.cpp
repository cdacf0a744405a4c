/*
 * Tests the transport's pure state machine. Press drives one button through PlanCommand and then
 * FinishCommand, as the player does, and returns the shown speed, or 999 when the plan does not
 * run. Tests cover speed cycling, ignored presses, start times, stop, the XML and "KDT" code
 * tables, click filtering, play-time selection, status ticks in reverse and pause, and label and
 * picture texts.
 */
#include "viewer/playback/PlaybackTransport.h"

#include "common/time/LocalZone.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace viewer::playback {
namespace {

// Runs one command on the pure state the way the player does, XML family.
int32_t Press(TransportState& t, int16_t& state, int16_t action, int64_t setTime = 0)
{
    // false selects the XML family. The last argument is the recorder index: 0 here, and -1 means
    // none chosen.
    const auto plan = PlanCommand(t, state, action, false, setTime, 0, 0);
    FinishCommand(t, state, plan, action, 0);
    // 999 lies outside every real speed, so it marks a refused press.
    return plan.run ? ShownSpeed(plan, 0) : 999;
}

TEST(PlaybackTransport, ElevenFastForwardsCycleTheSpeedsAndReverseStartsAtMinusTwo)
{
    TransportState t;
    int16_t state = kStop;
    Press(t, state, kPlay);
    std::vector<int32_t> speeds;
    for (int i = 0; i < 11; ++i)
        speeds.push_back(Press(t, state, kFF));
    // Fast forward cycles 2, 4, 8, 16, 32 and wraps back to 2. Switching to reverse starts at -2
    // with direction -1, label text 213 and speed 2; a second reverse press doubles to -4.
    EXPECT_EQ(speeds, (std::vector<int32_t> { 2, 4, 8, 16, 32, 2, 4, 8, 16, 32, 2 }));
    EXPECT_EQ(Press(t, state, kRF), -2);
    EXPECT_EQ(t.label.text, 213);
    EXPECT_EQ(t.label.speed, 2);
    EXPECT_EQ(t.iPlayDirection, -1);
    EXPECT_EQ(Press(t, state, kRF), -4);
}

TEST(PlaybackTransport, StoppedAndPausedIgnoreFastMotionAndPauseWhileStoppedIsIgnored)
{
    TransportState t;
    int16_t state = kStop;
    // From stop, fast motion and pause do nothing. Once paused, fast forward is refused too, and
    // pausing switches the status timer off.
    EXPECT_EQ(Press(t, state, kFF), 999);
    EXPECT_EQ(Press(t, state, kRF), 999);
    EXPECT_EQ(Press(t, state, kPause), 999);
    Press(t, state, kPlay);
    Press(t, state, kPause);
    EXPECT_EQ(state, kPause);
    EXPECT_FALSE(t.bPlaying);
    EXPECT_FALSE(t.statusTimer);
    EXPECT_EQ(Press(t, state, kFF), 999);
}

TEST(PlaybackTransport, PlayStartsAtTheSetTimeAfterStopAndResumesAtTheShownTimeOtherwise)
{
    TransportState t;
    int16_t state = kStop;
    // After stop, play starts at the set time at speed 1.
    auto plan = PlanCommand(t, state, kPlay, false, 5000, 0, 0);
    EXPECT_EQ(plan.time, 5000);
    EXPECT_EQ(plan.speed, 1);
    FinishCommand(t, state, plan, kPlay, 0);
    int64_t playTime = 0;
    ASSERT_TRUE(StatusTick(t, playTime, 6000));
    Press(t, state, kPause);
    // After pause, play resumes at the time of the last status tick (6000), not at the set time.
    // While a play is pending, the set time wins again.
    plan = PlanCommand(t, state, kPlay, false, 5000, 0, 0);
    EXPECT_EQ(plan.time, 6000);
    state = kPlayPending;
    EXPECT_EQ(PlanCommand(t, state, kPlay, false, 7000, 0, 0).time, 7000);
    // No recorder chosen: PLAY and STOP do nothing.
    EXPECT_FALSE(PlanCommand(t, state, kPlay, false, 7000, 0, -1).run);
    EXPECT_FALSE(PlanCommand(t, state, kStop, false, 7000, 0, -1).run);
}

TEST(PlaybackTransport, StopClearsTheShownTimeAndSwitchesTheTickOff)
{
    TransportState t;
    int16_t state = kStop;
    Press(t, state, kPlay, 5000);
    int64_t playTime = 0;
    StatusTick(t, playTime, 6000);
    Press(t, state, kStop);
    EXPECT_EQ(t.lFollowTime, 0);
    EXPECT_EQ(t.iSpeedIndex, kStoppedSpeedIndex);
    EXPECT_TRUE(t.labelEmpty);
    EXPECT_FALSE(t.aviFrameEnabled);
    EXPECT_EQ(t.label.text, 214);
    EXPECT_EQ(t.running, kStop);
}

TEST(PlaybackTransport, XmlCodesAndKdtActions)
{
    struct Row {
        int16_t code;
        int16_t action, direction, speed;
        int32_t time;
        int16_t kdt;
    };
    const Row rows[] = { { kRF, 2, -1, 8, 100, 3 }, { kStop, 0, 1, 8, 100, 0 }, { kPlay, 2, 1, 8, 100, 1 },
        { kPause, 1, 1, 8, 100, 0 }, { kFF, 2, 1, 8, 100, 2 }, { kStep, 2, 1, 0, 0, 4 } };
    for (const auto& r : rows) {
        // The speed argument -8 comes out as 8 and the time as 100 for every code except step,
        // which gives 0 for both. Direction is -1 only for reverse.
        const auto f = XmlPlaybackCode(r.code, -8, 100);
        EXPECT_EQ(f.action, r.action) << r.code;
        EXPECT_EQ(f.direction, r.direction) << r.code;
        EXPECT_EQ(f.speed, r.speed) << r.code;
        EXPECT_EQ(f.time, r.time) << r.code;
        EXPECT_EQ(KdtAction(r.code), r.kdt) << r.code;
    }
    EXPECT_EQ(KdtTimeText(1'780'000'000), "2026:05:28:20:26:40");
}

TEST(PlaybackTransport, ClickFilter)
{
    // Among these rows, only stop without the flag and play with both the flag and 3 pass; the
    // unknown state 6 is refused.
    EXPECT_FALSE(ClickAllowed(kStop, true, -1));
    EXPECT_FALSE(ClickAllowed(kPlay, true, -2001));
    EXPECT_TRUE(ClickAllowed(kStop, false, 0));
    EXPECT_FALSE(ClickAllowed(kPlay, false, 3));
    EXPECT_TRUE(ClickAllowed(kPlay, true, 3));
    EXPECT_FALSE(ClickAllowed(6, true, 3));
}

TEST(PlaybackTransport, PlayTimeComesFromTheFirstUsedSlotAnsweringAboveOneThousand)
{
    // Slots marked -1 are skipped, and a used slot must report more than 1000. Exactly 1000 is
    // rejected, and 0 comes back when no slot qualifies.
    EXPECT_EQ(CurrentPlayTime({ -1, 1, -1, -1 }, { 9000, 8000, 0, 0 }), 8000);
    EXPECT_EQ(CurrentPlayTime({ 0, 1, -1, -1 }, { 500, 8000, 0, 0 }), 8000);
    EXPECT_EQ(CurrentPlayTime({ 0, 1, -1, -1 }, { 500, 1000, 0, 0 }), 0);
}

TEST(PlaybackTransport, ReverseNeverMovesTheShownTimeForwardAndPausedTicksDoNothing)
{
    TransportState t;
    int16_t state = kStop;
    Press(t, state, kPlay);
    int64_t playTime = 0;
    StatusTick(t, playTime, 10'000);
    Press(t, state, kRF);
    // In reverse, the raw play time is stored but the shown time only moves backward: 10005 leaves
    // it at 10000, while 9990 is taken.
    ASSERT_TRUE(StatusTick(t, playTime, 10'005));
    EXPECT_EQ(playTime, 10'005);
    EXPECT_EQ(t.lFollowTime, 10'000);
    StatusTick(t, playTime, 9'990);
    EXPECT_EQ(t.lFollowTime, 9'990);
    Press(t, state, kPause);
    // Ticks while paused return false and change nothing.
    EXPECT_FALSE(StatusTick(t, playTime, 20'000));
    EXPECT_EQ(t.lFollowTime, 9'990);
}

TEST(PlaybackTransport, LabelShowsDashesUpToTheYear2000)
{
    setenv("TZ", "UTC", 1);
    common::time::RefreshZone();
    // Up to and including 946684800 the label shows dashes; one second later it prints the full
    // date and time.
    EXPECT_EQ(PlayTimeLabel(946684800), "--");
    EXPECT_EQ(PlayTimeLabel(946684801), "2000/01/01 00:00:01");
    EXPECT_EQ(ButtonPicture(kStep, true), "39x35_FSTEP_Running.jpg");
    EXPECT_EQ(ButtonPicture(kRF, false), "39x35_RF.jpg");
}

TEST(PlaybackTransport, SpeedLabelAddsTheSpeedOnlyWhenShown)
{
    EXPECT_EQ(SpeedLabelText({ 217, 8 }, "FF"), "FFx8");
    EXPECT_EQ(SpeedLabelText({ 213, 2 }, "RF"), "RFx2");
    EXPECT_EQ(SpeedLabelText({ 217, 0 }, "FF"), "FFx0"); // a failed "KDT" send
    // Text 215 with speed -1 prints the name alone.
    EXPECT_EQ(SpeedLabelText({ 215, -1 }, "PLAY"), "PLAY");
}

} // namespace
} // namespace viewer::playback
