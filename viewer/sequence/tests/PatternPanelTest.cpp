// The pattern page on a live grid: a pattern made from the grid's layout, applied again,
// a comma refused as it is typed, and a delete ignored while a new pattern is being named.
#include "viewer/sequence/PatternPanel.h"

#include "common/app/AppGlobals.h"
#include "common/views/ViewGlobals.h"
#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/tests/LiveTestSupport.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace viewer::sequence;

TEST(PatternPanelWidget, MakeApplyAndRefuseCommas)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    Module_DB_Access::ResetViewGlobals();
    common::app::setLoginUserName("alice");
    Module_DB_Access::PatternList() = { {} };
    Module_DB_Access::PatternList()[0].iID = -1;
    for (int32_t c : { 0, 1, 2, 3, 4 })
        viewer::live::test::AddChannel(c);
    viewer::live::test::FakeKernel kernel;
    viewer::live::LiveGrid grid;
    grid.resize(800, 600);
    grid.setKernel(&kernel);
    grid.setPrivilege([](int, int, int) { return true; });
    grid.Forminitial();
    grid.Timer_ChkConnect().stop();
    int32_t none = 0;
    grid.Video_Connect(4, none, 4, "3,-1,1,0");
    grid.ComponentLocation(4, 0);
    grid.showStoredLayout(4);

    QWidget page;
    auto* flex = new platform::flexgrid::FlexGrid(&page);
    flex->setObjectName("Grid_Pattern");
    (new QLineEdit(&page))->setObjectName("TxtPatternName");
    (new QLabel(&page))->setObjectName("Img_Pattern_0");
    (new QLabel(&page))->setObjectName("Img_Pattern_1");
    PatternPanel panel(page);
    panel.setLiveGrid(&grid);
    std::vector<QString> logged;
    PatternPanelHooks hooks;
    hooks.systemLog = [&](const QString& t) { logged.push_back(t); };
    panel.setHooks(hooks);
    page.show();

    panel.Img_Pattern_Click(0);
    EXPECT_EQ(panel.editorState().mode, PatternEditor::Mode::New);
    QTest::keyClicks(&panel.editor(), "Ga,te");
    EXPECT_EQ(panel.editor().text(), "Gate"); // the comma never reaches the name
    // Nor a pasted one: the paste is refused whole.
    QGuiApplication::clipboard()->setText(QStringLiteral("Ya,rd"));
    panel.editor().paste();
    EXPECT_EQ(panel.editor().text(), "Gate");
    // Delete while the new pattern is being named does nothing.
    flex->setRow(0);
    panel.Img_Pattern_Click(1);
    panel.TxtPatternName_Commit();
    auto& list = Module_DB_Access::PatternList();
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].sName, "Gate");
    EXPECT_EQ(list[0].iSplit, 4);
    EXPECT_EQ(list[0].sCHSequence, "3,-1,1,0");
    EXPECT_EQ(list[0].sOwner, "alice");
    EXPECT_EQ(logged, (std::vector<QString> { "Gate Pattern Created!" }));
    EXPECT_TRUE(panel.editor().isHidden());
    ASSERT_EQ(flex->Rows(), 2);
    EXPECT_EQ(flex->TextMatrix(1, 2), "Gate");

    // Apply it on another layout.
    grid.Video_Connect(4, none, 9, "4");
    grid.ComponentLocation(9, 0);
    flex->setRow(1);
    panel.Grid_Pattern_Click();
    EXPECT_EQ(grid.currentSplit(), 4);
    EXPECT_EQ(grid.connectState().MainPaneChannel(0), 3);
    EXPECT_EQ(grid.connectState().MainPaneChannel(1), -1);
    EXPECT_EQ(grid.connectState().MainPaneChannel(3), 0);
    Module_DB_Access::ResetGlobals();
    Module_DB_Access::ResetViewGlobals();
}
