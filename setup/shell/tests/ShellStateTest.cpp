/*
 * Tests the shell's pure decisions against a sample table with one row per rule. It covers table
 * limits, row visibility by rights and edition, rights read from group records, the start page,
 * menu clicks and the twips layout.
 */
#include "setup/shell/ShellState.h"
#include "common/db/Records.h"
#include "setup/shell/ShellLayout.h"

#include <gtest/gtest.h>

#include <vector>

using namespace setup::shell;

namespace {

// Rows with each rule, owned by made-up families.
PageTable SampleTable()
{
    // Rows 2-7 stay empty, so a click on row 5 takes the no-entry path.
    PageTable t;
    t.add({ { .entry = 0, .menuText = 330, .family = "shell" }, {} });
    t.add({ { .entry = 1, .fixedCaption = "NVR", .family = "nvr" }, {} });
    t.add({ { .entry = 8, .menuText = 693, .family = "layout", .menu = MenuRule::Everyone }, {} });
    t.add({ { .entry = 9, .menuText = 752, .family = "layout", .menu = MenuRule::SettingRightAndEdition },
        {} });
    // Row 10 is visible with the Setting right but needs KDVControl to open.
    t.add({ { .entry = 10, .menuText = 797, .family = "decoder", .open = OpenRule::KDVControlRight }, {} });
    t.add({ { .entry = 11, .menuText = 814, .family = "tools", .menu = MenuRule::ExportRight }, {} });
    t.add({ { .entry = 12, .menuText = 51, .family = "shell", .menu = MenuRule::Everyone }, {} });
    return t;
}

} // namespace

TEST(PageTable, RefusesRowsOutsideTheMenuAndRowsTakenTwice)
{
    PageTable t;
    // Row 3 takes one slot. The duplicate and the rows -1 and 13 are refused, which leaves 12 rows
    // missing.
    EXPECT_TRUE(t.add({ { .entry = 3 }, {} }));
    EXPECT_FALSE(t.add({ { .entry = 3 }, {} }));
    EXPECT_FALSE(t.add({ { .entry = -1 }, {} }));
    EXPECT_FALSE(t.add({ { .entry = kMenuEntries }, {} }));
    EXPECT_EQ(t.rows().size(), 1u);
    EXPECT_EQ(t.missingRows().size(), static_cast<size_t>(kMenuEntries - 1));
}

TEST(ShellState, VisibleRowsFollowTheGroupsRightsAndTheEdition)
{
    const auto t = SampleTable();
    struct Case {
        MenuRights rights;
        bool edition;
        std::vector<int> rows;
    };
    // In the last case, no rights and no edition keep only the Everyone rows 8 and 12. With
    // Setting alone, 11 drops out for lack of Export. Row 9 appears only when Setting and the
    // edition are both on.
    const std::vector<Case> cases {
        { { .setting = true, .exportRight = true }, false, { 0, 1, 8, 10, 11, 12 } },
        { { .setting = true, .exportRight = false }, false, { 0, 1, 8, 10, 12 } },
        { { .setting = true, .exportRight = true }, true, { 0, 1, 8, 9, 10, 11, 12 } },
        { { .setting = false, .exportRight = true }, true, { 8, 11, 12 } },
        { {}, false, { 8, 12 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ(VisibleRows(t, c.rights, c.edition), c.rows);
}

TEST(ShellState, RightsOfAGroupOutsideTheListAreNone)
{
    std::vector<Module_DB_Access::GroupInfo> groups(2);
    // Setting and KDVControl stored as 1 read as true, while group 0 is left as constructed and
    // gives no rights.
    groups[1].Setting = 1;
    groups[1].KDVControl = 1;
    EXPECT_EQ(RightsOfGroup(groups, 1), (MenuRights { .setting = true, .kdvControl = true }));
    EXPECT_EQ(RightsOfGroup(groups, 0), MenuRights {});
    // Index 2 is one past a list of two and -1 is below it; both give empty rights.
    EXPECT_EQ(RightsOfGroup(groups, 2), MenuRights {});
    EXPECT_EQ(RightsOfGroup(groups, -1), MenuRights {});
    EXPECT_EQ(StartPage({ .setting = true }), kSystemPage);
    EXPECT_EQ(StartPage({}), kStartupPage);
}

TEST(ShellState, MenuClicks)
{
    const auto t = SampleTable();
    // PageShown on a default state puts both the page and the indicator on row 0.
    const auto state = PageShown({}, 0);
    const MenuRights all { .setting = true, .exportRight = true, .kdvControl = true };
    EXPECT_EQ(OnMenuClick(state, t, 1, all), (ClickResult { ClickOutcome::ShowPage, 1 }));
    EXPECT_EQ(OnMenuClick(state, t, 0, all), (ClickResult { ClickOutcome::Stay, 0 }));
    // Row 5 has no entry, so the click stays on page 0.
    EXPECT_EQ(OnMenuClick(state, t, 5, all), (ClickResult { ClickOutcome::Stay, 0 }))
        << "row without an entry";
    EXPECT_EQ(OnMenuClick(state, t, 10, all), (ClickResult { ClickOutcome::ShowPage, 10 }));
    // With Setting but no KDVControl, row 10 is refused and the page stays 0.
    EXPECT_EQ(
        OnMenuClick(state, t, 10, { .setting = true }), (ClickResult { ClickOutcome::Unauthorised, 0 }));
    EXPECT_EQ(OnMenuClick(state, t, kExitEntry, all).outcome, ClickOutcome::AskExit);
    EXPECT_EQ(PageShown(state, 10).currentPage, 10);
}

TEST(ShellLayout, VisibleRowsStackWithoutGaps)
{
    EXPECT_EQ(MenuRowRect(0), (TwipsRect { 570, 1080, 3885, 495 }));
    // Row 3 lies three heights of 495 below the first row, at 2565.
    EXPECT_EQ(MenuRowRect(3).top, 1080 + 3 * 495);
    // Page 2 falls in the wider range 1-3, while page 4 gets 9975.
    EXPECT_EQ(PageRect(2).width, 9990);
    EXPECT_EQ(PageRect(4).width, 9975);
}
