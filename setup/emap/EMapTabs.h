#pragma once
// The switch between the tree tab and the map tab, and the map choice on the map tab.
#include "setup/emap/EMapEditorState.h"

namespace setup::emap {

// The map list: the main map, then one entry per map row in array order. Each entry keeps
// the key of its node, so a choice is matched by position, never by the text.
std::vector<ComboEntry> MapEntries(const GroupRows& groups, std::string_view mainText);

// To the map tab: the chosen node becomes the marked one and the map that holds it is
// chosen (the main map stays itself); the list shows that map's entry.
void OpenMapTab(EditorState& s, const GroupRows& groups);
// Back to the tree tab: the main map is chosen and marked; the panel keeps what it showed.
void BackToTreeTab(EditorState& s);
// A choice in the map list (the paint follows on the next tick): the entry's node is chosen
// when the tree holds it.
void ChooseMap(EditorState& s, int index);
// The tick after a choice: the panel shows the chosen map.
void AfterMapChoice(EditorState& s, const Working& w);

// The map kind (0-3) to paint for a chosen node; none for channels and unknown keys.
std::optional<int16_t> PaintKind(std::string_view key);

} // namespace setup::emap
