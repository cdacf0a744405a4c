#pragma once
// The playback window's session record and the pure decisions over it: merging the
// channels' segment texts, which calendar days, day-bar hours and hour-bar units are
// recorded (every local midnight and hour start taken by its own date's rules), the event
// strip's layout and the operator texts of refused queries. Tested without widgets.
#include "viewer/playback/PlaybackRequests.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace viewer::playback {

struct SegmentBlock {
    int64_t lBeginTime = 0;
    int64_t lEndTime = 0;
    SlotTexts sSegData;
};

struct PlaybackEventRec {
    int16_t iCH = -1;
    int64_t lEventTime = 0;
    int32_t lEventType = 0;
    std::string sPicFile; // the picture, empty when none came
};

struct PlaybackState {
    int16_t iNVRIndex = -1;
    Slots iCH { -1, -1, -1, -1 };
    int32_t lServiceID = -1;
    int iPlaybackMode = 0;
    int64_t lSetTime = 0;
    int64_t lSetBeginTime = 0;
    int64_t lSetEndTime = 0;
    SegmentBlock MonthSeg;
    SegmentBlock DaySeg;
    SegmentBlock HourSeg;
    int16_t iPlayState = 1;
    int64_t lPlayTime = 0;
    int32_t lPlayGroupID = -1;
    std::vector<PlaybackEventRec> EventList;
    bool bSearchReady = false;
    bool bEventListDone = false;
};

// Position-wise OR of two texts of digits ("1" where either holds "1", else "0"); a empty
// gives b, b empty gives a; empty when a is shorter than b or a character is no digit.
std::string MergeSegmentData(const std::string& a, const std::string& b);
std::string MergedLevel(const SegmentBlock& level);

// The six-week calendar of a month: day numbers in reading order from Sunday, 0 = blank.
std::array<int, 42> CalendarDays(int year, int month);
// Whether local day `day` of the month holds recordings by the month level.
bool DayRecorded(const SegmentBlock& month, int year, int monthNumber, int day);
// The 24 local hours of a day (an hour that does not exist that day is never recorded).
std::array<bool, 24> RecordedHours(const SegmentBlock& dayLevel, int year, int month, int day);
// The hour bar: one flag per ten-second unit of a slot.
std::array<bool, 360> RecordedUnits(const SegmentBlock& hourLevel, size_t slot);
// The time under pixel x of the hour bar; nullopt past the last unit.
std::optional<int64_t> HourBarTime(int64_t hourBegin, int x);

// Slots stay packed in the order of choice.
bool AddChannel(Slots& chans, int16_t channel);
bool RemoveChannel(Slots& chans, int16_t channel);

// The month a search asks for: set time, begin and end (local month, in UTC).
struct SearchRange {
    int64_t setTime = 0;
    int64_t begin = 0;
    int64_t end = 0;
};
SearchRange MonthSearch(int year, int month, int64_t nowUtc, bool monthMove);

// The level the play time left: 0 still in the shown hour, else kMonth, kDay or kHour.
int LevelLeft(int64_t followTime, int64_t setTime);

// Event strip: the gap between pictures (twips), nullopt for a strip that cannot hold
// one (fewer than one picture or narrower than 201 px).
std::optional<int> StripGap(int widthPx, int pictures, int pictureTwips);
int64_t GetLeastEventTime(const std::vector<PlaybackEventRec>& list, int direction);

// The operator text of a refused query; 0 for none.
int RefusalText(int32_t result);
inline constexpr int kTextNoGroup = 194;
inline constexpr int kTextGroupFailed = 195;
inline constexpr int kTextNoRecordingDay = 224;
inline constexpr int kTextOffline = 357;
inline constexpr int kTextNoSnapshots = 843;
inline constexpr int kTextUnauthorised = 139;
inline constexpr int kTextTitle = 570;

} // namespace viewer::playback
