#pragma once
// Adding, renaming and removing group maps and camera-group maps on the working copies,
// with what refers to them carried along, and the compaction that renumbers them.
#include "setup/emap/EMapEditorState.h"

#include <filesystem>
#include <string_view>

namespace setup::emap {

namespace Text {
inline constexpr int NameEmpty = 698, NoChange = 726, NameRepeat = 141, AskRemove = 714;
}

struct GroupOutcome {
    int message = 0; // a refusal's text number; 0 when none
    bool changed = false;
};

// Add on the main map makes a group map, on a recorder map a camera group of that
// recorder. "MainMap" is refused as a group name: its members would read as on the home map.
GroupOutcome AddMap(
    EditorState& s, const Working& w, std::string_view name, const std::filesystem::path& appFolder);
// Renames the chosen group or camera group. The old name and the parent come from the row.
GroupOutcome ModifyMap(EditorState& s, const Working& w, std::string_view name);
// Removes the chosen group or camera group once the operator said yes (question 714):
// its recorder maps move to the main map, its icons to their recorder map, in place.
GroupOutcome RemoveMap(EditorState& s, const Working& w);

// Drops rows with an empty name or an unknown type, orders the rest main map, groups,
// recorder maps, camera groups; groups and camera groups get their new index as id;
// every row is marked changed.
void CompactMaps(GroupRows& groups);

} // namespace setup::emap
