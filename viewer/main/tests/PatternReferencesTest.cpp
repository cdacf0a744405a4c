// The main viewer's pattern page on a real database: deleting a pattern rewrites a full-screen
// window's pattern sequence, saves the default start whose full-screen start mode it changed,
// and has that window reload its sequence through the full-screen port.
#include "viewer/main/Form_MainViewer.h"

#include "common/views/DefaultStart.h"
#include "common/views/FullScreen.h"
#include "common/views/FullscreenSEQ.h"
#include "common/views/Patterns.h"
#include "common/views/tests/ViewTestSupport.h"
#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/main/tests/MainViewerRig.h"
#include "viewer/sequence/PatternPanel.h"
#include "viewer/sequence/Patterns.h"

#include <gtest/gtest.h>

namespace viewer::main {
namespace {

class ReloadSpy : public fullscreen::FullScreenWindows {
public:
    std::vector<int16_t> reloaded;
    void ReloadPatternSequence(int16_t n) override { reloaded.push_back(n); }
};

class MainViewerPatterns : public viewtest::ViewFixture { };

TEST_F(MainViewerPatterns, ADeleteRewritesAFullScreenSequenceAndReloadsItsWindow)
{
    using namespace Module_DB_Access;
    dv::test::qtApp();
    for (int32_t c : { 0, 1, 2 })
        viewer::live::test::AddChannel(c);
    GetMyPattern(0, "alice");
    for (const char* n : { "Gate", "Yard", "Door" })
        viewer::sequence::AddPattern(PatternList(), "alice", n, 4, "0,1,2,-1");
    SaveMyPattern(0, "alice");
    FullScreenList().resize(2);
    for (int16_t w : { 0, 1 }) {
        FullscreenSEQInfo fs;
        fs.ID = w + 1;
        fs.UserName = "alice";
        fs.FullscreenID = w;
        fs.PatternList = w == 0 ? "1,3" : "1,2"; // window 0 loses "Door" (3) and keeps one
        SaveFullscreenSEQByPattern(0, "alice", fs);
    }
    GetDefaultStart(2);
    DefaultStartInfo().iFullScreenStartSEQ = { 3, 3 };
    SaveDefaultStart();

    ReloadSpy spy;
    MainViewerPorts ports;
    ports.fullScreen = &spy;
    test::MainViewerRig rig(ports);
    auto& panel = rig.window->patternPanel();
    panel.Grid_Pattern_Set();
    int row = 1;
    while (row < panel.grid().Rows() && panel.grid().TextMatrix(row, 2) != QStringLiteral("Door"))
        ++row;
    ASSERT_LT(row, panel.grid().Rows());
    panel.grid().setRow(row);
    panel.Img_Pattern_Click(1);

    EXPECT_EQ(spy.reloaded, (std::vector<int16_t> { 0 }));
    FullscreenSEQInfo back;
    GetMyFullscreenSEQByPattern(0, "alice", 0, back);
    EXPECT_EQ(back.PatternList, "");
    GetMyFullscreenSEQByPattern(0, "alice", 1, back);
    EXPECT_EQ(back.PatternList, "1,2");
    GetDefaultStart(2); // what was saved
    EXPECT_EQ(DefaultStartInfo().iFullScreenStartSEQ, (std::vector<int16_t> { 0, 3 }));
}

} // namespace
} // namespace viewer::main
