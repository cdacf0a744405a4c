#pragma once
// Playback-group steering, manual recording, fisheye mode and channel status.
#include "common/db/Globals.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Module_XML {

// 20491: GroupID, Action (0 stop, 1 pause, 2 play), Direction, Speed, Time.
std::string Compose_PlaybackControl_XML(
    int32_t groupId, int16_t action, int16_t direction, int16_t speed, int32_t time);
// 24579 (start) or 24580: UserData the server index, CHList with one CH per non-empty item
// of the comma-separated list.
std::string Compose_ManualRecord_XML(int16_t serverIndex, std::string_view channelList, bool start);
// GroupID of a 20481 reply: 0 for no document or none, -1 for one that is no number.
int32_t Load_PlaybackGroupID_XML(std::string_view reply);
// The recorder's refusal code when it has no playback resource left.
inline constexpr int32_t kNoPlaybackResource = 2001;
// Operator texts for a search left without a group.
inline constexpr int32_t kTextNoPlaybackResource = 194;
inline constexpr int32_t kTextPlaybackRequestFailed = 195;

// The play-group id a reply to 20481 grants. Only an id above 0 is a group: the GroupID
// when the recorder accepted (RET 0), its refusal code negated when it refused (RET above
// 0, 2001 giving -2001), and 0 for a reply that is no readable RESPONSE or carries a
// negative code, so that a failure can never read as a group.
int32_t PlayGroupIdOfReply(std::string_view reply);
// The text number of the message for a request that left no group (id 0 or below).
int32_t PlayGroupRefusalText(int32_t groupId);

// Mode4FishEye of a 12302 reply; empty when none.
std::string Load_GetFishEyeMode(std::string_view reply);

// Applies a 24578 reply ("GetCHSt,<server>") to the channel statuses of the server table:
// 2 connected and recording, 1 connected, 0 otherwise; a channel whose last event is 10 s
// old or younger keeps its status. nowLocal: seconds to the PC's local clock.
void GetChannelStatus(std::string_view reply, Module_DB_Access::KDTArray& kdtList, int64_t nowLocal);
// The same on KDTList at the present time.
void GetChannelStatus(std::string_view reply);

} // namespace Module_XML
