#pragma once
// The query engine's requests and reply readers, as pure functions: recorded segments
// (XML 28675, brand-1 command 12), the first-record check (28680, searchpb.cgi), the events
// of an hour (16389, searcheventpb.cgi), and the level ranges by the zone's own rules.
// Replies come from the network: every reader goes through the safe XML reader, reads
// numbers strictly and bounds every field.
#include "common/time/DateTime.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::playback {

using Slots = std::array<int16_t, 4>; // channel index per slot, -1 free
using SlotTexts = std::array<std::string, 4>;

inline constexpr int kMonth = 1;
inline constexpr int kDay = 2;
inline constexpr int kHour = 3;
inline constexpr int kEvents = 4;
inline constexpr int kPictures = 5;

// "brand-1" recorders speak plain CGI; every other type takes XML commands.
inline bool IsPlainCgi(std::string_view deviceType)
{
    return deviceType == "KDT";
}

// The 20486 bodies that put the used slots into a play group: one listing them all for a
// "KDT856", one per slot for an "OrlaqPro", none for any other type.
std::vector<std::string> AddToGroupBodies(std::string_view deviceType, int32_t groupId, const Slots& chans);

// The local date and time of a UTC instant by the rules of its date; nullopt on failure.
std::optional<common::time::DateTimeFields> LocalFields(int64_t t);
// Local midnight and hour start of the instant t by the rules of its own date (a summer-time
// day is 23 or 25 hours long); 0 when the zone cannot say.
int64_t LocalDayStart(int64_t t);
int64_t LocalHourStart(int64_t t);
// The UTC instant of a local date-time by the rules of that date; 0 on failure.
int64_t LocalToUtc(int year, int month, int day, int hour = 0);
// The first instant of the local month of t, and of the month after.
int64_t LocalMonthStart(int year, int month);

// Unit count of a level range: days rounded half to even, 24, 360.
int SegmentCount(int level, int64_t begin, int64_t end);

std::string ChannelNumbers(const Slots& chans, char separator = ','); // "5,9"
std::string XmlChannelList(const Slots& chans); // <CHList><CH>5</CH>...</CHList>

std::string SegmentRequestXml(const std::string& channelPart, int64_t begin, int64_t end, int count);
std::string FirstRecordRequestXml(int serverIndex, int maxChannel, const std::vector<bool>& configured);
std::string EventListRequestXml(int64_t time, bool backward, const Slots& chans, int count);
std::string SearchFirstPath(int channelIndex);
std::string SearchEventsPath(const Slots& chans, int64_t time, int count, bool backward);

// The UserData keyword of a reply (before its first comma); empty when none.
std::string ReplyUserData(std::string_view xml);

struct SegmentReply {
    SlotTexts texts;
    std::optional<int64_t> begin; // BeginTime and EndTime when the reply had them
    std::optional<int64_t> end;
    bool ok = false; // false: no document, or a time that is no number
};
// An XML segment reply; a non-zero RET gives empty texts. Each text is kept only up to
// the level's unit count (maxUnits).
SegmentReply ParseSegmentXml(std::string_view xml, const Slots& chans, size_t maxUnits);
// A brand-1 command 12 reply ("OK", then one line per slot); nullopt without "OK".
std::optional<SlotTexts> ParseSegmentText(std::string_view text, size_t maxUnits);
// The second ":" field of an "error" reply.
std::string ErrorField(std::string_view text);

bool CheckRecordTimeRange(std::string_view xml);
bool SearchFirstShowsRecording(std::string_view text, int channelIndex);

struct EventEntry {
    int16_t channel = -1; // channel index, -1 empty
    int64_t time = 0;
    int32_t type = 0;
    int16_t index = -1;
    bool wantPicture = false;
    std::string folder;
    std::string name;
    int32_t requestId = 0;
};
int32_t EventWordCode(std::string_view word);
// Fill the list from a reply: only events with hourBegin <= t < hourBegin + 3600, at most
// the list's size; backward lists are put in rising time.
void ReadXmlEventList(std::string_view xml, int64_t hourBegin, bool backward, std::vector<EventEntry>& list);
void ReadTextEventList(
    std::string_view text, int64_t hourBegin, bool backward, std::vector<EventEntry>& list);
void SortByAscending(std::vector<EventEntry>& list);
std::string PictureName(int serverIndex, int channel, int64_t time);
// Paths compare after normalising separators and "." / ".." parts.
bool SamePath(std::string_view a, std::string_view b);

} // namespace viewer::playback
