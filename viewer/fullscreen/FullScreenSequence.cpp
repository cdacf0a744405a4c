/*
 * Decides which channels a full-screen sequence shows next, from the recorder table and the
 * window's sequence settings. By channel walks either every configured channel or the comma list
 * of recorder\channel items, filling one page of the DisplayMode split and resuming after the last
 * entry of the previous page. By recorder and by pattern step a position kept by the caller
 * through a candidate list and build one page from the next usable item. Each page function
 * returns a single kEmptyEntry when nothing fits, so a page is never empty.
 */
#include "viewer/fullscreen/FullScreenSequence.h"

#include "common/viewformats/ChannelCodeList.h"
#include "common/viewformats/NumberList.h"
#include "viewer/live/PaneAssignment.h"

#include <string_view>

namespace viewer::fullscreen {

using Module_DB_Access::FullscreenSEQInfo;
using Module_DB_Access::KDTArray;

namespace {

constexpr int kRecorders = 16;
constexpr int kChannels = 64;

// A channel counts when it lies below its recorder's channel count and has a camera
// address; numbers from 1.
bool configured(const KDTArray& kdt, int r, int c)
{
    // Recorder 2, channel 3 is checked as code (2-1)*64 + (3-1) = 66, and only when 3 is within
    // that recorder's iKDT_Maxchannel.
    return r >= 1 && r <= kRecorders && c >= 1 && c <= kdt[static_cast<size_t>(r - 1)].iKDT_Maxchannel
        && c <= kChannels && viewer::live::ChannelConfigured(kdt, (r - 1) * kChannels + (c - 1));
}

bool recorderConfigured(const KDTArray& kdt, int r)
{
    // A recorder counts when its address text is not empty.
    return r >= 1 && r <= kRecorders && !kdt[static_cast<size_t>(r - 1)].sKDT_IP.empty();
}

// The highest configured channel number of recorder r above c, -1 when none.
int highestChannelAbove(const KDTArray& kdt, int r, int c)
{
    // Scanning down from 64 makes the first hit the highest; c = 0 asks for the highest configured
    // channel of the recorder.
    for (int ch = kChannels; ch > c; --ch)
        if (configured(kdt, r, ch))
            return ch;
    return -1;
}

// The number of the last configured recorder, -1 when none.
int lastRecorder(const KDTArray& kdt)
{
    for (int r = kRecorders; r >= 1; --r)
        if (recorderConfigured(kdt, r))
            return r;
    return -1;
}

bool hasComma(std::string_view list)
{
    return list.find(',') != std::string_view::npos;
}

std::vector<SeqEntry> channelItems(std::string_view list)
{
    std::vector<SeqEntry> items;
    size_t from = 0;
    // Using <= yields an item after a trailing comma and one item for an empty list: "1\2,,3\4"
    // gives (1,2), (0,0), (3,4).
    while (from <= list.size()) {
        const size_t comma = std::min(list.find(',', from), list.size());
        const std::string_view item = list.substr(from, comma - from);
        const size_t slash = item.find('\\');
        SeqEntry e { 0, 0 }; // an unreadable item names no channel
        if (slash != std::string_view::npos) {
            const auto r = common::viewformats::ParseWholeNumber(item.substr(0, slash));
            const auto c = common::viewformats::ParseWholeNumber(item.substr(slash + 1));
            // Zero passes this range check, so (0,5) is kept; EntryCode later gives it -1.
            if (r && c && *r >= 0 && *r <= kRecorders && *c >= 0 && *c <= kChannels)
                e = { static_cast<int16_t>(*r), static_cast<int16_t>(*c) };
        }
        items.push_back(e);
        from = comma + 1;
    }
    return items;
}

std::vector<int> numberItems(std::string_view list)
{
    std::vector<int> items;
    for (const auto& n : common::viewformats::ParseNumberList(list))
        items.push_back(n.value.value_or(-1));
    return items;
}

// The place, from 1, of a channel among the counted channels; 0 when it is not one.
int countedPosition(const KDTArray& kdt, SeqEntry e)
{
    // Walks in the same order as CountTotalCH, so the last counted channel's position equals that
    // count.
    int n = 0;
    for (int r = 1; r <= kRecorders; ++r)
        for (int c = 1; c <= kChannels; ++c)
            if (configured(kdt, r, c)) {
                ++n;
                if (r == e.first && c == e.second)
                    return n;
            }
    return 0;
}

} // namespace

bool CheckSEQContent(const FullscreenSEQInfo& settings, int16_t mode)
{
    switch (mode) {
    case SeqByChannel:
        // A comma means at least two items; "all" passes whatever the list holds.
        return settings.DisplayAll || hasComma(settings.ChannelList);
    case SeqByRecorder:
        return settings.DisplayAll || hasComma(settings.NVRList);
    case SeqByPattern:
        return settings.DisplayAll || hasComma(settings.PatternList);
    default:
        return false;
    }
}

int SplitOfDisplayMode(int16_t displayMode)
{
    // DisplayMode 3 gives 9; DisplayMode 8 gives 1.
    return displayMode >= 0 && displayMode < 8 ? kSeqSplits[displayMode] : 1;
}

int SplitForCount(size_t count)
{
    // A count of 10 gives 13, a count of 0 gives 1, and a count of 65 falls through to 64.
    for (int s : kSeqSplits)
        if (count <= static_cast<size_t>(s))
            return s;
    return 64;
}

int32_t EntryCode(SeqEntry e)
{
    // (2,3) gives 66, and (0,5) gives -1.
    if (e.first < 1 || e.first > kRecorders || e.second < 1 || e.second > kChannels)
        return -1;
    return (e.first - 1) * kChannels + (e.second - 1);
}

int16_t CountTotalCH(const KDTArray& kdt)
{
    int16_t n = 0;
    for (int r = 1; r <= kRecorders; ++r)
        for (int c = 1; c <= kChannels; ++c)
            if (configured(kdt, r, c))
                ++n;
    return n;
}

namespace {

// The position after (r, c) among all channel numbers, wrapping after the last
// configured channel of the last configured recorder.
SeqEntry nextValid(const KDTArray& kdt, SeqEntry cur)
{
    const int last = lastRecorder(kdt);
    const int r = cur.first, c = cur.second;
    // kEmptyEntry, (-1,-1), starts at (1,1); so does a position past the last configured recorder
    // or its last configured channel.
    if (r < 0 || r > last || (r == last && highestChannelAbove(kdt, r, c) == -1))
        return { 1, 1 };
    // Steps by number without checking the result, so the caller may receive an unconfigured
    // channel.
    if (highestChannelAbove(kdt, r, c) == -1)
        return { static_cast<int16_t>(r + 1), 1 };
    return { static_cast<int16_t>(r), static_cast<int16_t>(c + 1) };
}

// The list item after the first item equal to (r, c); the first item otherwise.
SeqEntry nextListed(const std::vector<SeqEntry>& items, SeqEntry cur)
{
    // The last item has no successor, so matching only it, or nothing at all, restarts at the
    // first item.
    for (size_t i = 0; i + 1 < items.size(); ++i)
        if (items[i] == cur)
            return items[i + 1];
    return items.empty() ? kEmptyEntry : items.front();
}

int listPosition(const std::vector<SeqEntry>& items, SeqEntry cur)
{
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i] == cur)
            return static_cast<int>(i) + 1;
    return 0;
}

} // namespace

SeqPage NextChannelPage(
    const KDTArray& kdt, const FullscreenSEQInfo& settings, const SeqPage& page, int16_t validChannelCount)
{
    const bool all = settings.DisplayAll;
    const auto items = all ? std::vector<SeqEntry> {} : channelItems(settings.ChannelList);
    const int total = all ? validChannelCount : static_cast<int>(items.size());
    auto pos = [&](SeqEntry e) { return all ? countedPosition(kdt, e) : listPosition(items, e); };

    SeqEntry cur = kEmptyEntry;
    // Resumes after the previous page's last entry; a position at or past the total restarts the
    // cycle, and an entry not found has position 0, so the walk goes on from it.
    if (!page.empty() && page.back().first >= 0) {
        cur = page.back();
        if (pos(cur) >= total)
            cur = kEmptyEntry; // the previous page ended the cycle
    }
    SeqPage next;
    const int n = SplitOfDisplayMode(settings.DisplayMode);
    for (int k = 0; k < n; ++k) {
        // With 5 channels and split 4, the first page holds positions 1-4, the second holds only
        // 5, and the third restarts at 1.
        if (pos(cur) >= total)
            break; // the cycle ends within this page
        SeqEntry e;
        if (all) {
            // nextValid may land on an unconfigured number, so one further step is taken before
            // the entry is placed.
            e = nextValid(kdt, cur);
            if (!configured(kdt, e.first, e.second))
                e = nextValid(kdt, e);
        } else {
            e = nextListed(items, cur);
        }
        next.push_back(e);
        cur = e;
    }
    if (next.empty())
        next.push_back(kEmptyEntry);
    return next;
}

SeqPage NextRecorderPage(const KDTArray& kdt, const FullscreenSEQInfo& settings, int& position)
{
    std::vector<int> candidates;
    if (settings.DisplayAll) {
        for (int r = 1; r <= kRecorders; ++r)
            candidates.push_back(r);
    } else {
        candidates = numberItems(settings.NVRList);
    }
    // The place of the page shown: its list index, or with "all" its recorder's index.
    const int n = static_cast<int>(candidates.size());
    // Resumes after the page shown; a position outside the list starts at the first candidate.
    // With "all", index i is recorder i+1.
    const int from = position >= 0 && position < n ? position + 1 : 0;
    for (int k = 0; k < n; ++k) {
        // Wrapping tries each candidate once, ending with the one currently shown.
        const int i = (from + k) % n;
        const int r = candidates[static_cast<size_t>(i)];
        if (!recorderConfigured(kdt, r))
            continue;
        // The page holds every number from 1 to the highest configured channel, including
        // unconfigured ones; a highest channel of 5 gives (r,1) to (r,5).
        const int m = highestChannelAbove(kdt, r, 0);
        if (m < 1)
            continue;
        // The position moves only when a page is found; otherwise the caller's value is left
        // unchanged.
        position = i;
        SeqPage page;
        for (int c = 1; c <= m; ++c)
            page.push_back({ static_cast<int16_t>(r), static_cast<int16_t>(c) });
        return page;
    }
    return { kEmptyEntry };
}

SeqPage NextPatternPage(
    std::span<const Module_DB_Access::PatternInfo> patterns, const FullscreenSEQInfo& settings, int& position)
{
    const auto names = [&](int p) {
        return p >= 0 && static_cast<size_t>(p) < patterns.size()
            && !patterns[static_cast<size_t>(p)].sName.empty();
    };
    std::vector<int> candidates; // positions in the pattern array, in sequence order
    int from = 0;
    if (settings.DisplayAll) {
        for (size_t p = 0; p < patterns.size(); ++p)
            candidates.push_back(static_cast<int>(p));
        // With "all", the position is a pattern index, and the modulo below wraps past the end.
        from = position >= 0 ? position + 1 : 0;
    } else {
        for (int item : numberItems(settings.PatternList))
            candidates.push_back(item - 1);
        if (position >= 0) {
            // The last match wins; no match leaves f at 0, so the search starts at the second
            // candidate.
            int f = 0;
            for (size_t i = 0; i < candidates.size(); ++i)
                if (candidates[i] == position)
                    f = static_cast<int>(i);
            from = f + 1;
        }
    }
    const int n = static_cast<int>(candidates.size());
    SeqPage page;
    for (int k = 0; k < n; ++k) {
        const int p = candidates[static_cast<size_t>((from + k) % n)];
        if (!names(p))
            continue; // an item that names no pattern is passed over within the step
        position = p;
        const auto codes
            = common::viewformats::ParseChannelCodeList(patterns[static_cast<size_t>(p)].sCHSequence);
        // Bounded both by the parsed entry count and by the codes actually held.
        for (size_t i = 0; i < codes.entries && i < codes.codes.size(); ++i) {
            const int32_t code = codes.codes[i];
            // Codes outside 0-1023 are dropped, including -1 for empty panes; code 130 becomes
            // (3,3).
            if (code >= 0 && code < kRecorders * kChannels)
                page.push_back({ static_cast<int16_t>(code / kChannels + 1),
                    static_cast<int16_t>(code % kChannels + 1) });
        }
        // One pattern fills one page.
        break;
    }
    if (page.empty())
        page.push_back(kEmptyEntry);
    return page;
}

} // namespace viewer::fullscreen
