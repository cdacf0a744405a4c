/*
 * Rewrites the settings that refer to a pattern after the pattern is deleted or renamed. Name
 * lists get exact name replacement. Position lists map each 1-based position through the old
 * pattern list to a name, then back to that name's place in the new list. `Split` and `Rebuild`
 * frame both kinds of list: they drop empty items and empty any list left with fewer than two.
 * `CheckPatternStatus` fixes the walls first, then the full-screen windows, then the default
 * start.
 */
#include "viewer/sequence/PatternFixups.h"

#include "common/log/Module_Log.h"

#include <charconv>
#include <exception>
#include <optional>

namespace viewer::sequence {

namespace {

constexpr int16_t kFullscreenPatternSeq = 3;
constexpr int16_t kMainPatternSeq = 2;

// Keeps empty items: "a,,b" gives "a", "", "b", and an empty list gives one empty item.
std::vector<std::string> Split(std::string_view list)
{
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        const size_t comma = list.find(',', start);
        out.emplace_back(
            list.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start));
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
    return out;
}

// Dropping empty items does not count as a change. A list left with fewer than two items is
// emptied, e.g. "A," ends empty with `tooShort` set.
ListFix Rebuild(const std::vector<std::string>& items, bool changed)
{
    ListFix fix;
    fix.changed = changed;
    int kept = 0;
    for (const auto& item : items) {
        if (item.empty())
            continue;
        if (!fix.list.empty())
            fix.list += ',';
        fix.list += item;
        ++kept;
    }
    if (kept < 2) {
        fix.list.clear();
        fix.tooShort = true;
    }
    return fix;
}

// The whole item must parse: "12" gives 12, while "", "12x", " 12" or a value beyond int range
// give nothing.
std::optional<int> ReadNumber(std::string_view text)
{
    int v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    if (text.empty() || ec != std::errc {} || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

} // namespace

ListFix FixNameList(std::string_view list, std::string_view oldName, std::string_view newName)
{
    auto items = Split(list);
    bool changed = false;
    for (auto& item : items)
        if (item == oldName) {
            item = newName;
            changed = true;
        }
    return Rebuild(items, changed);
}

ListFix FixPositionList(std::string_view list, PatternChange kind, int oldPosition,
    const PatternVector& before, const PatternVector& after)
{
    auto items = Split(list);
    bool changed = false;
    for (auto& item : items) {
        if (item.empty())
            continue;
        const auto n = ReadNumber(item);
        if (!n) {
            item.clear();
            changed = true;
            continue;
        }
        // An item matching the changed pattern always counts as a change. On a rename its old name
        // is missing from `after`, so below it keeps its number.
        if (*n == oldPosition) {
            changed = true;
            if (kind == PatternChange::Deleted) {
                item.clear();
                continue;
            }
        }
        if (*n < 1 || static_cast<size_t>(*n) > before.size())
            continue;
        const std::string& name = before[static_cast<size_t>(*n - 1)].sName;
        if (name.empty())
            continue;
        // Example: before is A,B,C and after is A,C (B at 2 deleted). "1,3,2" maps 1 to A to 1 and
        // 3 to C to 2, the 2 was cleared above, and the result is "1,2".
        for (size_t i = 0; i < after.size(); ++i)
            if (after[i].sName == name) {
                const std::string now = std::to_string(i + 1);
                if (now != item) {
                    item = now;
                    changed = true;
                }
                break;
            }
    }
    return Rebuild(items, changed);
}

bool FixVideoWall(Module_DB_Access::VideoWallInfo& wall, std::string_view oldName, std::string_view newName)
{
    bool changed = false;
    if (wall.sDS_Pattern == oldName) {
        wall.sDS_Pattern = newName;
        changed = true;
    }
    if (!wall.sSEQPatternList.empty()) {
        const ListFix fix = FixNameList(wall.sSEQPatternList, oldName, newName);
        wall.sSEQPatternList = fix.list;
        changed = changed || fix.changed;
        // Set whenever fewer than two names remain, even if this call replaced none; the wall's
        // display mode and split are reset along with the emptied list.
        if (fix.tooShort) {
            wall.iDS_FixDisplayMode = 0;
            wall.iSplit = 9;
        }
    }
    return changed;
}

bool FixDefaultStart(
    Module_DB_Access::DefaultStartRecord& start, std::string_view oldName, std::string_view newName)
{
    bool changed = false;
    if (start.sStartPatternName == oldName) {
        start.sStartPatternName = newName;
        changed = true;
    }
    if (!start.sSEQPatternList.empty()) {
        const ListFix fix = FixNameList(start.sSEQPatternList, oldName, newName);
        start.sSEQPatternList = fix.list;
        changed = changed || fix.changed;
        // Only the main-pattern sequence mode is reset; any other mode keeps its value.
        if (fix.tooShort && start.iSEQMode == kMainPatternSeq)
            start.iSEQMode = 0;
    }
    return changed;
}

void CheckPatternStatus(PatternChange kind, int oldNumber, std::string_view oldName, std::string_view newName,
    const PatternVector& before, const PatternVector& after, const PatternReferenceStore& store)
{
    // After a delete the name becomes empty: name lists drop it, and start pattern fields are left
    // empty.
    const std::string_view replacement = kind == PatternChange::Deleted ? std::string_view {} : newName;
    // Logs a `std::exception` and lets the remaining steps run.
    const auto guarded = [](auto&& step) {
        try {
            step();
        } catch (const std::exception& e) {
            Module_Log::LogSave("R_QDX", 1, "", "Form_MainViewer -CheckPatternStatus", e.what());
        }
    };
    if (store.videoWalls && store.walls)
        guarded([&] {
            auto& walls = store.walls();
            for (size_t w = 0; w < walls.size(); ++w)
                if (FixVideoWall(walls[w], oldName, replacement) && store.saveWall)
                    store.saveWall(static_cast<int>(w));
        });
    bool startModeChanged = false;
    if (store.readFullscreen && store.defaultStart)
        guarded([&] {
            auto& start = store.defaultStart();
            for (int w = 0; w < store.fullscreenCount; ++w) {
                Module_DB_Access::FullscreenSEQInfo record = store.readFullscreen(w);
                if (record.PatternList.empty())
                    continue;
                const ListFix fix = FixPositionList(record.PatternList, kind, oldNumber, before, after);
                record.PatternList = fix.list;
                // `start` refers to the stored record, so this reset is still there when the last
                // step saves it.
                if (fix.tooShort && static_cast<size_t>(w) < start.iFullScreenStartSEQ.size()
                    && start.iFullScreenStartSEQ[static_cast<size_t>(w)] == kFullscreenPatternSeq) {
                    start.iFullScreenStartSEQ[static_cast<size_t>(w)] = 0;
                    startModeChanged = true;
                }
                // The record is saved and its window reloaded only when a change was reported.
                if (fix.changed) {
                    if (store.saveFullscreen)
                        store.saveFullscreen(record);
                    if (store.reloadFullscreen)
                        store.reloadFullscreen(w);
                }
            }
        });
    // Must run after the full-screen step, because `startModeChanged` is only known once every
    // window has been checked.
    if (store.defaultStart)
        guarded([&] {
            // A changed full-screen start mode is stored with the default start.
            if ((FixDefaultStart(store.defaultStart(), oldName, replacement) || startModeChanged)
                && store.saveDefaultStart)
                store.saveDefaultStart();
        });
}

} // namespace viewer::sequence
