/*
 * Builds the map list from the map rows and moves the editor state between the tree tab and the
 * map tab. ChooseMap only records the choice; AfterMapChoice, run on the later tick, refreshes the
 * panel.
 */
#include "setup/emap/EMapTabs.h"

namespace setup::emap {

std::vector<ComboEntry> MapEntries(const GroupRows& groups, std::string_view mainText)
{
    std::vector<ComboEntry> entries;
    entries.push_back({ "-:" + std::string(mainText), std::string(kMainKey) });
    // Row 0 is skipped because the main map has its own first entry. Each type gets a different
    // dash prefix, recorder entries also carry their ID, and rows of any other type get no entry.
    for (size_t i = 1; i < groups.size(); ++i) {
        const auto& g = groups[i];
        switch (g.iMap_Type) {
        case 1:
            entries.push_back({ "--:" + g.sName, MapKey(1, g.iMap_ID) });
            break;
        case 2:
            entries.push_back({ "---:" + std::to_string(g.iMap_ID) + ":" + g.sName, MapKey(2, g.iMap_ID) });
            break;
        case 3:
            entries.push_back({ "----:" + g.sName, MapKey(3, g.iMap_ID) });
            break;
        default:
            break;
        }
    }
    return entries;
}

void OpenMapTab(EditorState& s, const GroupRows& groups)
{
    s.tab = 1;
    s.combo = MapEntries(groups, s.mainText);
    // prevKey keeps the node chosen on the tree tab. A non-main node is replaced by its parent, so
    // a camera channel turns into the map that holds it.
    s.prevKey = s.selKey;
    if (s.selKey != kMainKey)
        if (const auto* parent = ParentNode(s.tree, s.selKey))
            s.selKey = parent->key;
    // Stays -1 when no entry carries the resulting key; if several entries match, the last one
    // wins.
    s.comboIndex = -1;
    for (size_t i = 0; i < s.combo.size(); ++i)
        if (s.combo[i].key == s.selKey)
            s.comboIndex = static_cast<int>(i);
}

void BackToTreeTab(EditorState& s)
{
    s.tab = 0;
    s.selKey = kMainKey;
    s.prevKey = s.selKey;
}

void ChooseMap(EditorState& s, int index)
{
    if (index < 0 || index >= static_cast<int>(s.combo.size()))
        return;
    s.comboIndex = index;
    // An entry whose node is absent from the tree, such as a duplicate key the builder dropped,
    // moves the list but leaves selKey unchanged.
    if (FindNode(s.tree, s.combo[index].key))
        s.selKey = s.combo[index].key;
}

void AfterMapChoice(EditorState& s, const Working& w)
{
    ShowPanel(s, w);
}

std::optional<int16_t> PaintKind(std::string_view key)
{
    return MapTypeOfKind(KindOfKey(key));
}

} // namespace setup::emap
