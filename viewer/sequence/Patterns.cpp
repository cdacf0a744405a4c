/*
 * Keeps the user's pattern list as a vector whose named entries `RedimPattern` numbers from 1;
 * every change ends with that call. Add, rename and delete change the list in place and return
 * what callers need to update references, including a copy of the list as it was.
 */
#include "viewer/sequence/Patterns.h"

#include <algorithm>

namespace viewer::sequence {

PatternNameCheck CheckPatternName(const PatternVector& list, std::string_view name, std::string_view oldName)
{
    // Checked in this order. An empty name comes first, so it keeps the editor open instead of
    // being refused. The length is counted in bytes.
    if (name.empty())
        return PatternNameCheck::Empty;
    if (name.find(',') != std::string_view::npos)
        return PatternNameCheck::Comma;
    if (name.size() > kPatternNameMax)
        return PatternNameCheck::TooLong;
    // Renaming to the current name is not a repeat.
    if (name != oldName)
        for (const auto& p : list)
            if (p.sName == name)
                return PatternNameCheck::Repeat;
    return PatternNameCheck::Ok;
}

void RedimPattern(PatternVector& list)
{
    // A single unnamed entry is the empty-list placeholder and is left alone.
    if (list.size() == 1 && list[0].sName.empty())
        return;
    PatternVector kept;
    for (auto& p : list)
        if (!p.sName.empty())
            kept.push_back(std::move(p));
    if (kept.empty()) {
        Module_DB_Access::PatternInfo none;
        none.iID = -1;
        kept.push_back(none);
    } else {
        // Example: A(1), unnamed(2), C(3) becomes A(1), C(2). If nothing is named, one unnamed
        // entry with id -1 remains.
        for (size_t i = 0; i < kept.size(); ++i)
            kept[i].iID = static_cast<int16_t>(i + 1);
    }
    list = std::move(kept);
}

std::string PatternChannels(std::span<const int32_t> paneChannels, int split)
{
    std::string out;
    for (int i = 0; i < split; ++i) {
        if (i > 0)
            out += ',';
        // Split 4 with panes 5, -3 gives "5,-1,-1,-1": missing and negative channels both become
        // -1.
        const int32_t code
            = static_cast<size_t>(i) < paneChannels.size() ? paneChannels[static_cast<size_t>(i)] : -1;
        out += std::to_string(code < 0 ? -1 : code);
    }
    return out;
}

void AddPattern(
    PatternVector& list, std::string_view owner, std::string_view name, int16_t split, std::string channels)
{
    Module_DB_Access::PatternInfo p;
    p.sOwner = owner;
    p.sName = name;
    p.iSplit = split;
    p.sCHSequence = std::move(channels);
    list.push_back(std::move(p));
    // This also drops the placeholder, so adding "A" to the empty list gives just A(1).
    RedimPattern(list);
}

int NamedPatternCount(const PatternVector& list)
{
    int n = 0;
    for (const auto& p : list)
        n += p.sName.empty() ? 0 : 1;
    return n;
}

std::vector<PatternGridRow> PatternGridRows(const PatternVector& list)
{
    std::vector<PatternGridRow> rows;
    // The list index is taken before the stable sort by byte-wise name, so each row can find its
    // entry again.
    for (size_t i = 0; i < list.size(); ++i)
        if (!list[i].sName.empty())
            rows.push_back({ list[i].iID, list[i].iSplit, list[i].sName, static_cast<int>(i) });
    std::stable_sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
    return rows;
}

PatternCommit CommitPatternName(PatternVector& list, const PatternEditor& editor, std::string_view text,
    std::string_view owner, int16_t split, std::string channels)
{
    PatternCommit c;
    c.check = CheckPatternName(list, text, editor.oldName);
    if (c.check == PatternNameCheck::Empty)
        return c;
    if (c.check != PatternNameCheck::Ok) {
        c.kind = PatternCommit::Kind::Refused;
        return c;
    }
    // A rename whose index lies outside the list falls through and adds the name as a new pattern.
    if (editor.mode == PatternEditor::Mode::Rename && editor.listIndex >= 0
        && static_cast<size_t>(editor.listIndex) < list.size()) {
        // Copied before the change, so position references can be mapped from old positions to
        // names.
        c.before = list;
        auto& entry = list[static_cast<size_t>(editor.listIndex)];
        c.oldId = entry.iID;
        c.oldName = entry.sName;
        entry.sName = text;
        RedimPattern(list);
        c.kind = PatternCommit::Kind::Renamed;
        return c;
    }
    AddPattern(list, owner, text, split, std::move(channels));
    c.kind = PatternCommit::Kind::Created;
    return c;
}

PatternDelete DeletePatternAt(PatternVector& list, const PatternEditor& editor, int listIndex)
{
    PatternDelete d;
    if (editor.mode == PatternEditor::Mode::New || listIndex < 0
        || static_cast<size_t>(listIndex) >= list.size())
        return d;
    auto& entry = list[static_cast<size_t>(listIndex)];
    if (entry.sName.empty())
        return d;
    d.before = list;
    d.oldId = entry.iID;
    d.name = entry.sName;
    // Clearing the name lets `RedimPattern` remove the entry and renumber the entries after it.
    entry.sName.clear();
    RedimPattern(list);
    d.deleted = true;
    return d;
}

} // namespace viewer::sequence
