#pragma once
// The recorder page of the group rights dialog as a state record: one group's rights on the
// channels of one recorder, read from and written to its CHPrivilege text
// ("<all>:<v1>,<v2>,..." with live 8, PTZ 4, playback 2, audio 1 per channel).
#include "common/db/Globals.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace setup::users {

inline constexpr int kChannelPlaces = 70; // ten channels per row pair, seven pairs
inline constexpr int kGridRows = 14;
inline constexpr int kGridCols = 40;

// The four rights of a channel, in grid order (column within the channel).
enum class ChannelRight : uint8_t { Live = 0, PTZ = 1, Playback = 2, Audio = 3 };
int RightBit(ChannelRight right);

// A stored text read the way the viewer's privilege check reads it: an unreadable all-flag
// is not "1", a missing or unreadable value refuses every right.
struct PrivilegeText {
    bool all = false;
    std::array<uint8_t, Module_DB_Access::kMaxChannel> values {};
};
PrivilegeText ReadPrivilegeText(std::string_view text);

struct ChannelPrivilegeState {
    int16_t group = 0;
    int16_t slot = 0;
    int channels = 0; // the recorder's channel count, at most 64
    std::array<bool, Module_DB_Access::kMaxChannel> addressed {};
    std::array<uint8_t, Module_DB_Access::kMaxChannel> marks {}; // granted bits per channel
    bool all = false; // the "All" box
    bool okEnabled = false;
    bool locked = false; // the first group: shown, never changed
};

ChannelPrivilegeState OpenChannelPrivilege(const Module_DB_Access::GroupInfo& group, int16_t groupIndex,
    const Module_DB_Access::KDTInfo& recorder, int16_t slot);

// Whether a channel shows marks (within the count, with an address).
bool ShowsMarks(const ChannelPrivilegeState& s, int channel);

// A left click on a mark: PTZ, playback and audio switch only while live is granted; live
// grants or refuses all four. Then "All" follows the marks (not counted as an edit).
void ClickMark(ChannelPrivilegeState& s, int channel, ChannelRight right);
// The operator's click on "All": every marked channel all granted or all refused.
void ClickAll(ChannelPrivilegeState& s, bool ticked);
// Ticked when no shown mark is refused.
bool AllGranted(const ChannelPrivilegeState& s);

// The text OK stores: the all-flag, ":", one value per channel (15 without an address).
std::string PrivilegeTextOf(const ChannelPrivilegeState& s);

// Live_all of a group: 1 when every recorder in use has the all-flag "1" in its text.
int16_t LiveAllOf(const Module_DB_Access::GroupInfo& group, const Module_DB_Access::KDTArray& recorders);

// Where a channel's cells lie: its number row and first column.
struct GridPlace {
    int numberRow = 0;
    int firstCol = 0;
};
GridPlace PlaceOf(int channel);
// The mark under a grid cell, none for number rows.
struct MarkAt {
    int channel = 0;
    ChannelRight right = ChannelRight::Live;
};
std::optional<MarkAt> MarkOfCell(int row, int col);
// A left click on any grid cell: a mark as ClickMark, elsewhere only "All" follows the marks.
void ClickGrid(ChannelPrivilegeState& s, int row, int col);

} // namespace setup::users
