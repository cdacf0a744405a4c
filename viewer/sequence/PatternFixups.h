#pragma once
// What a pattern's delete or rename does to the settings that refer to it: the video walls
// and the default start name patterns, the full-screen pattern sequences list positions in
// the pattern list. Pure rewrites here; `CheckPatternStatus` applies them to the stored rows.
#include "common/views/ViewRecords.h"
#include "viewer/sequence/Patterns.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace viewer::sequence {

enum class PatternChange : int16_t { Deleted = 0, Renamed = 1 };

struct ListFix {
    std::string list;
    bool changed = false;
    bool tooShort = false; // fewer than two items remained: the list is empty
};

// A ","-list of names: the old name becomes the new one (empty after a delete), empty items
// go, and fewer than two items leave the list empty.
ListFix FixNameList(std::string_view list, std::string_view oldName, std::string_view newName);

// A ","-list of positions (1-based) in the pattern list. After a delete the old position
// goes; every position is resolved through `before` to a name and then to its position in
// `after`. Unreadable items are dropped; a position outside `before` or a name no longer
// listed keeps its value.
ListFix FixPositionList(std::string_view list, PatternChange kind, int oldPosition,
    const PatternVector& before, const PatternVector& after);

// The wall's start pattern and sequence; true when something changed.
bool FixVideoWall(Module_DB_Access::VideoWallInfo& wall, std::string_view oldName, std::string_view newName);
// The default start's start pattern and sequence; true when something changed.
bool FixDefaultStart(
    Module_DB_Access::DefaultStartRecord& start, std::string_view oldName, std::string_view newName);

// Where the references are read and written; the database in the program, memory in tests.
struct PatternReferenceStore {
    bool videoWalls = false; // the edition has video walls and more than one monitor
    std::function<std::vector<Module_DB_Access::VideoWallInfo>&()> walls;
    std::function<void(int wall)> saveWall;
    int fullscreenCount = 0;
    std::function<Module_DB_Access::FullscreenSEQInfo(int window)> readFullscreen;
    std::function<void(const Module_DB_Access::FullscreenSEQInfo&)> saveFullscreen;
    std::function<Module_DB_Access::DefaultStartRecord&()> defaultStart;
    std::function<void()> saveDefaultStart;
    // An open full-screen window whose pattern sequence changed reloads it.
    std::function<void(int window)> reloadFullscreen;
};

void CheckPatternStatus(PatternChange kind, int oldNumber, std::string_view oldName, std::string_view newName,
    const PatternVector& before, const PatternVector& after, const PatternReferenceStore& store);

} // namespace viewer::sequence
