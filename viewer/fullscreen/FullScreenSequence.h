#pragma once
// A full-screen window's sequences as pure functions: whether a setting can run, the
// split of a step, and the next page by channel, by recorder or by pattern.
#include "common/db/Globals.h"
#include "common/views/ViewRecords.h"

#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace viewer::fullscreen {

// (recorder number, channel number), both counted from 1; (-1, -1) is the empty page.
using SeqEntry = std::pair<int16_t, int16_t>;
using SeqPage = std::vector<SeqEntry>;
inline constexpr SeqEntry kEmptyEntry { -1, -1 };

enum SeqMode : int16_t { SeqNone = 0, SeqByChannel = 1, SeqByRecorder = 2, SeqByPattern = 3 };

// The eight splits a sequence may use; DisplayMode is a position in it.
inline constexpr int kSeqSplits[8] = { 1, 4, 6, 9, 13, 16, 36, 64 };

// Two or more items in the mode's list, or "all".
bool CheckSEQContent(const Module_DB_Access::FullscreenSEQInfo& settings, int16_t mode);

// The split of a by-channel page: DisplayMode 0-7, any other value one pane.
int SplitOfDisplayMode(int16_t displayMode);
// The smallest sequence split that holds `count` panes; 64 above.
int SplitForCount(size_t count);

// The channel code a page entry stands for, -1 for an entry that names none.
int32_t EntryCode(SeqEntry e);

// The channels counted by "all": configured ones, by recorder then channel.
int16_t CountTotalCH(const Module_DB_Access::KDTArray& kdt);

// By channel: the page after `page` (its last entry is where the previous page ended).
SeqPage NextChannelPage(const Module_DB_Access::KDTArray& kdt,
    const Module_DB_Access::FullscreenSEQInfo& settings, const SeqPage& page, int16_t validChannelCount);

// By recorder: one configured recorder with a configured channel per page, all its
// channel numbers up to its highest configured one. `position` is the place in the list
// (or the recorder number with "all") of the page shown, -1 before the first.
SeqPage NextRecorderPage(const Module_DB_Access::KDTArray& kdt,
    const Module_DB_Access::FullscreenSEQInfo& settings, int& position);

// By pattern: `position` is the place in the user's patterns of the page shown (-1 before
// the first) and moves to the next pattern; items that name no pattern are passed over.
// The page holds the pattern's channels in order without its empty panes; the split of
// the step is that pattern's.
SeqPage NextPatternPage(std::span<const Module_DB_Access::PatternInfo> patterns,
    const Module_DB_Access::FullscreenSEQInfo& settings, int& position);

} // namespace viewer::fullscreen
