#pragma once
// The channels of a recorder being detected: read its channel list into fresh detection
// records (one device command per channel for the "KDT" family, one 24582 command for the
// XML families), then reset the destination and copy the first N channels into it within
// the system's channel total, completed with the channel parameter groups ("KDT") or the
// stream data (XML families).
#include "common/db/KDTProInfo.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace setup::nvr {

class RecorderLink;

// The most channels all configured recorders hold together.
inline constexpr int16_t kChannelTotalLimit = 255;

// What a channel read reports; an empty text with ok false never happens.
struct ChannelReadOutcome {
    bool ok = true;
    std::string failure; // the operator text of a failed read
};

// The results of a recorder's channel command (15) that one channel is read from.
inline constexpr int kChannelResultCount = 24;
// Stores the results r[0..23] of command 15 into channel ch: camera, account, stream and
// PTZ settings. Numbers that are not numbers leave their column.
void StoreChannelResults(Module_DB_Access::KDTInfo& kdt, int ch, const std::vector<std::string>& results);

// Empties channel ch of a detection record (number ch + 1, no camera).
void EmptyDetectChannel(Module_DB_Access::KDTInfo& detect, int ch);
// Resets all 64 channels of a destination before the copy.
void ResetDetectedChannels(Module_DB_Access::KDTInfo& kdt, Module_DB_Access::KDTProInfo& pro);
// The "KDT" family's per-format resolution lists, rebuilt from the format list.
void RebuildResolutionList(Module_DB_Access::KDTInfo& kdt);

// The first phase, into records the caller made fresh for this detection.
ChannelReadOutcome ReadChannelList(RecorderLink& link, int16_t channels, std::string_view family,
    Module_DB_Access::KDTInfo& detect, Module_DB_Access::KDTProInfo& detectPro);

// Both phases into dest. total is the channel count over all slots; with redetect the
// destination's own channels stop counting before the copy. A failed read leaves dest and
// total as they were.
ChannelReadOutcome DetectResultProcess(RecorderLink& link, int16_t channels, int16_t& total, bool redetect,
    std::string_view family, Module_DB_Access::KDTInfo& dest, Module_DB_Access::KDTProInfo& destPro);

} // namespace setup::nvr
