#pragma once
// Where the e-map page's controls stand, in twips inside the page frame: the one place of
// its geometry.
#include "setup/shell/ShellLayout.h"

#include <string_view>

namespace setup::emap::PageLayout {

using setup::shell::TwipsRect;

struct Control {
    std::string_view name;
    TwipsRect rect;
    int text = 0; // caption text number, 0 none
};

inline constexpr TwipsRect Tabs { 45, 60, 9885, 8520 };
// Inside a tab page.
inline constexpr Control Tree { "TreeView_Emap", { 120, 120, 4200, 7700 } };
inline constexpr Control GroupFrame { "Frame_EmapGroup", { 4440, 120, 5040, 7700 }, 706 };
// Inside the group frame.
inline constexpr Control NameCaption { "lbEmapName", { 120, 300, 1500, 300 }, 630 };
inline constexpr Control Name { "Text_EmapName", { 1680, 240, 3200, 345 } };
inline constexpr Control MemberCaption { "lbEmapMember", { 120, 780, 1500, 300 }, 707 };
inline constexpr Control Members { "ListView_EmapGroup", { 120, 1140, 4760, 4500 } };
inline constexpr Control GroupModify { "Frame_GroupModify", { 120, 5800, 4760, 1700 } };
inline constexpr Control GroupNameCaption { "lbEmapGroupName", { 120, 300, 1500, 300 }, 630 };
inline constexpr Control GroupName { "Text_EmapGroupName", { 1680, 240, 2960, 345 } };
inline constexpr Control Add { "Cmd_EmapGroup_0", { 300, 960, 1300, 400 }, 385 };
inline constexpr Control Modify { "Cmd_EmapGroup_1", { 1730, 960, 1300, 400 }, 387 };
inline constexpr Control Remove { "Cmd_EmapGroup_2", { 3160, 960, 1300, 400 }, 386 };
// The map tab.
inline constexpr Control MapChoice { "Cmb_EmapGroupSel", { 120, 240, 4200, 345 } };
inline constexpr Control Canvas { "Frame_EmapRange", { 120, 960, 9615, 7005 } };
// Below the tabs.
inline constexpr Control Ok { "lbEmapApply_0", { 6840, 8700, 1300, 420 }, 755 };
inline constexpr Control Cancel { "lbEmapApply_1", { 8280, 8700, 1300, 420 }, 475 };

} // namespace setup::emap::PageLayout
