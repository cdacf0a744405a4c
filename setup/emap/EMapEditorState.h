#pragma once
// The e-map page's state record and its selection decisions: which node is chosen, which
// node is marked for the map tab, what the node panel shows. Pure functions over the
// working copies; the page widget only shows the record and forwards its events.
#include "setup/emap/EMapTree.h"

#include <cstdint>
#include <string>
#include <vector>

namespace setup::emap {

enum class MemberType : uint8_t { None, Group, Recorder, Channel };

struct MemberRow {
    MemberType type = MemberType::None;
    std::string name;
    bool operator==(const MemberRow&) const = default;
};

// The node panel beside the tree.
struct PanelView {
    std::string name; // the read-only name display
    std::string nameBox; // the group name box
    bool nameBoxEnabled = true;
    int16_t editKind = 1; // the map type Add creates and Modify/Remove act on: 1 or 3
    bool add = false, modify = false, remove = false;
    std::vector<MemberRow> members; // in the order added, never re-sorted
    bool focusNameBox = false; // a map node: the name box may take the focus
};

struct ComboEntry {
    std::string text; // "-:MainMap", "--:North", "---:4:Lobby", "----:Door"
    std::string key; // the node it stands for
};

struct EditorState {
    std::string mainText = "MainMap"; // text 437
    Tree tree;
    std::string selKey; // the chosen node: what the panel and the map tab show
    std::string prevKey; // the marked node: its member is drawn active on the map
    bool treeDrag = false;
    int16_t groupId = 0; // id of the chosen group or camera group
    int16_t nvrId = 0; // number of the chosen recorder map
    PanelView panel;
    bool applyEnabled = false; // OK and Cancel
    int tab = 0;
    std::vector<ComboEntry> combo;
    int comboIndex = -1;
};

// Rebuilds the tree from the working copies.
void Rebuild(EditorState& s, const Working& w);
// Shows the node `selKey` again after a rebuild; a key the tree lacks changes nothing.
void CheckNodePosition(EditorState& s, const Working& w);
// Fills the panel for `selKey` (and the group and recorder ids it acts on).
void ShowPanel(EditorState& s, const Working& w);
// Opening the page (also after OK and Cancel): tab 0, tree rebuilt, the main map chosen
// and marked, OK and Cancel off.
void OpenPage(EditorState& s, const Working& w);

enum class MouseButton : uint8_t { Left, Right, Other };
// A press on the tree node `key` (none: empty space, nothing changes). A left press on a
// recorder map or a channel starts a tree drag.
void PressNode(EditorState& s, const Working& w, const std::string* key, MouseButton button);

// The member list of a map node kind (0-3); other kinds give none.
std::vector<MemberRow> Members(const Working& w, const Tree& tree, std::string_view key);

} // namespace setup::emap
