/*
 * Holds the list selection dialog's logic as free functions over ListSelectState, with no widgets
 * involved. The prepare functions load the recorder slots or patterns and the preselected entries.
 * fillLists derives the two displayed row lists from these and clears both selections, and the
 * click functions set the selections and which arrows are enabled. Add, remove and move change
 * SelectKDTList or SelectPatternList and then refill. Row numbers in selection refer to the rows
 * as last filled, and the selected entries keep iOrder values 0 to n-1 in display order, which
 * swapRows depends on.
 */
#include "common/dialogs/ListSelectState.h"

#include <QStringList>
#include <algorithm>

namespace common::dialogs {
namespace {

// A stable sort by iOrder followed by numbering from 0, so gaps close and equal orders keep their
// list order. Entries with orders 0, 4, 2 come out numbered 0, 1, 2, with the entry that had 4
// last.
template <class Entry> void renumber(std::vector<Entry>& list)
{
    std::stable_sort(
        list.begin(), list.end(), [](const Entry& a, const Entry& b) { return a.iOrder < b.iOrder; });
    for (size_t i = 0; i < list.size(); ++i)
        list[i].iOrder = static_cast<int16_t>(i);
}

// Matched by recorder number only.
bool recorderSelected(const ListSelectState& s, int number)
{
    return std::any_of(s.SelectKDTList.begin(), s.SelectKDTList.end(),
        [&](const SelectKDTInfo& e) { return e.kdt.iKDT_Num == number; });
}

bool patternNameSelected(const ListSelectState& s, const QString& name)
{
    return std::any_of(s.SelectPatternList.begin(), s.SelectPatternList.end(),
        [&](const SelectPatternInfo& e) { return e.pattern.sName == name; });
}

// A pattern without a name never counts as the user's own.
bool ownPattern(const ListSelectState& s, const PatternEntry& p)
{
    return p.sOwner == s.loginUser && !p.sName.isEmpty();
}

// Exchanges the entries shown at rows a and b (from 0) of an ordered list.
template <class Entry> void swapRows(std::vector<Entry>& list, int a, int b)
{
    // Finds entries by their iOrder value, not by position in the vector. If either row has no
    // entry, nothing changes.
    auto at = [&](int order) {
        return std::find_if(list.begin(), list.end(), [&](const Entry& e) { return e.iOrder == order; });
    };
    auto ea = at(a);
    auto eb = at(b);
    if (ea != list.end() && eb != list.end())
        std::swap(ea->iOrder, eb->iOrder);
}

// Using any arrow makes both OK and Cancel available.
void arrowUsed(ListSelectState& s)
{
    s.okEnabled = true;
    s.cancelEnabled = true;
}

} // namespace

bool isRecorderMode(const ListSelectState& s)
{
    return s.iMode == ModeRecorders;
}

std::optional<QString> prepareRecorders(ListSelectState& s, int16_t iMode, const QString& sNVRList,
    bool bSortByID, std::span<const RecorderSlot> kdtEditList)
{
    // The old selection is dropped before parsing, so a failing parse leaves only the entries read
    // before the bad item.
    s.SelectKDTList.clear();
    s.bSortByID = bSortByID;
    s.iMode = iMode;
    s.KDTEditList.assign(kdtEditList.begin(), kdtEditList.end());
    if (sNVRList.isEmpty())
        return std::nullopt;
    // Items are trimmed before conversion, so "3, 5" selects 3 and 5. A number with no slot is
    // skipped, and a repeated number is added again.
    for (const QString& item : sNVRList.split(',')) {
        bool ok = false;
        const int number = item.trimmed().toInt(&ok);
        if (!ok)
            return QStringLiteral("Type mismatch: \"%1\" is not a recorder number").arg(item);
        // The match is by number alone; the slot's address is not looked at.
        for (const auto& slot : s.KDTEditList) {
            if (slot.iKDT_Num == number) {
                // The new entry's order is its position in the selection so far.
                s.SelectKDTList.push_back({ slot, static_cast<int16_t>(s.SelectKDTList.size()) });
                break;
            }
        }
    }
    return std::nullopt;
}

void preparePatterns(ListSelectState& s, int16_t iMode, std::span<const PatternEntry> patternList,
    const QString& sPatternList, bool bSortByID, const QString& loginUser)
{
    s.bSortByID = bSortByID;
    s.iMode = iMode;
    s.loginUser = loginUser;
    s.PatternSource.assign(patternList.begin(), patternList.end());
    s.SelectPatternList.clear();
    if (sPatternList.isEmpty())
        return;
    // Names are compared untrimmed, so "a, b" looks for " b". Only the first owned match for each
    // name is taken.
    for (const QString& name : sPatternList.split(',')) {
        for (const auto& p : s.PatternSource) {
            if (ownPattern(s, p) && p.sName == name) {
                s.SelectPatternList.push_back({ p, static_cast<int16_t>(s.SelectPatternList.size()) });
                break;
            }
        }
    }
}

// Counts the non-empty sub-channel addresses of every slot with that number. Each slot is checked
// up to the smallest of its channel maximum, kMaxChannels and its address vector's size.
int channelCount(const ListSelectState& s, int recorderNumber)
{
    int count = 0;
    for (const auto& slot : s.KDTEditList) {
        if (slot.iKDT_Num != recorderNumber)
            continue;
        const int n = std::min<int>({ slot.iKDT_Maxchannel, ListSelectState::kMaxChannels,
            static_cast<int>(slot.sSub_CH_IP.size()) });
        for (int j = 0; j < n; ++j)
            count += slot.sSub_CH_IP[static_cast<size_t>(j)].isEmpty() ? 0 : 1;
    }
    return count;
}

void fillLists(ListSelectState& s)
{
    auto& total = s.rows[TotalList];
    auto& chosen = s.rows[SelectedList];
    total.clear();
    chosen.clear();
    s.selection[TotalList].clear();
    s.selection[SelectedList].clear();
    if (isRecorderMode(s)) {
        for (const auto& slot : s.KDTEditList) {
            // A slot without an address, or one already selected, is not a candidate.
            if (!slot.sKDT_IP.isEmpty() && !recorderSelected(s, slot.iKDT_Num))
                total.push_back({ slot.iKDT_Num, channelCount(s, slot.iKDT_Num), slot.sKDT_Name });
        }
        // Renumbering a copy leaves SelectKDTList as it is while still producing the rows in
        // order.
        auto ordered = s.SelectKDTList;
        renumber(ordered);
        if (s.bSortByID) {
            // Sorting by ID scans numbers 1 to 16 only, so a selected recorder numbered outside
            // that range gets no row.
            for (int n = 1; n <= 16; ++n) {
                auto it = std::find_if(ordered.begin(), ordered.end(),
                    [&](const SelectKDTInfo& e) { return e.kdt.iKDT_Num == n; });
                if (it != ordered.end())
                    chosen.push_back({ n, channelCount(s, n), it->kdt.sKDT_Name });
            }
        } else {
            for (const auto& e : ordered)
                chosen.push_back({ e.kdt.iKDT_Num, channelCount(s, e.kdt.iKDT_Num), e.kdt.sKDT_Name });
        }
        return;
    }
    for (const auto& p : s.PatternSource) {
        // For wall patterns, only splits up to kWallSplitLimit are candidates.
        if (ownPattern(s, p) && !patternNameSelected(s, p.sName)
            && (s.iMode != ModeWallPatterns || p.iSplit <= ListSelectState::kWallSplitLimit))
            total.push_back({ p.iID, p.iSplit, p.sName });
    }
    auto ordered = s.SelectPatternList;
    renumber(ordered);
    if (s.bSortByID) {
        // IDs run from 1 to the pattern count, and entries that share an ID each get a row.
        for (int id = 1; id <= static_cast<int>(s.PatternSource.size()); ++id) {
            for (const auto& e : ordered) {
                if (e.pattern.iID == id)
                    chosen.push_back({ id, e.pattern.iSplit, e.pattern.sName });
            }
        }
    } else {
        for (const auto& e : ordered)
            chosen.push_back({ e.pattern.iID, e.pattern.iSplit, e.pattern.sName });
    }
}

void activate(ListSelectState& s)
{
    fillLists(s);
    s.focus.reset();
}

// The clicked list takes the whole selection and the other list's selection is cleared. Add needs
// rows in the candidate list; remove, down and up need rows in the selected list.
void listClicked(ListSelectState& s, ListSide side, std::set<int> selectedRows)
{
    const bool any = !selectedRows.empty();
    s.selection[side] = std::move(selectedRows);
    if (side == TotalList) {
        s.addEnabled = any;
        s.removeEnabled = s.downEnabled = s.upEnabled = false;
        s.selection[SelectedList].clear();
    } else {
        s.addEnabled = false;
        s.removeEnabled = s.downEnabled = s.upEnabled = any;
        s.selection[TotalList].clear();
    }
    s.focus = side;
}

void columnClicked(ListSelectState& s)
{
    // A heading click drops both selections and disables every arrow, leaving OK and Cancel as
    // they were.
    s.selection[TotalList].clear();
    s.selection[SelectedList].clear();
    s.addEnabled = s.removeEnabled = s.downEnabled = s.upEnabled = false;
}

void addSelected(ListSelectState& s)
{
    s.addEnabled = s.downEnabled = s.upEnabled = false;
    for (int row : s.selection[TotalList]) {
        // Row numbers outside the last fill are skipped.
        if (row < 0 || static_cast<size_t>(row) >= s.rows[TotalList].size())
            continue;
        const ListRow& r = s.rows[TotalList][static_cast<size_t>(row)];
        if (isRecorderMode(s)) {
            auto slot = std::find_if(s.KDTEditList.begin(), s.KDTEditList.end(),
                [&](const RecorderSlot& k) { return k.iKDT_Num == r.id; });
            if (slot != s.KDTEditList.end())
                s.SelectKDTList.push_back({ *slot, static_cast<int16_t>(s.SelectKDTList.size()) });
        } else {
            // The pattern is rebuilt from the row's ID, split and name, so its other fields keep
            // their defaults.
            PatternEntry p;
            p.iID = static_cast<int16_t>(r.id);
            p.iSplit = static_cast<int16_t>(r.middle);
            p.sName = r.name;
            s.SelectPatternList.push_back({ p, static_cast<int16_t>(s.SelectPatternList.size()) });
        }
    }
    // Refilling moves the added rows from the candidate list into the selected list and clears
    // both selections.
    fillLists(s);
    s.focus = SelectedList;
    arrowUsed(s);
}

void removeSelected(ListSelectState& s)
{
    s.removeEnabled = s.downEnabled = s.upEnabled = false;
    // Rows are turned into IDs first, so in pattern mode every entry with a removed ID goes.
    // Renumbering then closes up the remaining orders.
    std::set<int> ids;
    for (int row : s.selection[SelectedList]) {
        if (row >= 0 && static_cast<size_t>(row) < s.rows[SelectedList].size())
            ids.insert(s.rows[SelectedList][static_cast<size_t>(row)].id);
    }
    if (isRecorderMode(s)) {
        std::erase_if(s.SelectKDTList, [&](const SelectKDTInfo& e) { return ids.count(e.kdt.iKDT_Num) > 0; });
        renumber(s.SelectKDTList);
    } else {
        std::erase_if(
            s.SelectPatternList, [&](const SelectPatternInfo& e) { return ids.count(e.pattern.iID) > 0; });
        renumber(s.SelectPatternList);
    }
    fillLists(s);
    s.focus = TotalList;
    arrowUsed(s);
}

void moveSelected(ListSelectState& s, bool down)
{
    const int n = static_cast<int>(s.rows[SelectedList].size());
    const std::set<int> selected = s.selection[SelectedList];
    std::set<int> noted;
    int k = 0;
    // Swaps by order value in whichever list the current mode uses.
    auto exchange = [&](int a, int b) {
        if (isRecorderMode(s))
            swapRows(s.SelectKDTList, a, b);
        else
            swapRows(s.SelectPatternList, a, b);
    };
    // Rows counted from 1 as p; a block of selected rows moves as a whole and a block at
    // the end it moves towards stays.
    for (int step = 0; step < n; ++step) {
        const int p = down ? n - step : step + 1;
        if (!selected.count(p - 1))
            continue;
        // Example with 4 rows and rows 1 and 2 (from 0) selected, moving down. At p = 3, k = 0 < 4
        // - 3, so rows 2 and 3 swap; at p = 2, k = 1 < 2, so rows 1 and 2 swap. Rows 2 and 3 end
        // up selected. A selected last row fails k < 0 and stays where it is.
        if (down && k < n - p) {
            exchange(p - 1, p);
            noted.insert(p);
        } else if (!down && k < p - 1) {
            exchange(p - 1, p - 2);
            noted.insert(p - 2);
        } else {
            noted.insert(p - 1);
        }
        ++k;
    }
    const bool add = s.addEnabled, remove = s.removeEnabled, dn = s.downEnabled, up = s.upEnabled;
    fillLists(s);
    // After refilling, the moved rows' new positions become the selection, so render keeps them
    // selected.
    s.selection[SelectedList] = noted;
    s.addEnabled = add;
    s.removeEnabled = remove;
    s.downEnabled = dn;
    s.upEnabled = up;
    s.focus = SelectedList;
    arrowUsed(s);
}

QString resultText(const ListSelectState& s)
{
    QStringList parts;
    // Built from the displayed selected rows, so with bSortByID the result comes in ID order.
    // Recorders give numbers and patterns give names, joined by commas.
    for (const auto& r : s.rows[SelectedList])
        parts << (isRecorderMode(s) ? QString::number(r.id) : r.name);
    return parts.join(',');
}

OkOutcome pressOk(ListSelectState& s)
{
    s.okEnabled = false;
    s.cancelEnabled = false;
    // Only a single selected row is refused; Cancel is then enabled again and focus returns to the
    // selected list. Zero rows, or two or more, close the dialog.
    if (s.rows[SelectedList].size() == 1) {
        s.cancelEnabled = true;
        s.focus = SelectedList;
        return OkOutcome::Refused;
    }
    return OkOutcome::Close;
}

void pressCancel(ListSelectState& s)
{
    s.okEnabled = false;
    s.cancelEnabled = false;
}

CloseOutcome closeRequested(const ListSelectState& s)
{
    // An enabled OK means an arrow was used since opening or since a refused OK, so closing asks
    // to save. Otherwise an enabled Cancel cancels, and with both disabled the close is ignored.
    if (s.okEnabled)
        return CloseOutcome::AskToSave;
    if (s.cancelEnabled)
        return CloseOutcome::Cancel;
    return CloseOutcome::AlreadyClosing;
}

} // namespace common::dialogs
