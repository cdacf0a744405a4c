#pragma once
// The event monitor's video pane as a state record: playing one event from 3 s before it,
// or the newest event's channel live. Three drivers move it (the 100 ms tick, the display
// control's connection status and the play-time tick); these functions say what each
// should do next. Durations are measured on the monotonic clock.
#include <cstdint>
#include <optional>

namespace viewer::events::EventPane {

enum PlayState : int {
    Idle = 0,
    ConnectPlayback = 1,
    Playing = 2,
    WaitPlayback = 4,
    PlaySetUp = 6,
    StartLive = 7,
    WaitLive = 8,
};

// Lists: 0 current events, 1 an event of that list plays, 2 the event-log view.
enum ListMode : int { CurrentView = 0, PlayingCurrent = 1, LogView = 2 };

inline constexpr int64_t kLeadSeconds = 3;
inline constexpr int64_t kClipWithTimeMs = 13'000;
inline constexpr int64_t kClipWithoutTimeMs = 20'000;
inline constexpr int64_t kLiveSpacingMs = 10'000;

struct PaneState {
    int playState = Idle;
    int listMode = CurrentView;
    int server = 0; // slot index of the event played
    int channel = 0; // channel index
    int16_t eventType = 0;
    int64_t playStart = 0; // UTC seconds: the event's time less 3
    std::optional<int64_t> clipStartMs;
    std::optional<int64_t> lastLiveMs;
    bool iconAnimate = false;
    int iconStep = 0;
};

// A row of grid `grid` (0 current, 1 results) was clicked.
void RowClicked(PaneState& s, int grid);
// Playback_Single's start: the event chosen, state 0 until the play group is set up.
void EventChosen(PaneState& s, int server, int channel, int16_t eventType, int64_t eventTime);
// The play group is set up: the next tick connects.
void GroupReady(PaneState& s);

enum class Step { None, DisconnectClean, ConnectPlayback, ConnectLive };
// The pane step of the 100 ms tick.
Step Tick(PaneState& s);

enum class StatusAction { None, SendPlay, Reconnect, LiveUp };
// Video_OnConnectionStatus; `playIndex` is the playback connection's channel index.
StatusAction OnStatus(PaneState& s, int channelIndex, int status, int playIndex);
// The plain-CGI play command went out: the clip's time runs from now.
void PlayCommandSent(PaneState& s, int64_t nowMs);

struct PlayTick {
    bool showTime = false; // the play time goes into the panel
    bool clipEnded = false; // back to the newest event's channel live
};
// The 990 ms tick, with the kernel's play time (0 when none).
PlayTick OnPlayTick(PaneState& s, int64_t nowMs, int64_t playTime);

// The 1 s tick's icon step: the picture (1-4) to show, or nothing.
std::optional<int> IconTick(PaneState& s);

// The live rule's spacing: more than 10 s since the last live view it started.
bool LiveDue(const PaneState& s, int64_t nowMs);
void LiveStarted(PaneState& s, int64_t nowMs);
// ConnectLive decided to connect afresh.
void LiveChosen(PaneState& s);
// The view switch.
void ViewSwitched(PaneState& s);

} // namespace viewer::events::EventPane
