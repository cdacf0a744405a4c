#pragma once
// The rows of the SEQ page's two check lists and the view sizes SEQ ALL offers, as pure
// functions over the server table and the pattern list.
#include "common/db/Globals.h"
#include "viewer/sequence/Patterns.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::sequence {

// One row per recorder slot with an address.
struct RecorderSeqRow {
    int number = 0; // slot + 1
    std::string name;
    std::string split; // the split that holds its configured channels
    std::string channels; // ChannelCodeList: configured codes, then "-1" to the channel count
};
std::vector<RecorderSeqRow> RecorderSeqRows(const Module_DB_Access::KDTArray& kdt);

// One row per named pattern of `user`.
struct PatternSeqRow {
    int id = 0;
    int split = 0;
    std::string name;
    int listIndex = 0;
};
std::vector<PatternSeqRow> PatternSeqRows(const PatternVector& patterns, std::string_view user);

// Configured channels over all slots, and those the user may watch live.
int ConfiguredChannels(const Module_DB_Access::KDTArray& kdt);
int PermittedChannels(const Module_DB_Access::KDTArray& kdt, const std::function<bool(int32_t)>& mayWatch);

// The view sizes (1, 4, 6, 9, 13, 16 videos) offered for n channels: options 0..last are
// enabled and `last` is chosen; -1 offers none.
int LastViewSizeFor(int configuredChannels);
inline constexpr int kViewSizeSplits[6] = { 1, 4, 6, 9, 13, 16 };

// The rows a default start ticks: the 0-based rows whose key equals an item of the
// ","-list (first match per item), and whether the list counts as stored (two or more).
struct StoredTicks {
    std::vector<int> rows;
    bool stored = false;
};
StoredTicks TicksFromList(std::string_view list, const std::vector<std::string>& rowKeys);

} // namespace viewer::sequence
