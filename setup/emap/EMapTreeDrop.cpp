/*
 * Decides and carries out drops inside the e-map tree. DropAccepted compares the kind of the
 * dragged key with the kind of the target. DragPicture turns that answer into an accepted or
 * refused picture, but only while the editor state's treeDrag is set. DropOnNode rewrites the
 * dragged recorder map's row or the dragged channel's icon slot in the working copies. The tree
 * held in the editor state is used to look up parents. After a change, DropOnNode selects the
 * target, then calls Rebuild and then CheckNodePosition.
 */
#include "setup/emap/EMapTreeDrop.h"

#include <charconv>

namespace setup::emap {

bool DropAccepted(const Tree& tree, std::string_view dragged, std::string_view target)
{
    // A recorder map may drop only on the main map or a group node. Any other dragged kind, groups
    // and camera groups included, is refused by the default branch.
    const auto targetKind = KindOfKey(target);
    switch (KindOfKey(dragged)) {
    case NodeKind::Recorder:
        return targetKind == NodeKind::Main || targetKind == NodeKind::Group;
    case NodeKind::Channel: {
        // A channel key that does not parse yields no recorder, so the drop is refused.
        const auto ch = ChannelOfKey(dragged);
        if (!ch)
            return false;
        // The recorder node's number must equal the channel's recorder: C_4_1 may drop on S4 but
        // not on S5.
        if (targetKind == NodeKind::Recorder)
            return KeyNumber(target) == ch->recorder;
        if (targetKind == NodeKind::CameraGroup) {
            // A camera group qualifies only through its parent in the tree. That parent must be
            // the recorder node of the channel's own recorder.
            const auto* parent = ParentNode(tree, target);
            return parent && KindOfKey(parent->key) == NodeKind::Recorder
                && KeyNumber(parent->key) == ch->recorder;
        }
        return false;
    }
    default:
        return false;
    }
}

std::optional<int> DragPicture(const EditorState& s, std::string_view target)
{
    if (!s.treeDrag)
        return std::nullopt;
    const bool ok = DropAccepted(s.tree, s.selKey, target);
    // The picture follows the dragged node's kind. Dragging a group or a camera group gives no
    // picture, even though every drop of it is refused.
    switch (KindOfKey(s.selKey)) {
    case NodeKind::Recorder:
        return ok ? Picture::Recorder : Picture::RecorderRefused;
    case NodeKind::Channel:
        return ok ? Picture::Camera : Picture::CameraRefused;
    default:
        return std::nullopt;
    }
}

void DropOnNode(EditorState& s, const Working& w, const std::string* target)
{
    // A drop on empty space, or on a key that is no longer in the tree, changes nothing, not even
    // the selection.
    if (!target || !FindNode(s.tree, *target))
        return;
    const std::string dragged = s.selKey;
    const auto* draggedParent = ParentNode(s.tree, dragged);
    const auto* targetNode = FindNode(s.tree, *target);
    // Dropping a node onto its current parent would move nothing, so it is handled like a plain
    // click.
    const bool sameParent = draggedParent && draggedParent->key == *target;
    // A press without a drag, a drop on the current parent or a refused target only selects the
    // target and shows its panel. The working copies are left untouched.
    if (!s.treeDrag || sameParent || !DropAccepted(s.tree, dragged, *target)) {
        s.selKey = *target;
        ShowPanel(s, w);
        return;
    }
    // Parents of recorder maps under a group, and of icons, are stored by the target node's text
    // rather than its key, so this text becomes the new sParent.
    const std::string targetText = targetNode->text;
    if (KindOfKey(dragged) == NodeKind::Recorder) {
        const int id = KeyNumber(dragged).value_or(-1);
        // The search starts at row 1 and looks for the type 2 row whose id is the dragged key's
        // number. A key without a number gives -1, which matches no row.
        for (size_t r = 1; r < w.groups.size(); ++r) {
            auto& row = w.groups[r];
            if (row.iMap_Type != 2 || row.iMap_ID != id)
                continue;
            // On the main map the parent becomes kMainKey itself, and on a group it becomes the
            // group's text. The map position goes to 0,0 either way, but the info position is
            // reset only when the map moves to the main map.
            const bool toMain = KindOfKey(*target) == NodeKind::Main;
            row.sParent = toMain ? std::string(kMainKey) : targetText;
            row.dMapX = row.dMapY = 0;
            if (toMain)
                row.dInfoX = row.dInfoY = 0;
            row.iInfo_Position = 4;
            row.bChanged = true;
            // Only the first matching row is changed.
            s.applyEnabled = true;
            break;
        }
    } else if (const auto ch = ChannelOfKey(dragged)) {
        // Keys count channels from 1 and slots count from 0, so C_4_1 is slot 0. A recorder
        // outside 1-16, or a slot at or beyond ChannelCount, changes nothing, yet the tree is
        // still rebuilt below.
        const auto server = ServerOf(ch->recorder);
        const int slot = ch->channel - 1;
        if (server && slot >= 0 && slot < ChannelCount(w.kdt[*server])) {
            auto& icon = w.icons[*server].iconSlots[slot];
            icon.sParent = targetText;
            icon.dMapX = icon.dMapY = icon.dInfoX = icon.dInfoY = 0;
            icon.iInfo_Position = 4;
            w.icons[*server].bChanged[slot] = true;
            s.applyEnabled = true;
        }
    }
    // The target is selected before Rebuild, and CheckNodePosition runs last, on the rebuilt tree.
    s.selKey = *target;
    Rebuild(s, w);
    CheckNodePosition(s, w);
}

} // namespace setup::emap
