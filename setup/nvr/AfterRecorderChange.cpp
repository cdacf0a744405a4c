/*
 * Cleans the saved views after recorders or channels are removed. CheckPatternAfterKDTChange
 * blanks the panes of patterns that point at a channel gone from a modified recorder, and it
 * clears patterns left with only empty panes. In between it keeps a copy of the patterns, then
 * renumbers the saved pattern list. CheckDefaultStartAfterKDTChange then filters, by mode, the
 * start-up record and each full-screen window's list, read and written through FullscreenRows. It
 * drops any window or sequence mode whose list became too short. Mode 1 reads the copy the pattern
 * step keeps.
 */
#include "setup/nvr/AfterRecorderChange.h"

#include "common/app/AppGlobals.h"
#include "common/views/FullscreenSEQ.h"

#include <algorithm>
#include <charconv>
#include <optional>

namespace setup::nvr {

namespace db = Module_DB_Access;

namespace {

// Window modes are kept in iFullScreenStartSEQ and sequence modes in iSEQMode. kEmptiedSplit is
// the split written into a pattern the check empties.
constexpr int16_t kModeByChannel = 1, kModeByRecorder = 2, kModeByPattern = 3;
constexpr int16_t kSeqByRecorder = 1, kSeqByPattern = 2;
constexpr int16_t kEmptiedSplit = 16;

// Splits on every comma, so "1,,2" gives three parts with an empty middle part, and a trailing
// comma gives a trailing empty part. An empty string gives no parts.
std::vector<std::string> split(const std::string& s)
{
    std::vector<std::string> parts;
    if (s.empty())
        return parts;
    size_t from = 0;
    for (size_t at = s.find(','); at != std::string::npos; at = s.find(',', from)) {
        parts.push_back(s.substr(from, at - from));
        from = at + 1;
    }
    parts.push_back(s.substr(from));
    return parts;
}

std::string join(const std::vector<std::string>& parts)
{
    std::string s;
    for (size_t i = 0; i < parts.size(); ++i)
        s += (i == 0 ? "" : ",") + parts[i];
    return s;
}

// The whole text must parse: "12x" and "" give nothing, while "-1" gives -1.
std::optional<int> number(std::string_view s)
{
    int value = 0;
    const auto [at, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc {} || at != s.data() + s.size())
        return std::nullopt;
    return value;
}

const db::PatternInfo* byId(const std::vector<db::PatternInfo>& list, int id)
{
    const auto it = std::ranges::find_if(list, [id](const db::PatternInfo& p) { return p.iID == id; });
    return it == list.end() ? nullptr : &*it;
}

} // namespace

// Keeps the entries that keep accepts; if fewer than two are kept, it clears the list and returns
// true. For example, "1,2,3" keeping only "2" becomes empty rather than "2", so a one-entry list
// never survives.
bool FilterList(std::string& list, const std::function<bool(const std::string&)>& keep)
{
    std::vector<std::string> kept;
    for (auto& entry : split(list))
        if (keep(entry))
            kept.push_back(entry);
    if (kept.size() < 2) {
        list.clear();
        return true;
    }
    list = join(kept);
    return false;
}

FullscreenRows DatabaseFullscreenRows()
{
    const auto user = [] { return common::app::LoginUserName(); };
    const auto reader = [user](auto read) {
        return [user, read](int16_t window) {
            db::FullscreenSEQInfo row;
            read(0, user(), window, row);
            row.FullscreenID = window;
            return row;
        };
    };
    const auto writer = [user](auto save) {
        return [user, save](const db::FullscreenSEQInfo& row) { save(0, user(), row); };
    };
    return { reader(&db::GetMyFullscreenSEQByCH), reader(&db::GetMyFullscreenSEQByNVR),
        reader(&db::GetMyFullscreenSEQByPattern), writer(&db::SaveFullscreenSEQByCH),
        writer(&db::SaveFullscreenSEQByNVR), writer(&db::SaveFullscreenSEQByPattern) };
}

AfterRecorderChange::AfterRecorderChange(ViewLists lists, FullscreenRows rows)
    : lists_(std::move(lists))
    , rows_(std::move(rows))
{
}

// A channel counts as gone when its number still equals its position plus one but its address is
// empty.
bool AfterRecorderChange::channelGone(int slot, int ch) const
{
    const auto& k = lists_.recorders[slot];
    return k.iSub_Channel[ch] == ch + 1 && k.sSub_CH_IP[ch].empty();
}

// Grows the mode list with zeros so any window index can be read or written.
int16_t& AfterRecorderChange::windowMode(int window)
{
    auto& modes = lists_.defaultStart.iFullScreenStartSEQ;
    if (modes.size() <= static_cast<size_t>(window))
        modes.resize(static_cast<size_t>(window) + 1, 0);
    return modes[static_cast<size_t>(window)];
}

void AfterRecorderChange::CheckPatternAfterKDTChange()
{
    bool changed = false;
    for (int slot = 0; slot < db::kMaxKDT; ++slot) {
        const auto& k = lists_.recorders[slot];
        if (!k.bModified && !k.bNeedSave)
            continue;
        for (auto& pattern : lists_.patterns) {
            auto panes = split(pattern.sCHSequence);
            for (auto& pane : panes) {
                const auto code = number(pane);
                if (!code || *code < 0)
                    continue; // an empty pane
                // A pane code is slot * kMaxChannel + channel; for example, 2 * kMaxChannel + 5 is
                // channel 5 of slot 2. So only panes of this modified recorder are tested.
                if (*code / db::kMaxChannel == slot && channelGone(slot, *code % db::kMaxChannel)) {
                    pane = "-1";
                    changed = true;
                }
            }
            pattern.sCHSequence = join(panes);
        }
    }
    // The copy keeps the names of patterns the next loop clears. Mode 1 of the start-up check can
    // then map their old IDs, and drop them because no current pattern carries that name.
    snapshot_ = lists_.patterns;
    for (auto& pattern : lists_.patterns) {
        const auto panes = split(pattern.sCHSequence);
        if (panes.empty() || !std::ranges::all_of(panes, [](const std::string& p) { return p == "-1"; }))
            continue;
        pattern.sOwner.clear();
        pattern.sCHSequence.clear();
        pattern.sName.clear();
        pattern.iSplit = kEmptiedSplit;
        pattern.bChanged = true;
        changed = true;
    }
    if (changed)
        RedimPattern();
}

// Works on savedPatterns. A single unnamed record is only marked changed. Otherwise unnamed
// records are dropped and the rest are renumbered 1, 2, 3 and marked, leaving one blank record
// when none is named.
void AfterRecorderChange::RedimPattern()
{
    auto& saved = lists_.savedPatterns;
    if (saved.size() == 1 && saved.front().sName.empty()) {
        saved.front().bChanged = true;
        return;
    }
    std::vector<db::PatternInfo> kept;
    for (const auto& p : saved)
        if (!p.sName.empty())
            kept.push_back(p);
    if (kept.empty())
        kept.emplace_back();
    for (size_t k = 0; k < kept.size(); ++k) {
        kept[k].iID = static_cast<int16_t>(k + 1);
        kept[k].bChanged = true;
    }
    saved = std::move(kept);
}

void AfterRecorderChange::CheckDefaultStartAfterKDTChange(int16_t mode)
{
    // A changed start-up record is marked, or the next save would not write it.
    const db::DefaultStartRecord before = lists_.defaultStart;
    checkDefaultStart(mode);
    // The flag is set only when the record really differs, and only if a flag was supplied.
    if (lists_.defaultStartChanged && !(lists_.defaultStart == before))
        *lists_.defaultStartChanged = true;
}

void AfterRecorderChange::checkDefaultStart(int16_t mode)
{
    auto& start = lists_.defaultStart;
    const auto& recorders = lists_.recorders;
    const auto& patterns = lists_.patterns;
    if (mode == 0) {
        // In mode 0, each window's channel list holds "recorder\channel" entries, both counted
        // from 1. An entry stays while that channel still has an address.
        for (int w = 0; w < lists_.fullScreenWindows; ++w) {
            auto row = rows_.readByChannel(static_cast<int16_t>(w));
            if (row.ChannelList.empty())
                continue;
            const bool emptied = FilterList(row.ChannelList, [&](const std::string& entry) {
                const auto slash = entry.find('\\');
                if (slash == std::string::npos)
                    return false;
                const auto r = number(std::string_view(entry).substr(0, slash));
                const auto c = number(std::string_view(entry).substr(slash + 1));
                return r && c && *r >= 1 && *r <= db::kMaxKDT && *c >= 1 && *c <= db::kMaxChannel
                    && !recorders[*r - 1].sSub_CH_IP[*c - 1].empty();
            });
            if (emptied && windowMode(w) == kModeByChannel)
                windowMode(w) = 0;
            // The row is saved whether or not it changed.
            rows_.saveByChannel(row);
        }
    } else if (mode == 1) {
        if (std::ranges::none_of(
                patterns, [&](const db::PatternInfo& p) { return p.sName == start.sStartPatternName; }))
            start.sStartPatternName.clear();
        if (!start.sSEQPatternList.empty()) {
            const bool emptied = FilterList(start.sSEQPatternList, [&](const std::string& entry) {
                const auto id = number(entry);
                return id && byId(patterns, *id) != nullptr;
            });
            if (emptied && start.iSEQMode == kSeqByPattern)
                start.iSEQMode = 0;
        }
        for (int w = 0; w < lists_.fullScreenWindows; ++w) {
            auto row = rows_.readByPattern(static_cast<int16_t>(w));
            if (row.PatternList.empty())
                continue;
            std::vector<std::string> kept;
            for (const auto& entry : split(row.PatternList)) {
                const auto id = number(entry);
                // Rows hold old pattern IDs. The copy gives the old name, the current list gives
                // its position, and savedPatterns gives the ID at that position, which
                // RedimPattern may have renumbered.
                const db::PatternInfo* old = id ? byId(snapshot_, *id) : nullptr;
                if (!old)
                    continue;
                const auto at = std::ranges::find_if(patterns,
                    [&](const db::PatternInfo& p) { return !old->sName.empty() && p.sName == old->sName; });
                if (at == patterns.end())
                    continue;
                const auto k = static_cast<size_t>(at - patterns.begin());
                if (k < lists_.savedPatterns.size())
                    kept.push_back(std::to_string(lists_.savedPatterns[k].iID));
            }
            row.PatternList = join(kept);
            // Same rule as FilterList: fewer than two patterns clears the list.
            if (kept.size() < 2) {
                row.PatternList.clear();
                if (windowMode(w) == kModeByPattern)
                    windowMode(w) = 0;
            }
            rows_.saveByPattern(row);
        }
    } else if (mode == 2) {
        const auto recorderKept = [&](const std::string& entry) {
            const auto r = number(entry);
            return r && *r >= 1 && *r <= db::kMaxKDT && !recorders[*r - 1].sKDT_IP.empty();
        };
        // FilterList runs only on a non-empty list, and a recorder stays while its address is set.
        if (!start.sSEQKDTList.empty() && FilterList(start.sSEQKDTList, recorderKept)
            && start.iSEQMode == kSeqByRecorder)
            start.iSEQMode = 0;
        for (int w = 0; w < lists_.fullScreenWindows; ++w) {
            auto row = rows_.readByRecorder(static_cast<int16_t>(w));
            if (row.NVRList.empty())
                continue;
            if (FilterList(row.NVRList, recorderKept) && windowMode(w) == kModeByRecorder)
                windowMode(w) = 0;
            rows_.saveByRecorder(row);
        }
    }
}

} // namespace setup::nvr
