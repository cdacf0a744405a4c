/*
 * Channel rights of one group on one recorder, kept as a state record. The record is filled from
 * the group's stored text, changed by clicks on marks and the All box, and written back as text.
 * Each channel packs four right bits: live 8, PTZ 4, playback 2 and audio 1. The channel grid is
 * 14 rows by 40 columns, with ten channels per pair of rows and four columns per channel; odd rows
 * hold the marks.
 */
#include "setup/users/ChannelPrivilege.h"

#include "common/db/CheckPrivilege.h"

#include <algorithm>

namespace setup::users {

namespace db = Module_DB_Access;

namespace {
constexpr uint8_t kAllRights = 15;
constexpr int kChannelsPerRow = 10;
} // namespace

// Example: Live (0) gives 8, PTZ (1) gives 4, Playback (2) gives 2 and Audio (3) gives 1.
int RightBit(ChannelRight right)
{
    return 8 >> static_cast<int>(right);
}

PrivilegeText ReadPrivilegeText(std::string_view text)
{
    PrivilegeText read;
    read.all = Module_PublicFunction::PrivilegeAllFlag(text);
    for (int c = 0; c < db::kMaxChannel; ++c)
        read.values[c] = static_cast<uint8_t>(Module_PublicFunction::PrivilegeValue(text, c) & kAllRights);
    return read;
}

ChannelPrivilegeState OpenChannelPrivilege(
    const db::GroupInfo& group, int16_t groupIndex, const db::KDTInfo& recorder, int16_t slot)
{
    ChannelPrivilegeState s;
    s.group = groupIndex;
    s.slot = slot;
    // The first group is locked: its rights are shown but every click is ignored.
    s.locked = groupIndex == 0;
    s.channels = std::clamp<int>(recorder.iKDT_Maxchannel, 0, db::kMaxChannel);
    const bool slotKnown = slot >= 0 && slot < db::kMaxKDT;
    // A slot outside the recorder table reads as empty text, which refuses every right.
    const PrivilegeText text = ReadPrivilegeText(slotKnown ? std::string_view(group.CHPrivilege[slot]) : "");
    for (int c = 0; c < s.channels; ++c) {
        s.addressed[c] = !recorder.sSub_CH_IP[c].empty();
        // Channels without an address show no marks and keep 0.
        s.marks[c] = s.addressed[c] ? text.values[c] : 0;
    }
    // The All box takes the stored flag as read, not a value recomputed from the marks.
    s.all = text.all;
    return s;
}

bool ShowsMarks(const ChannelPrivilegeState& s, int channel)
{
    return channel >= 0 && channel < s.channels && s.addressed[channel];
}

bool AllGranted(const ChannelPrivilegeState& s)
{
    // Only addressed channels count; a recorder with no such channel counts as all granted.
    for (int c = 0; c < s.channels; ++c)
        if (s.addressed[c] && s.marks[c] != kAllRights)
            return false;
    return true;
}

void ClickMark(ChannelPrivilegeState& s, int channel, ChannelRight right)
{
    if (s.locked)
        return;
    if (ShowsMarks(s, channel)) {
        auto& v = s.marks[channel];
        const bool live = (v & RightBit(ChannelRight::Live)) != 0;
        if (right == ChannelRight::Live) {
            // Example: with v = 15, clicking Audio gives 14; with v = 0, clicking PTZ changes
            // nothing and leaves OK as it was; clicking Live switches between 0 and 15.
            v = live ? 0 : kAllRights;
            s.okEnabled = true;
        } else if (live) {
            v = static_cast<uint8_t>(v ^ RightBit(right));
            s.okEnabled = true;
        }
    }
    s.all = AllGranted(s);
}

void ClickAll(ChannelPrivilegeState& s, bool ticked)
{
    if (s.locked)
        return;
    s.all = ticked;
    for (int c = 0; c < s.channels; ++c)
        if (s.addressed[c])
            s.marks[c] = ticked ? kAllRights : 0;
    s.okEnabled = true;
}

std::string PrivilegeTextOf(const ChannelPrivilegeState& s)
{
    std::string text = s.all ? "1:" : "0:";
    for (int c = 0; c < s.channels; ++c) {
        if (c > 0)
            text += ',';
        // Example: three channels with addresses on 0 and 2 only, marks 8 and 15, and All off give
        // "0:8,15,15".
        text += std::to_string(s.addressed[c] ? s.marks[c] : kAllRights);
    }
    return text;
}

int16_t LiveAllOf(const db::GroupInfo& group, const db::KDTArray& recorders)
{
    // Recorders with an empty IP are skipped; a single recorder in use without the all-flag makes
    // the result 0.
    for (int slot = 0; slot < db::kMaxKDT; ++slot)
        if (!recorders[slot].sKDT_IP.empty()
            && !Module_PublicFunction::PrivilegeAllFlag(group.CHPrivilege[slot]))
            return 0;
    return 1;
}

GridPlace PlaceOf(int channel)
{
    // Example: channel 13 has its number on row 2 and starts at column 12.
    return { 2 * (channel / kChannelsPerRow), 4 * (channel % kChannelsPerRow) };
}

std::optional<MarkAt> MarkOfCell(int row, int col)
{
    if (row < 0 || row >= kGridRows || col < 0 || col >= kGridCols || row % 2 == 0)
        return std::nullopt;
    // Example: cell (3, 13) gives channel 1*10 + 3 = 13 with right 13 % 4 = 1, PTZ.
    return MarkAt { (row / 2) * kChannelsPerRow + col / 4, static_cast<ChannelRight>(col % 4) };
}

void ClickGrid(ChannelPrivilegeState& s, int row, int col)
{
    if (s.locked)
        return;
    if (const auto mark = MarkOfCell(row, col))
        ClickMark(s, mark->channel, mark->right);
    else
        s.all = AllGranted(s);
}

} // namespace setup::users
