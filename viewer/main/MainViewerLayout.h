#pragma once
// The main viewer's controls as data: every control's name, kind, parent, rectangle in twips
// and text number. Controls whose place follows the window's size carry no rectangle here;
// SkinLayout places them. The menu's entries, one row each, are kMenuEntries.
#include "viewer/main/FormLayout.h"

#include <array>
#include <span>

namespace viewer::main {

// ---- Main menu ----
struct MenuEntry {
    int index;
    int page; // 0 MENU, 5 SYSTEM
    int textId; // 0: the fixed caption "KDV"
    int labelTop, barTop, iconTop; // twips
};
inline constexpr std::array<MenuEntry, 12> kMenuEntries { {
    { 0, 0, 100, 990, 822, 860 },
    { 1, 0, 101, 1710, 1542, 1580 },
    { 2, 0, 102, 2430, 2262, 2300 },
    { 3, 0, 103, 3150, 2982, 3020 },
    { 4, 0, 749, 3870, 3702, 3740 },
    { 11, 0, 0, 4560, 4422, 4462 },
    { 5, 0, 51, 5310, 5142, 5182 },
    { 6, 5, 123, 988, 822, 860 },
    { 7, 5, 748, 1708, 1542, 1580 },
    { 8, 5, 124, 2428, 2262, 2300 },
    { 9, 5, 125, 3148, 2982, 3020 },
    { 10, 5, 750, 3868, 3702, 3740 },
} };

std::span<const ControlSpec> MainViewerControls();

} // namespace viewer::main
