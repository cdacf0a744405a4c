/*
 * Turns a transport click into a plan and then applies its outcome: PlanCommand decides from the
 * play state and speed step whether the command runs, the new speed step, and the code, speed and
 * time to send, which differ for XML and "KDT" recorders; after sending, FinishCommand writes the
 * direction, label, timer and play flags and the play state. XmlPlaybackCode and KdtAction map
 * codes to each family's fields. The 990 ms tick takes the panes' play time through
 * CurrentPlayTime and StatusTick, and PlayTimeLabel formats it.
 */
#include "viewer/playback/PlaybackTransport.h"

#include "viewer/playback/PlaybackRequests.h"

#include "common/time/DateTime.h"

#include <cstdio>
#include <cstdlib>

namespace viewer::playback {
namespace {

// Indexed by PlaybackAction value, so the order must follow the enum, not the on-screen
// kButtonOrder.
constexpr std::array<const char*, 6> kPictureNames { "RF", "STOP", "PLAY", "PAUSE", "FF", "FSTEP" };
constexpr int64_t kFirstShownTime = 946684801; // 2000-01-01 00:00:01 UTC

} // namespace

std::string ButtonPicture(int16_t action, bool running)
{
    if (action < 0 || action > 5)
        return {};
    // For example, kPause while running gives "39x35_PAUSE_Running.jpg".
    return std::string("39x35_") + kPictureNames[static_cast<size_t>(action)] + (running ? "_Running" : "")
        + ".jpg";
}

std::string SpeedLabelText(const SpeedLabel& label, std::string_view text)
{
    std::string out(text);
    // A speed of 0 still appends "x0"; only a negative speed leaves the text bare.
    if (label.speed >= 0)
        out += "x" + std::to_string(label.speed);
    return out;
}

bool ClickAllowed(int16_t action, bool searchReady, int32_t playGroupId)
{
    // STOP is the only action accepted before a search is ready; every action also needs a play
    // group id of 0 or more.
    if (action != kStop && !searchReady)
        return false;
    return playGroupId >= 0 && action >= 0 && action <= 5;
}

TransportPlan PlanCommand(const TransportState& t, int16_t playState, int16_t action, bool kdt,
    int64_t setTime, int64_t playTime, int16_t serverIndex)
{
    TransportPlan p;
    p.kdt = kdt;
    p.speedIndex = t.iSpeedIndex;
    switch (action) {
    case kRF:
        // Speed changes are ignored while stopped or paused: the plan returns with run false.
        if (playState == kStop || playState == kPause)
            return p;
        // Steps one index toward faster reverse, e.g. 3 (-4) to 2 (-8); index 0 (-32) or any
        // forward index restarts at 4 (-2).
        p.speedIndex = t.iSpeedIndex >= 1 && t.iSpeedIndex <= 5 ? static_cast<int16_t>(t.iSpeedIndex - 1) : 4;
        break;
    case kFF:
        if (playState == kStop || playState == kPause)
            return p;
        // Mirrors RF: 7-11 step up, e.g. 8 (2) to 9 (4); 12 (32) or any other index restarts at 8
        // (2).
        p.speedIndex
            = t.iSpeedIndex >= 7 && t.iSpeedIndex <= 11 ? static_cast<int16_t>(t.iSpeedIndex + 1) : 8;
        break;
    case kStop:
        // STOP and PLAY need a server index of 0 or more.
        if (serverIndex < 0)
            return p;
        p.speedIndex = kStoppedSpeedIndex;
        break;
    case kPlay:
        if (serverIndex < 0)
            return p;
        p.speedIndex = kNormalSpeedIndex;
        // PLAY after STOP or a pick starts at the set time, otherwise resumes at the shown one.
        p.time = playState == kStop || playState == kPlayPending ? setTime : t.lFollowTime;
        break;
    case kPause:
        if (playState == kStop)
            return p;
        p.speedIndex = kNormalSpeedIndex;
        break;
    case kStep:
        break;
    default:
        return p;
    }
    // Only commands past their checks reach here; STEP keeps the current speed index.
    p.run = true;
    p.speed = kPlaybackSpeedTable[static_cast<size_t>(p.speedIndex)];
    // A "KDT" recorder gets its own action code and, except for PLAY, the current play time; an
    // XML recorder gets the action itself, with speed forced to 0 for STOP and to 1 for PLAY and
    // PAUSE, so only RF, FF and STEP send the table speed.
    if (kdt) {
        p.code = KdtAction(action);
        if (action != kPlay)
            p.time = playTime;
    } else {
        p.code = action;
        if (action == kStop)
            p.speed = 0;
        else if (action == kPlay || action == kPause)
            p.speed = 1;
    }
    return p;
}

int32_t ShownSpeed(const TransportPlan& plan, int32_t kdtSpeed)
{
    // A "KDT" answer is returned as it is, even -1 or 0; FinishCommand tests for -1 before showing
    // it.
    return plan.kdt ? kdtSpeed : kPlaybackSpeedTable[static_cast<size_t>(plan.speedIndex)];
}

void FinishCommand(
    TransportState& t, int16_t& playState, const TransportPlan& plan, int16_t action, int32_t kdtSpeed)
{
    // A plan that did not run changes neither the fields nor the play state.
    if (!plan.run)
        return;
    t.iSpeedIndex = plan.speedIndex;
    const int32_t shown = ShownSpeed(plan, kdtSpeed);
    t.running = action;
    switch (action) {
    case kRF:
        t.iPlayDirection = -1;
        // The label shows the magnitude, since the RF text carries the direction: -8 shows as 8.
        if (shown != -1)
            t.label = { kActionText[kRF], std::abs(shown) };
        t.statusTimer = true;
        break;
    case kFF:
        t.iPlayDirection = 1;
        if (shown != -1)
            t.label = { kActionText[kFF], std::abs(shown) };
        t.statusTimer = true;
        break;
    case kStop:
        // STOP resets everything the tick updates: follow time, playing flag, timer and direction.
        t.lFollowTime = 0;
        t.label = { kActionText[kStop], -1 };
        t.bPlaying = false;
        t.statusTimer = false;
        t.labelEmpty = true;
        t.iPlayDirection = 0;
        t.aviFrameEnabled = false;
        break;
    case kPlay:
        t.iPlayDirection = 1;
        if (shown != -1)
            t.label = { kActionText[kPlay], -1 };
        t.statusTimer = true;
        t.bPlaying = true;
        break;
    case kPause:
        if (shown != -1)
            t.label = { kActionText[kPause], -1 };
        t.bPlaying = false;
        t.statusTimer = false;
        t.aviFrameEnabled = false;
        t.iPlayDirection = 0;
        break;
    case kStep:
        t.iPlayDirection = 1;
        t.label = { kActionText[kStep], -1 };
        t.statusTimer = true;
        break;
    default:
        return;
    }
    // Reached only for the six actions, since the default case returns first.
    playState = action;
}

XmlPlaybackFields XmlPlaybackCode(int16_t code, int16_t speed, int64_t time)
{
    static constexpr std::array<int16_t, 6> kAction { 2, 0, 2, 1, 2, 2 };
    static constexpr std::array<int16_t, 6> kDirection { -1, 1, 1, 1, 1, 1 };
    if (code < 0 || code > 5)
        return {};
    // Speed is sent as its magnitude and the time is narrowed to 32 bits.
    XmlPlaybackFields f { kAction[static_cast<size_t>(code)], kDirection[static_cast<size_t>(code)],
        static_cast<int16_t>(std::abs(speed)), static_cast<int32_t>(time) };
    if (code == kStep) {
        f.speed = 0;
        f.time = 0;
    }
    return f;
}

int16_t KdtAction(int16_t action)
{
    static constexpr std::array<int16_t, 6> kKdt { 3, 0, 1, 0, 2, 4 };
    // Out-of-range actions map to 0, the same value as STOP and PAUSE.
    return action >= 0 && action <= 5 ? kKdt[static_cast<size_t>(action)] : 0;
}

std::string KdtTimeText(int64_t t)
{
    const auto f = common::time::SplitDateTime(common::time::DateFromStored(t));
    char out[32];
    // The formatted text is 19 characters, inside the 32-byte buffer.
    std::snprintf(
        out, sizeof out, "%04d:%02d:%02d:%02d:%02d:%02d", f.year, f.month, f.day, f.hour, f.minute, f.second);
    return out;
}

int64_t CurrentPlayTime(const std::array<int16_t, 4>& slots, const std::array<int64_t, 4>& answers)
{
    for (size_t i = 0; i < 4; ++i) {
        // Slots are scanned in order, skipping unused slots (-1) and answers of 1000 or less, so
        // the first usable slot wins even if later slots differ.
        if (slots[i] >= 0 && answers[i] > 1000)
            return answers[i];
    }
    return 0;
}

bool StatusTick(TransportState& ts, int64_t& playTime, int64_t t)
{
    // Values up to 1000 count as no play time and change nothing.
    if (!ts.bPlaying || t <= 1000)
        return false;
    playTime = t;
    // Forward play always takes t; reverse play only moves the follow time back, so a later t
    // leaves it; with direction 0 it stays.
    if (ts.iPlayDirection == 1 || (ts.iPlayDirection == -1 && t < ts.lFollowTime))
        ts.lFollowTime = t;
    ts.labelEmpty = false;
    return true;
}

std::string PlayTimeLabel(int64_t followTime)
{
    // Times before kFirstShownTime, and any the local conversion rejects, show "--".
    if (followTime < kFirstShownTime)
        return "--";
    const auto f = LocalFields(followTime);
    if (!f)
        return "--";
    char out[32];
    std::snprintf(out, sizeof out, "%04d/%02d/%02d %02d:%02d:%02d", f->year, f->month, f->day, f->hour,
        f->minute, f->second);
    return out;
}

} // namespace viewer::playback
