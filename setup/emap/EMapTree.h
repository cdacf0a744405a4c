#pragma once
// The e-map tree as data, rebuilt from the working copies: each node knows its parent, so
// the widget only adds the nodes in order. Parents always come before their children.
#include "setup/emap/EMapKeys.h"
#include "setup/emap/EMapWorking.h"

#include <string>
#include <vector>

namespace setup::emap {

// Pictures of the editor's picture list, by their 1-based number.
namespace Picture {
inline constexpr int Globe = 1, Group = 2, Recorder = 3, RecorderRefused = 4, Camera = 5, Move = 6,
                     CameraRefused = 7, CameraGroup = 8, GroupGrey = 9, RecorderGrey = 10,
                     CameraGroupGrey = 11, CameraGrey = 12, InfoBox = 13, InfoBoxGrey = 14;
inline constexpr int Count = 14;
} // namespace Picture

struct TreeNode {
    std::string key;
    std::string text;
    std::string parentKey; // empty for the top node
    int picture = 0;
    int row = -1; // map rows: index in the working groups; channels: -1
};

using Tree = std::vector<TreeNode>;

// `mainText`: the top node's text (text 437). Maps in type order (groups, recorder maps,
// camera groups), each block in array order, then channels by recorder and slot. A
// recorder map whose parent names no group, a camera group whose recorder map is not in
// the tree and a row of an unknown type hang under the top node; a channel whose icon
// names no map of its own gets no node; a second node with a key already used is left out.
Tree BuildTree(
    const GroupRows& groups, const IconRecords& icons, const Recorders& kdt, std::string_view mainText);

const TreeNode* FindNode(const Tree& tree, std::string_view key);
// The node's parent, or none for the top node and unknown keys.
const TreeNode* ParentNode(const Tree& tree, std::string_view key);

} // namespace setup::emap
