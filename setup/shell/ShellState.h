#pragma once
// The main window's decisions without its widgets: which menu rows the user sees, where
// they stand, which page opens first, and what a click on a row does.
#include "setup/shell/PageTable.h"

#include <cstdint>
#include <span>
#include <vector>

namespace Module_DB_Access {
struct GroupInfo;
}

namespace setup::shell {

// The rights of the logged-in user's group that the menu reads.
struct MenuRights {
    bool setting = false;
    bool exportRight = false;
    bool kdvControl = false;
    bool operator==(const MenuRights&) const = default;
};

// The rights of group `groupIndex`; an index outside the list counts as a group without rights.
MenuRights RightsOfGroup(std::span<const Module_DB_Access::GroupInfo> groups, int groupIndex);

bool RowVisible(const PageInfo& page, MenuRights rights, bool videoWallEdition);
// The visible rows in order.
std::vector<int> VisibleRows(const PageTable& table, MenuRights rights, bool videoWallEdition);

inline constexpr int kSystemPage = 0;
inline constexpr int kStartupPage = 8;
// The System page for groups with the Setting right, the Startup page for the others.
int StartPage(MenuRights rights);

struct ShellState {
    int currentPage = -1; // none shown yet
    int indicatorRow = -1;
};

enum class ClickOutcome : uint8_t {
    Stay, // the page is already shown, or the row has no page
    ShowPage, // open `page`
    Unauthorised, // refuse with text 139, indicator back on the current page
    AskExit, // ask text 509 before the close sequence
};

struct ClickResult {
    ClickOutcome outcome = ClickOutcome::Stay;
    int page = -1;
    bool operator==(const ClickResult&) const = default;
};

ClickResult OnMenuClick(const ShellState& state, const PageTable& table, int row, MenuRights rights);
// The state after `page` was shown.
ShellState PageShown(ShellState state, int page);

} // namespace setup::shell
