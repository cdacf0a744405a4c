/*
 * Pure decisions behind the main window. A group's database flags become MenuRights, which
 * together with the edition switch decide each row's visibility, the first page and what a click
 * does. PageShown then moves both the page and the indicator to the page that was shown.
 */
#include "setup/shell/ShellState.h"

#include "common/db/Records.h"

namespace setup::shell {

MenuRights RightsOfGroup(std::span<const Module_DB_Access::GroupInfo> groups, int groupIndex)
{
    // A negative or too-large index yields all-false rights, so that user sees only Everyone rows
    // and starts on the Startup page.
    if (groupIndex < 0 || static_cast<size_t>(groupIndex) >= groups.size())
        return {};
    const auto& g = groups[static_cast<size_t>(groupIndex)];
    // Only the value 1 counts as a right; any other stored value reads as false.
    return { .setting = g.Setting == 1, .exportRight = g.Export == 1, .kdvControl = g.KDVControl == 1 };
}

bool RowVisible(const PageInfo& page, MenuRights rights, bool videoWallEdition)
{
    switch (page.menu) {
    case MenuRule::SettingRight:
        return rights.setting;
    case MenuRule::SettingRightAndEdition:
        return rights.setting && videoWallEdition;
    case MenuRule::ExportRight:
        return rights.exportRight;
    case MenuRule::Everyone:
        return true;
    }
    // Reached only for a value outside the listed rules; such a row stays hidden.
    return false;
}

std::vector<int> VisibleRows(const PageTable& table, MenuRights rights, bool videoWallEdition)
{
    std::vector<int> out;
    for (const auto* e : table.rows())
        if (RowVisible(e->info, rights, videoWallEdition))
            out.push_back(e->info.entry);
    return out;
}

int StartPage(MenuRights rights)
{
    return rights.setting ? kSystemPage : kStartupPage;
}

ClickResult OnMenuClick(const ShellState& state, const PageTable& table, int row, MenuRights rights)
{
    // Exit is tested before the table lookup, so it asks even when row 12 has no entry.
    if (row == kExitEntry)
        return { ClickOutcome::AskExit, state.currentPage };
    const auto* entry = table.find(row);
    if (!entry)
        return { ClickOutcome::Stay, state.currentPage };
    // The right is checked before the current-page test, so a user without it who clicks the page
    // already shown still gets Unauthorised.
    if (entry->info.open == OpenRule::KDVControlRight && !rights.kdvControl)
        return { ClickOutcome::Unauthorised, state.currentPage };
    if (row == state.currentPage)
        return { ClickOutcome::Stay, state.currentPage };
    return { ClickOutcome::ShowPage, row };
}

ShellState PageShown(ShellState state, int page)
{
    state.currentPage = page;
    state.indicatorRow = page;
    return state;
}

} // namespace setup::shell
