#pragma once
// The four playback panes without widgets: what a connection status shows and sets off, the
// pane titles, the sound icon, where the frames go in split 4 and 1, and which tool clicks
// may act. Tested without widgets.
#include "common/db/KDTInfo.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::playback {

inline constexpr int kTextEventTrigger = 112;
inline constexpr int kTextConnecting = 113;
inline constexpr int kTextVideoLoss = 114;
inline constexpr int kTextPlaybackWord = 430;
inline constexpr int kTextSnapshotFail = 155;

// The pane's lamp: black idle or lost, grey connecting, blue picture running.
enum class Lamp { Idle, Connecting, Running };

// What the text over the picture becomes.
enum class OsdChange { Keep, Clear, PaneNumber, Text };

struct PaneStatusEffect {
    OsdChange osd = OsdChange::Keep;
    int text = 0; // with OsdChange::Text
    bool lampChanges = false;
    Lamp lamp = Lamp::Idle;
    bool videoOn = false; // panes showing the channel have had video
    bool pressPlay = false; // the group plays (state 2): PLAY again
    bool reconnect = false; // mark the pane for the next 900 ms tick
};

// A pane's OnConnectionStatus; paneChannel is the channel code the pane shows now.
PaneStatusEffect PaneStatus(int32_t status, int32_t eventChannel, int32_t paneChannel, int16_t playState);

// "NVR<number> CH<channel>-<name>" for a pane showing a channel.
std::string ChannelPaneTitle(const Module_DB_Access::KDTInfo& recorder, int16_t channel);
// "<Playback>#<n>" for a pane without a channel.
std::string FreePaneTitle(std::string_view playbackWord, int pane);
// "PlayBack-<n>" after a full view reset, until the next search writes the titles.
std::string ResetPaneTitle(int pane);

// Sound icon pictures: no sound, off, on.
inline constexpr int kAudioNone = 2;
inline constexpr int kAudioOff = 3;
inline constexpr int kAudioOn = 4;
// soundingChannel: the channel code whose sound the kernel plays (-1 none).
int AudioIcon(const Module_DB_Access::KDTInfo* recorder, int16_t channel, bool soundPane,
    int32_t soundingChannel, int32_t paneChannel);

// Snapshot icon: 8 without a channel shown, 9 with one.
inline int SnapshotIcon(int32_t paneChannel)
{
    return paneChannel < 0 ? 8 : 9;
}

// The three display switches and their off/on pictures.
enum class DisplayTool { Enhance, KeepRatio, DigitalZoom };
int DisplayToolIcon(DisplayTool tool, bool on);

// A frame's place in pixels; real numbers as the split rule gives them.
struct PaneRect {
    double left = 0, top = 0, width = 0, height = 0;
    bool visible = true;
};
// Split 4 (two rows of two, 1 pixel between columns and 2 between rows) or 1 (the pane alone
// over the area); any other mode gives nullopt.
std::optional<std::array<PaneRect, 4>> VideoLocation(
    int mode, int pane, double left, double top, double width, double height);

// The gate of every pane tool: a finished query, playback running, a pane with a connection.
inline bool ToolAllowed(bool searchReady, bool playing, int32_t paneChannel)
{
    return searchReady && playing && paneChannel >= 0;
}

enum class AudioClick { Nothing, Unauthorised, Off, On };
// The sound icon of `pane`: the right is asked before the play state, so a user without it
// hears "Unauthorised" even while nothing plays.
AudioClick DecideAudioClick(bool searchReady, bool mayAudio, bool playing,
    const Module_DB_Access::KDTInfo* recorder, int16_t channel, int32_t paneChannel, int pane, int audioPane);

} // namespace viewer::playback
