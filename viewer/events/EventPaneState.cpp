/*
 * Holds the event pane's playback as a small state machine: EventChosen and GroupReady set it
 * going, Tick advances one connection step per call and names the action the caller performs,
 * OnStatus reacts to channel status reports, and OnPlayTick ends a clip from the current list
 * after a time limit and returns to live. The list mode records which grid a clicked row came
 * from, and the icon step cycles pictures 1 to 4.
 */
#include "viewer/events/EventPaneState.h"

namespace viewer::events::EventPane {

void RowClicked(PaneState& s, int grid)
{
    if (grid == 0) {
        // A row of grid 0 drops the clip start, so the clip timer restarts from the next play
        // command or playing tick.
        s.clipStartMs.reset();
        s.listMode = PlayingCurrent;
    } else {
        s.listMode = LogView;
    }
}

void EventChosen(PaneState& s, int server, int channel, int16_t eventType, int64_t eventTime)
{
    s.iconStep = 1;
    s.server = server;
    s.channel = channel;
    s.eventType = eventType;
    // Playback starts kLeadSeconds before the event's time.
    s.playStart = eventTime - kLeadSeconds;
    s.playState = Idle;
}

void GroupReady(PaneState& s)
{
    s.playState = PlaySetUp;
}

Step Tick(PaneState& s)
{
    switch (s.playState) {
    // Each call returns one action and moves on: set-up disconnects and then connects playback,
    // and StartLive connects live; the wait states return nothing until OnStatus moves them.
    case PlaySetUp:
        s.playState = ConnectPlayback;
        return Step::DisconnectClean;
    case ConnectPlayback:
        s.playState = WaitPlayback;
        return Step::ConnectPlayback;
    case StartLive:
        s.playState = WaitLive;
        return Step::ConnectLive;
    default:
        return Step::None;
    }
}

StatusAction OnStatus(PaneState& s, int channelIndex, int status, int playIndex)
{
    // Playback counts as up only when the reporting channel is the one played; status 3 while
    // waiting reconnects for any channel.
    if (s.playState == WaitPlayback && status == 1 && channelIndex == playIndex) {
        s.playState = Playing;
        return StatusAction::SendPlay;
    }
    if (s.playState == WaitPlayback && status == 3) {
        s.playState = ConnectPlayback;
        return StatusAction::Reconnect;
    }
    if (s.playState == WaitLive && status == 1) {
        s.playState = Idle;
        return StatusAction::LiveUp;
    }
    return StatusAction::None;
}

void PlayCommandSent(PaneState& s, int64_t nowMs)
{
    s.clipStartMs = nowMs;
}

PlayTick OnPlayTick(PaneState& s, int64_t nowMs, int64_t playTime)
{
    PlayTick out;
    if (s.playState != Playing)
        return out;
    // Without a recorded play command, the first playing tick starts the clip's time.
    if (!s.clipStartMs)
        s.clipStartMs = nowMs;
    out.showTime = playTime > 0;
    // Only clips started from the current list time out; the limit depends on whether a play time
    // is known.
    if (s.listMode == PlayingCurrent) {
        const int64_t limit = playTime > 0 ? kClipWithTimeMs : kClipWithoutTimeMs;
        if (nowMs - *s.clipStartMs > limit) {
            s.clipStartMs.reset();
            s.listMode = CurrentView;
            s.playState = StartLive;
            out.clipEnded = true;
        }
    }
    return out;
}

std::optional<int> IconTick(PaneState& s)
{
    if (!s.iconAnimate || s.iconStep <= 0)
        return std::nullopt;
    const int picture = s.iconStep;
    // Steps run 1, 2, 3, 4, 1; step 0, set by ViewSwitched, stops the animation until EventChosen
    // sets it back to 1.
    s.iconStep = s.iconStep >= 4 ? 1 : s.iconStep + 1;
    return picture;
}

bool LiveDue(const PaneState& s, int64_t nowMs)
{
    // Live may start the first time, or once more than kLiveSpacingMs has passed since the last
    // start.
    return !s.lastLiveMs || nowMs - *s.lastLiveMs > kLiveSpacingMs;
}

void LiveStarted(PaneState& s, int64_t nowMs)
{
    s.lastLiveMs = nowMs;
}

void LiveChosen(PaneState& s)
{
    s.playState = StartLive;
}

void ViewSwitched(PaneState& s)
{
    s.listMode = s.listMode == LogView ? CurrentView : LogView;
    s.iconStep = 0;
    s.playState = Idle;
}

} // namespace viewer::events::EventPane
