#pragma once
// The playback transport without widgets: the six commands (RF, STOP, PLAY, PAUSE, FF,
// STEP), the speed steps, what each sends to a recorder of either family, the click filter,
// the speed label and the 990 ms play-time tick. The player carries the plans out.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace viewer::playback {

enum PlaybackAction : int16_t { kRF = 0, kStop = 1, kPlay = 2, kPause = 3, kFF = 4, kStep = 5 };
// iPlayState besides the actions: a time was picked, and playing after the tick's PLAY.
inline constexpr int16_t kPlayPending = 6;
inline constexpr int16_t kPlayingFromPick = 7;

inline constexpr std::array<int16_t, 13> kPlaybackSpeedTable { -32, -16, -8, -4, -2, -1, 0, 1, 2, 4, 8, 16,
    32 };
inline constexpr int16_t kStoppedSpeedIndex = 6;
inline constexpr int16_t kNormalSpeedIndex = 7;

// Buttons left to right.
inline constexpr std::array<int16_t, 6> kButtonOrder { kRF, kStop, kPlay, kPause, kStep, kFF };
// Text numbers of the actions (the button texts and the speed label).
inline constexpr std::array<int, 6> kActionText { 213, 214, 215, 216, 217, 218 };
// Picture keys of a button, plain or running.
std::string ButtonPicture(int16_t action, bool running);

// What the speed label shows: a text, and "x" with the speed when speed >= 0.
struct SpeedLabel {
    int text = 214;
    int speed = -1;
};

// The speed label's text from its text: "FFx8", or the text alone without a speed.
std::string SpeedLabelText(const SpeedLabel& label, std::string_view text);

// The window's transport fields.
struct TransportState {
    int16_t iSpeedIndex = kStoppedSpeedIndex;
    int64_t lFollowTime = 0; // the shown play time
    int16_t iPlayDirection = 0;
    bool bPlaying = false;
    bool statusTimer = false; // Timer_VideoStatus
    int16_t running = kStop; // the button shown running
    SpeedLabel label;
    bool aviFrameEnabled = true;
    bool labelEmpty = true; // the play-time label
};

// A click: every button but STOP needs a finished query; none works without a group.
bool ClickAllowed(int16_t action, bool searchReady, int32_t playGroupId);

// What one command sends, decided before it is sent.
struct TransportPlan {
    bool run = false; // false: the command is ignored in this state
    bool kdt = false;
    int16_t code = 0; // XML: the action code; "KDT": its own action
    int16_t speed = 0; // XML only: the signed table speed
    int64_t time = 0; // XML: seconds since 1970; "KDT": the time for its text
    int16_t speedIndex = kStoppedSpeedIndex;
};
TransportPlan PlanCommand(const TransportState& t, int16_t playState, int16_t action, bool kdt,
    int64_t setTime, int64_t playTime, int16_t serverIndex);
// After sending: the new fields and play state. kdtSpeed is what a "KDT" recorder answered
// (-1 not a success, 0 a failed send); an XML recorder's shown speed is the table's.
void FinishCommand(
    TransportState& t, int16_t& playState, const TransportPlan& plan, int16_t action, int32_t kdtSpeed);
// The shown speed of a plan that ran.
int32_t ShownSpeed(const TransportPlan& plan, int32_t kdtSpeed);

// The fields of an XML 20491 for a code: Action, Direction, Speed (absolute), Time.
struct XmlPlaybackFields {
    int16_t action = 0;
    int16_t direction = 1;
    int16_t speed = 0;
    int32_t time = 0;
};
XmlPlaybackFields XmlPlaybackCode(int16_t code, int16_t speed, int64_t time);
// A "KDT" action of a transport action.
int16_t KdtAction(int16_t action);
// "yyyy:mm:dd:hh:mm:ss" of seconds since 1970, no zone conversion.
std::string KdtTimeText(int64_t t);

// The play time of the panes: the first used slot's answer above 1000, else 0.
int64_t CurrentPlayTime(const std::array<int16_t, 4>& slots, const std::array<int64_t, 4>& answers);

// One 990 ms tick with the play time t: false when the tick does nothing (not playing, or no
// usable time). Otherwise lPlayTime takes t and the follow time follows the direction.
bool StatusTick(TransportState& ts, int64_t& playTime, int64_t t);
// The play-time label: "--" up to 2000-01-01 00:00:00 UTC, else the local time.
std::string PlayTimeLabel(int64_t followTime);

} // namespace viewer::playback
