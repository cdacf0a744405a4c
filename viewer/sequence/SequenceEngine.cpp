/*
 * Turns the dwell box, the check-list rows and a SequenceState into what the grid should show
 * next. Started and Stopped set the dwell, box and running flag; Tick runs once per timer
 * interval, counting up to the dwell before choosing the next ticked row or a SEQ ALL page. After
 * each SEQ ALL page, AllPageShown records where the next page begins and how far the cycle has
 * got.
 */
#include "viewer/sequence/SequenceEngine.h"

#include <array>
#include <charconv>

namespace viewer::sequence {

// from_chars must consume the whole box, so an empty box, trailing text such as "12a" or a number
// too big for int gives 5; a parsed value is then clamped, e.g. "-3" gives 5 and "450" gives 300.
int DwellFromBox(std::string_view box)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(box.data(), box.data() + box.size(), v);
    if (box.empty() || ec != std::errc {} || end != box.data() + box.size())
        return kDwellMin_s;
    if (v >= kDwellMax_s)
        return kDwellMax_s;
    return v < kDwellMin_s ? kDwellMin_s : v;
}

// Only an exact match counts, so " 4" or "04" gives nullopt.
std::optional<int16_t> SplitOfText(std::string_view text)
{
    static constexpr std::array<std::string_view, 9> kTexts { "1", "4", "6", "9", "13", "16", "25", "36",
        "64" };
    static constexpr std::array<int16_t, 9> kSplits { 1, 4, 6, 9, 13, 16, 25, 36, 64 };
    for (size_t i = 0; i < kTexts.size(); ++i)
        if (text == kTexts[i])
            return kSplits[i];
    return std::nullopt;
}

std::optional<int> NextTickedRow(std::span<const SeqRow> rows, int current)
{
    const int n = static_cast<int>(rows.size());
    if (n == 0)
        return std::nullopt;
    // `current` is 1-based, so as a 0-based index it already points past the current row; 0,
    // negatives and the last row all start at row 1. With 3 rows and current 1, indexes 1, 2, 0
    // are checked, giving rows 2, 3, 1.
    const int from = (current < 0 || current >= n) ? 0 : current;
    // One pass over every row, starting after the current one.
    for (int k = 0; k < n; ++k) {
        const int i = (from + k) % n;
        if (rows[static_cast<size_t>(i)].ticked)
            return i + 1;
    }
    return std::nullopt;
}

namespace {

// `row` must lie in 1..rows.size(); a row whose split text is not one of the nine gives Nothing.
SeqShow RowShow(int row, std::span<const SeqRow> rows)
{
    SeqShow show;
    const auto& r = rows[static_cast<size_t>(row - 1)];
    if (const auto split = SplitOfText(r.split)) {
        show.kind = SeqShow::Kind::Row;
        show.split = *split;
        show.row = row;
        show.target = r.target;
    }
    return show;
}

} // namespace

SeqShow FirstRowShow(SequenceState& s, std::span<const SeqRow> rows)
{
    if (s.mode == SeqMode::All)
        return {};
    const auto first = NextTickedRow(rows, 0);
    s.row = first.value_or(0);
    return first ? RowShow(*first, rows) : SeqShow {};
}

void Started(SequenceState& s, std::string_view box)
{
    s.dwell = DwellFromBox(box);
    s.box = s.dwell;
    s.running = true;
}

void Stopped(SequenceState& s)
{
    s.running = false;
    s.tickCount = 0;
    s.box = s.dwell;
}

SeqShow Tick(SequenceState& s, int32_t pendingRemovals, std::span<const SeqRow> rows)
{
    if (!s.running)
        return {};
    // Pending stream removals hold the step even after the dwell has run out, with the box
    // stopping at 0. With dwell 5, ticks raise tickCount from 0 to 5 and lower the box from 5 to
    // 0, and the sixth tick steps.
    if (pendingRemovals != 0 || s.tickCount < s.dwell) {
        ++s.tickCount;
        if (s.box >= 1)
            --s.box;
        return {};
    }
    s.box = s.dwell;
    s.tickCount = 0;
    if (s.mode == SeqMode::All) {
        if (s.viewSplit == 0)
            return {};
        SeqShow show;
        show.kind = SeqShow::Kind::AllPage;
        show.split = s.viewSplit;
        return show;
    }
    // No ticked row (a default start with stale rows): the grid stays as it is.
    const auto next = NextTickedRow(rows, s.row);
    if (!next)
        return {};
    s.row = *next;
    return RowShow(*next, rows);
}

void AllPageShown(SequenceState& s, int32_t nextStart, int32_t used, int32_t permitted)
{
    s.allNext = nextStart;
    s.allShown += used;
    if (s.allShown >= permitted) {
        s.allShown = 0;
        s.allNext = 0;
    }
}

} // namespace viewer::sequence
