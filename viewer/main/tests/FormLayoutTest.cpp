// Controls built from layout rows: kinds, parents, pixels from twips, text numbers, and the
// main viewer's own table.
#include "viewer/main/FormLayout.h"
#include "viewer/main/MainViewerLayout.h"

#include "common/lang/FormCaptions.h"
#include "tests/support/QtApp.h"

#include <QComboBox>
#include <QLineEdit>
#include <QStackedWidget>

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace viewer::main {
namespace {

// Geometry is given in twips and converted at 15 per pixel, so {150, 300, 3000, 1500} becomes (10,
// 20, 200, 100) and {1350, 570, 1875, 330} becomes (90, 38, 125, 22). Page rows become the stack's
// pages in row order. Text number 767 used as a tool tip is stored in the tag property as
// "ToolTip:767", and the caption text "10" becomes the edit's text.
TEST(FormLayout, BuildsRowsUnderTheirParentsInPixels)
{
    dv::test::qtApp();
    static constexpr ControlSpec rows[] = {
        { "Tabs", ControlKind::Stack, "", { 150, 300, 3000, 1500 } },
        { "Tabs_page0", ControlKind::Page, "Tabs", {} },
        { "Tabs_page1", ControlKind::Page, "Tabs", {} },
        { "cmbChoice", ControlKind::Combo, "Tabs_page1", { 1350, 570, 1875, 330 }, 767, TextUse::ToolTip },
        { "txtDwell", ControlKind::Edit, "Tabs_page0", { 150, 360, 750, 330 }, 0, TextUse::Caption, "10" },
        { "Marker", ControlKind::Picture, "Tabs_page0", { 0, 90, 0, 0 } },
    };
    QWidget root;
    // The third argument is left empty, so no factory is supplied.
    const FormControls c = BuildControls(root, rows, {});
    auto* tabs = c.get<QStackedWidget>("Tabs");
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(tabs->geometry(), QRect(10, 20, 200, 100));
    EXPECT_EQ(tabs->count(), 2);
    EXPECT_EQ(c.find("cmbChoice")->parentWidget(), tabs->widget(1));
    EXPECT_EQ(c.find("cmbChoice")->geometry(), QRect(90, 38, 125, 22));
    EXPECT_EQ(c.find("cmbChoice")->property(Module_PublicFunction::kTagProperty).toString(), "ToolTip:767");
    EXPECT_EQ(c.get<QLineEdit>("txtDwell")->text(), "10");
    // A zero size still takes its position: 90 twips down is 6 pixels.
    EXPECT_EQ(c.find("Marker")->pos(), QPoint(0, 6));
    EXPECT_EQ(c.find("Marker")->objectName(), "Marker");
    // A name that no row declared gives nullptr.
    EXPECT_EQ(c.find("none"), nullptr);
}

// A row whose parent appears only later throws std::logic_error. So does a Custom row when no
// factory is passed.
TEST(FormLayout, ParentMustComeFirst)
{
    dv::test::qtApp();
    static constexpr ControlSpec rows[] = {
        { "lbOrphan", ControlKind::Label, "Later", {} },
        { "Later", ControlKind::Frame, "", {} },
    };
    QWidget root;
    EXPECT_THROW(BuildControls(root, rows, {}), std::logic_error);
    static constexpr ControlSpec custom[] = { { "Video", ControlKind::Custom, "", {} } };
    EXPECT_THROW(BuildControls(root, custom, {}), std::logic_error); // no factory builds it
}

// Checks the main viewer's table without building it. Every name must be unique, and every parent
// must be named in an earlier row, which is the order BuildControls requires.
TEST(FormLayout, MainViewerNamesEachControlOnce)
{
    std::set<std::string> names;
    for (const auto& row : MainViewerControls()) {
        EXPECT_TRUE(names.insert(std::string(row.name)).second) << row.name;
        if (!row.parent.empty()) {
            EXPECT_TRUE(names.count(std::string(row.parent))) << row.name << " before " << row.parent;
        }
    }
    EXPECT_TRUE(names.count("TabPTZ_page1"));
}

} // namespace
} // namespace viewer::main
