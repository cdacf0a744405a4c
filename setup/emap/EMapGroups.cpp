/*
 * Edits the working group rows for the Add, Modify and Remove commands and carries along the rows
 * and icons that refer to a map by name. Each command reads panel.editKind (1 group, 3 camera
 * group) and, for Modify and Remove, the groupId that ShowPanel left on the state. A change sets
 * applyEnabled and rebuilds the tree. Add and Remove run CompactMaps, which reorders the rows by
 * type and renumbers them, so ids and row positions can change after either command.
 */
#include "setup/emap/EMapGroups.h"

namespace setup::emap {
namespace {

bool nameTaken(const GroupRows& g, int16_t kind, std::string_view name)
{
    // The main map's key is refused as a group name.
    if (kind == 1 && name == kMainKey)
        return true;
    for (size_t i = 1; i < g.size(); ++i) {
        // Group names clash only with groups; camera-group names clash with recorder maps and
        // camera groups alike.
        const bool clash = kind == 1 ? g[i].iMap_Type == 1 : (g[i].iMap_Type == 2 || g[i].iMap_Type == 3);
        if (clash && g[i].sName == name)
            return true;
    }
    return false;
}

// The first row of the chosen kind and id, from index 0.
EMapGroupInfo* chosenRow(const EditorState& s, const Working& w)
{
    // The pointer points into w.groups, so any later push_back or CompactMaps leaves it dangling.
    for (auto& row : w.groups)
        if (row.iMap_Type == s.panel.editKind && row.iMap_ID == s.groupId)
            return &row;
    return nullptr;
}

// Channel icons of the camera group's recorder that lie on `from` move to `to`.
void moveIcons(const Working& w, std::string_view recorderKey, std::string_view from, std::string_view to)
{
    // An unparsable recorder key or an unknown server moves nothing.
    const auto server = ServerOf(KeyNumber(recorderKey).value_or(0));
    if (!server)
        return;
    auto& icons = w.icons[*server];
    for (int c = 0; c < ChannelCount(w.kdt[*server]); ++c) {
        if (icons.iconSlots[c].sParent != from)
            continue;
        icons.iconSlots[c].sParent = std::string(to);
        // Each moved slot is marked changed on its own.
        icons.bChanged[c] = true;
    }
}

void reshow(EditorState& s, const Working& w)
{
    Rebuild(s, w);
    CheckNodePosition(s, w);
}

} // namespace

void CompactMaps(GroupRows& groups)
{
    // An empty list is left as it is.
    if (groups.empty())
        return;
    GroupRows out;
    out.reserve(groups.size());
    // Row 0 is kept first without checks.
    out.push_back(groups[0]);
    // Three passes copy groups, then recorder maps, then camera groups; rows of any other type,
    // and nameless rows, are dropped.
    for (int16_t type : { 1, 2, 3 }) {
        for (size_t i = 1; i < groups.size(); ++i) {
            if (groups[i].iMap_Type != type || groups[i].sName.empty())
                continue;
            out.push_back(groups[i]);
            // Example: row 0, two groups, one recorder and one camera group give the groups ids 1
            // and 2 and the camera group id 4; the recorder keeps its own id.
            if (type != 2)
                out.back().iMap_ID = static_cast<int16_t>(out.size() - 1);
        }
    }
    // Row 0 is marked changed too.
    for (auto& row : out)
        row.bChanged = true;
    groups = std::move(out);
}

GroupOutcome AddMap(
    EditorState& s, const Working& w, std::string_view name, const std::filesystem::path& appFolder)
{
    const int16_t k = s.panel.editKind;
    if (name.empty())
        return { Text::NameEmpty, false };
    if (nameTaken(w.groups, k, name))
        return { Text::NameRepeat, false };
    int16_t count = 0;
    // The provisional id is one past the number of rows of this kind; CompactMaps renumbers it
    // straight after.
    for (size_t i = 1; i < w.groups.size(); ++i)
        count += w.groups[i].iMap_Type == k;
    EMapGroupInfo row;
    row.iMap_Type = k;
    row.iMap_ID = static_cast<int16_t>(count + 1);
    row.sName = std::string(name);
    // A group sits on the main map; a camera group sits on the recorder map "S" plus nvrId.
    row.sParent = k == 1 ? std::string(kMainKey) : MapKey(2, s.nvrId);
    row.iInfo_Position = 4;
    // New maps start with map1.jpg from the program's MAP folder.
    row.sMap_Path = (appFolder / "MAP" / "map1.jpg").string();
    row.bChanged = true;
    w.groups.push_back(std::move(row));
    s.applyEnabled = true;
    CompactMaps(w.groups);
    reshow(s, w);
    return { 0, true };
}

GroupOutcome ModifyMap(EditorState& s, const Working& w, std::string_view name)
{
    const int16_t k = s.panel.editKind;
    if (name.empty())
        return { Text::NameEmpty, false };
    // Comparing with the shown text first turns renaming a map to its own name into NoChange
    // rather than a name clash.
    if (const auto* node = FindNode(s.tree, s.selKey); node && node->text == name)
        return { Text::NoChange, false };
    if (nameTaken(w.groups, k, name))
        return { Text::NameRepeat, false };
    auto* row = chosenRow(s, w);
    // When no row matches the kind and id, nothing is changed and no message is given.
    if (!row)
        return { 0, false };
    const std::string old = row->sName;
    if (old == name)
        return { 0, false };
    const std::string parent = k == 1 ? std::string(kMainKey) : row->sParent;
    if (k == 1) {
        // Recorder maps name their group in sParent, so they follow the rename; row 0 is searched
        // too.
        for (auto& g : w.groups) {
            if (g.iMap_Type == 2 && g.sParent == old) {
                g.sParent = std::string(name);
                g.bChanged = true;
            }
        }
    } else {
        // Channel icons on the camera group follow the new name.
        moveIcons(w, parent, old, name);
    }
    row->sName = std::string(name);
    row->bChanged = true;
    s.applyEnabled = true;
    // The selection moves to the parent map.
    s.selKey = parent;
    reshow(s, w);
    return { 0, true };
}

GroupOutcome RemoveMap(EditorState& s, const Working& w)
{
    const int16_t k = s.panel.editKind;
    auto* row = chosenRow(s, w);
    // Only groups (1) and camera groups (3) can be removed.
    if (!row || (k != 1 && k != 3))
        return { 0, false };
    const std::string old = row->sName;
    const std::string parent = k == 1 ? std::string(kMainKey) : row->sParent;
    // A cleared name makes CompactMaps drop the row; `row` is not used after that.
    row->sName.clear();
    CompactMaps(w.groups);
    if (k == 1) {
        // A removed group's recorder maps return to the main map.
        for (size_t i = 1; i < w.groups.size(); ++i)
            if (w.groups[i].iMap_Type == 2 && w.groups[i].sParent == old)
                w.groups[i].sParent = std::string(kMainKey);
    } else {
        // A camera group's icons move onto their recorder map, found by the recorder row whose id
        // is the parent key's number.
        const int recorder = KeyNumber(parent).value_or(0);
        std::string recorderName;
        for (size_t i = 1; i < w.groups.size(); ++i)
            if (w.groups[i].iMap_Type == 2 && w.groups[i].iMap_ID == recorder)
                recorderName = w.groups[i].sName;
        // When no such recorder row is found, the icons keep the removed camera group's name.
        if (!recorderName.empty())
            moveIcons(w, parent, old, recorderName);
    }
    s.selKey = parent;
    s.applyEnabled = true;
    reshow(s, w);
    return { 0, true };
}

} // namespace setup::emap
