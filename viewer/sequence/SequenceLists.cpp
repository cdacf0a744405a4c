/*
 * Builds the SEQ page's recorder and pattern rows from the server table and the pattern list,
 * counts configured or permitted channels for the SEQ ALL view sizes, and turns a stored comma
 * list back into row indexes. Server slots past the 16th and channels past 64 per slot are not
 * read, and a channel's code is slot × 64 + channel.
 */
#include "viewer/sequence/SequenceLists.h"

#include <algorithm>

namespace viewer::sequence {

namespace {

// A channel is configured when it is below the slot's channel count and 64 and has a sub-channel
// address.
bool Configured(const Module_DB_Access::KDTInfo& k, int c)
{
    return c < k.iKDT_Maxchannel && c < 64 && !k.sSub_CH_IP[static_cast<size_t>(c)].empty();
}

// The smallest split holding n channels: 0 or 1 gives "1", 10 gives "13", anything above 36 gives
// "64".
std::string SplitHolding(int n)
{
    for (int s : { 1, 4, 6, 9, 13, 16, 25, 36 })
        if (n <= s)
            return std::to_string(s);
    return "64";
}

} // namespace

std::vector<RecorderSeqRow> RecorderSeqRows(const Module_DB_Access::KDTArray& kdt)
{
    std::vector<RecorderSeqRow> rows;
    for (size_t k = 0; k < kdt.size() && k < 16; ++k) {
        const auto& server = kdt[k];
        if (server.sKDT_IP.empty())
            continue;
        RecorderSeqRow row;
        // Row numbers follow the slot, so slots without an address leave gaps.
        row.number = static_cast<int>(k) + 1;
        row.name = server.sKDT_Name;
        int n = 0;
        const int max = std::clamp<int>(server.iKDT_Maxchannel, 0, 64);
        for (int c = 0; c < max; ++c) {
            if (!Configured(server, c))
                continue;
            if (!row.channels.empty())
                row.channels += ',';
            row.channels += std::to_string(static_cast<int>(k) * 64 + c);
            ++n;
        }
        // Padding with -1 keeps one item per channel of the slot: slot 1 with 4 channels, of which
        // 0 and 2 are configured, gives "64,66,-1,-1" with split "4".
        for (int i = n; i < max; ++i)
            row.channels += row.channels.empty() ? "-1" : ",-1";
        row.split = SplitHolding(n);
        rows.push_back(std::move(row));
    }
    return rows;
}

std::vector<PatternSeqRow> PatternSeqRows(const PatternVector& patterns, std::string_view user)
{
    std::vector<PatternSeqRow> rows;
    for (size_t i = 0; i < patterns.size(); ++i) {
        const auto& p = patterns[i];
        // The owner must equal `user` exactly; listIndex keeps the position in the whole pattern
        // list, skipped entries included.
        if (p.sName.empty() || p.sOwner != user)
            continue;
        rows.push_back({ p.iID, p.iSplit, p.sName, static_cast<int>(i) });
    }
    return rows;
}

int ConfiguredChannels(const Module_DB_Access::KDTArray& kdt)
{
    return PermittedChannels(kdt, [](int32_t) { return true; });
}

int PermittedChannels(const Module_DB_Access::KDTArray& kdt, const std::function<bool(int32_t)>& mayWatch)
{
    int n = 0;
    for (size_t s = 0; s < kdt.size() && s < 16; ++s)
        for (int c = 0; c < 64; ++c)
            if (Configured(kdt[s], c) && mayWatch(static_cast<int32_t>(s) * 64 + c))
                ++n;
    return n;
}

int LastViewSizeFor(int n)
{
    // The chosen size is the largest strictly below n: 5 channels give index 1 (4 videos), 20 give
    // index 5 (16), and 2 give index 0.
    if (n <= 1)
        return -1;
    int last = -1;
    for (int i = 0; i < 6; ++i)
        if (n > kViewSizeSplits[i])
            last = i;
    return last;
}

StoredTicks TicksFromList(std::string_view list, const std::vector<std::string>& rowKeys)
{
    StoredTicks t;
    if (list.empty())
        return t;
    int items = 0;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        const std::string_view item
            = list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        ++items;
        const auto it = std::find(rowKeys.begin(), rowKeys.end(), item);
        if (it != rowKeys.end()) {
            const int row = static_cast<int>(it - rowKeys.begin());
            if (std::find(t.rows.begin(), t.rows.end(), row) == t.rows.end())
                t.rows.push_back(row);
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    // Every item counts toward stored, matched or not and empty ones included, so "3,,9" is stored
    // while a single "5" is not, even when it matches.
    t.stored = items >= 2;
    return t;
}

} // namespace viewer::sequence
