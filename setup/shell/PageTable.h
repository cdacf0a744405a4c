#pragma once
// The set-up program's menu entries and pages as data. Each family adds its own entries
// (see its Pages.cpp); the shell only reads the table, so a new page touches one folder.
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class QWidget;

namespace setup::shell {

// The menu has thirteen rows; rows 0-11 show a page, row 12 ends the program.
inline constexpr int kMenuEntries = 13;
inline constexpr int kExitEntry = 12;

// Who sees a menu row (the logged-in user's group rights and the edition switch).
enum class MenuRule : uint8_t {
    SettingRight, // groups with the Setting right
    SettingRightAndEdition, // the same, and only in the video-wall edition
    ExportRight, // groups with the Export right, with or without Setting
    Everyone, // every group
};

// What opening a page needs beyond seeing its row.
enum class OpenRule : uint8_t {
    None,
    KDVControlRight, // refused with "Unauthorised" without the right
};

struct PageInfo {
    int entry = -1; // menu row and page index
    int16_t menuText = 0; // text number of the caption; 0: `fixedCaption`
    std::string_view fixedCaption {};
    std::string_view family {}; // the folder that owns the page
    MenuRule menu = MenuRule::SettingRight;
    OpenRule open = OpenRule::None;
};

// Builds a page's widget under `parent` (which owns it). Unset: the page is not built yet
// and the shell shows a placeholder that says so.
using PageFactory = std::function<QWidget*(QWidget* parent)>;

struct PageEntry {
    PageInfo info;
    PageFactory make;
};

class PageTable {
public:
    // Adds an entry; false when its row is outside 0-12 or already taken.
    bool add(PageEntry entry);
    const PageEntry* find(int entry) const;
    // Every entry in row order.
    std::vector<const PageEntry*> rows() const;
    // Rows 0-12 without an entry (empty when the table is complete).
    std::vector<int> missingRows() const;

private:
    std::vector<PageEntry> entries_;
};

} // namespace setup::shell
