/*
 * Derives the page's tree, node panel and member lists from the working copies and the chosen key.
 * Rebuild replaces the tree. ShowPanel reads the chosen node and fills a fresh PanelView, leaving
 * on the state the group or recorder id that later Add, Modify and Remove act on. Members finds
 * what a map node holds by matching the rows' parent fields with the node's text or key. OpenPage
 * and PressNode set the selection first and then call these.
 */
#include "setup/emap/EMapEditorState.h"

namespace setup::emap {

void Rebuild(EditorState& s, const Working& w)
{
    // Only the tree is replaced; selKey stays, so callers follow with CheckNodePosition to show it
    // again.
    s.tree = BuildTree(w.groups, w.icons, w.kdt, s.mainText);
}

void CheckNodePosition(EditorState& s, const Working& w)
{
    // When the chosen key has dropped out of the tree, the panel keeps what it showed.
    if (!FindNode(s.tree, s.selKey))
        return;
    ShowPanel(s, w);
}

std::vector<MemberRow> Members(const Working& w, const Tree& tree, std::string_view key)
{
    std::vector<MemberRow> rows;
    const auto* node = FindNode(tree, key);
    // With no node the text is empty, so only rows and slots whose parent is empty would match.
    const std::string text = node ? node->text : std::string();
    const auto& g = w.groups;
    // Lists the recorder's channels whose slot lies on the node named `text`; with no server
    // nothing is added.
    auto channelsOn = [&](std::optional<int> server) {
        if (!server)
            return;
        const auto& rec = w.kdt[*server];
        for (int j = 0; j < ChannelCount(rec); ++j)
            if (w.icons[*server].iconSlots[j].sParent == text)
                rows.push_back({ MemberType::Channel, rec.sSub_CH_Name[j] });
    };
    switch (KindOfKey(key)) {
    case NodeKind::Main:
        // Row 0 is skipped; it is the main map row, which CompactMaps keeps first. Type 1 lists as
        // a group, type 2 as a recorder, and any other type as None.
        for (size_t i = 1; i < g.size(); ++i)
            if (g[i].sParent == kMainKey)
                rows.push_back({ g[i].iMap_Type == 1 ? MemberType::Group
                        : g[i].iMap_Type == 2        ? MemberType::Recorder
                                                     : MemberType::None,
                    g[i].sName });
        break;
    case NodeKind::Group:
        for (size_t i = 1; i < g.size(); ++i)
            if (g[i].iMap_Type == 2 && g[i].sParent == text)
                rows.push_back({ MemberType::Recorder, g[i].sName });
        break;
    case NodeKind::Recorder:
        for (size_t i = 1; i < g.size(); ++i)
            if (g[i].iMap_Type == 3 && g[i].sParent == key)
                rows.push_back({ MemberType::Group, g[i].sName });
        // A key whose number does not parse asks ServerOf for server 0.
        channelsOn(ServerOf(KeyNumber(key).value_or(0)));
        break;
    case NodeKind::CameraGroup:
        // A camera group's channels belong to its parent recorder, so the server comes from the
        // parent node's key.
        if (const auto* parent = ParentNode(tree, key))
            channelsOn(ServerOf(KeyNumber(parent->key).value_or(0)));
        break;
    default:
        break;
    }
    return rows;
}

void ShowPanel(EditorState& s, const Working& w)
{
    PanelView p;
    // editKind carries over from the previous panel unless the kind below sets it.
    p.editKind = s.panel.editKind;
    const auto* node = FindNode(s.tree, s.selKey);
    const std::string text = node ? node->text : std::string();
    const auto kind = KindOfKey(s.selKey);
    auto findRow = [&](int16_t type) {
        for (size_t i = 1; i < w.groups.size(); ++i)
            if (w.groups[i].iMap_Type == type && w.groups[i].iMap_ID == s.groupId)
                p.nameBox = text;
        p.name = p.nameBox;
        p.editKind = type;
        p.modify = p.remove = true;
    };
    switch (kind) {
    case NodeKind::Main:
        p.name = text;
        p.add = true;
        p.editKind = 1;
        break;
    case NodeKind::Group:
        // The id must be set before findRow, which compares rows against it; "G4" gives 4, and an
        // unparsable key gives 0.
        s.groupId = static_cast<int16_t>(KeyNumber(s.selKey).value_or(0));
        findRow(1);
        break;
    case NodeKind::Recorder: {
        s.nvrId = static_cast<int16_t>(KeyNumber(s.selKey).value_or(0));
        // A recorder panel shows the recorder's name and offers Add with editKind 3, which makes a
        // camera group under this recorder.
        if (const auto server = ServerOf(s.nvrId))
            p.name = w.kdt[*server].sKDT_Name;
        p.editKind = 3;
        p.add = true;
        break;
    }
    case NodeKind::CameraGroup:
        s.groupId = static_cast<int16_t>(KeyNumber(s.selKey).value_or(0));
        findRow(3);
        break;
    case NodeKind::Channel:
        // Channels get a disabled name box and no commands.
        p.nameBoxEnabled = false;
        break;
    case NodeKind::Other:
        break;
    }
    p.members = Members(w, s.tree, s.selKey);
    p.focusNameBox = kind != NodeKind::Channel && kind != NodeKind::Other;
    // The whole panel is replaced, so any flag not set above reverts to its default.
    s.panel = std::move(p);
}

void OpenPage(EditorState& s, const Working& w)
{
    // The tree must be rebuilt before the main key is chosen so that CheckNodePosition finds it.
    // OK and Cancel are switched off last, after the panel is filled.
    s.tab = 0;
    Rebuild(s, w);
    s.selKey = kMainKey;
    // Marking the main map as well means no member is drawn active from an earlier selection.
    s.prevKey = s.selKey;
    CheckNodePosition(s, w);
    s.applyEnabled = false;
}

void PressNode(EditorState& s, const Working& w, const std::string* key, MouseButton button)
{
    // A null key (empty space) or a key missing from the tree leaves the whole state as it was.
    if (!key || !FindNode(s.tree, *key))
        return;
    s.selKey = *key;
    ShowPanel(s, w);
    const auto kind = KindOfKey(*key);
    // Set on every press, so any other node or button clears a tree drag.
    s.treeDrag = button == MouseButton::Left && (kind == NodeKind::Recorder || kind == NodeKind::Channel);
}

} // namespace setup::emap
