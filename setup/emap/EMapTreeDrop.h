#pragma once
// Dragging recorder maps and channels inside the e-map tree: what a drop target accepts,
// the drag picture, and the change an accepted drop makes.
#include "setup/emap/EMapEditorState.h"

namespace setup::emap {

// A recorder map may go onto the main map or a group; a channel onto its own recorder's
// map or one of that recorder's camera groups.
bool DropAccepted(const Tree& tree, std::string_view dragged, std::string_view target);
// The picture while the drag is over `target`: 3 or 4 for a recorder map, 5 or 7 for a
// channel; none when no drag of either kind runs.
std::optional<int> DragPicture(const EditorState& s, std::string_view target);
// The drop of the dragged node (`selKey`) onto `target` (none: empty space, nothing
// happens). Refused or pointless drops only choose the target; an accepted one moves the
// node, resets its place and rebuilds the tree with the target chosen.
void DropOnNode(EditorState& s, const Working& w, const std::string* target);

} // namespace setup::emap
