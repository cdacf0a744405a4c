#pragma once
// The viewer's process-wide session values: set by the start-up and the service form,
// read by every viewer window. User-interface thread only.
#include <array>
#include <cstdint>
#include <vector>

namespace viewer::service {

// The logged-in user's index in UserList; -1 for "Anonymous_Freeuser".
int16_t& LoginUserIndex();
// The logged-in user's group (0-6, index into GroupList); 0 for the anonymous user.
int16_t& LoginGroupIndex();
// True while the start-up may go on after the login.
bool& LoginAccepted();
// True once the viewer has begun to close; never reset.
bool& CloseState();

// One flag per window kind, true while that window is loaded.
enum WindowKind : int {
    kMainViewer = 0,
    kEventMonitor = 1,
    kEMap = 2,
    kPlayBack = 3,
    kConsole = 4,
    kKDVConsole = 5
};
std::array<bool, 6>& WindowOpenFlags();

std::vector<bool>& FullScreenOpenFlags();
std::vector<int16_t>& FullScreenSEQMode();
std::vector<bool>& VideoWallOpenFlags();
std::vector<int16_t>& VideoWallSEQPosition();
std::vector<bool>& VideoWallSEQHalted();

// Message-box styles of the current language.
int32_t& InfoBoxStyle();
int32_t& QuestionBoxStyle();
// Sets both for a language (right-aligned for 14).
void SetBoxStyles(int16_t language);

// Send-in-progress counters of the notification senders (mail, FTP, two unused).
std::array<int16_t, 4>& NotifySendCount();
std::array<int32_t, 16>& ManualRecordUserId();

// Per server slot: the recorder's offset from UTC in seconds and its daylight flag.
std::array<int32_t, 16>& KDTTimeZoneOffset();
std::array<int16_t, 16>& KDTSummerTime();
// Per server slot: the event polling of the slot is open.
std::array<bool, 16>& EventPollOpen();

// UTC offsets in hours by a recorder's time-zone number - 1.
inline constexpr std::array<double, 51> TimeZoneHourTable { -14, -13, -12, -11, -10, -9, -8, -7, -6, -5, -5,
    -4, -4, -4, -3.5, -3, -2, -1, 0, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3.5, 4, 4.5, 5, 5.5, 5.75, 6, 6.5, 7, 8, 9,
    9.5, 9.5, 10, 10, 11, 11.5, 12, 12, 12, 12, 13, 13.75 };

// The ids by which the kernel reports snapshots and connections, each derived from the one before.
inline constexpr int32_t LiveVideoIdMax = 1023; // live panes use their channel code
inline constexpr int32_t FileSnapshotIdMin = LiveVideoIdMax + 1;
inline constexpr int32_t FileSnapshotIdEnd = FileSnapshotIdMin + 1023; // exclusive
inline constexpr int32_t EventMonitorVideoId = FileSnapshotIdEnd + 64; // playback; + 1 live
inline constexpr int32_t PlaybackVideoIdBase = EventMonitorVideoId + 2; // + channel index
inline constexpr int32_t PopupVideoIdBase = PlaybackVideoIdBase + 64; // + pop-up slot

// Back to the program-start values (tests).
void ResetSessionGlobals();

} // namespace viewer::service
