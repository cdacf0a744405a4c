// The wall menu and the wall sequence against fake walls on a fake clock.
#include "viewer/videowall/VideoWallMenu.h"
#include "viewer/videowall/VideoWallSequence.h"

#include "common/lang/LangText.h"
#include "common/time/Clock.h"
#include "common/views/ViewGlobals.h"
#include "tests/support/QtApp.h"
#include "viewer/service/SessionGlobals.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

#include <map>
#include <vector>

namespace viewer::videowall {
namespace {

using namespace std::chrono_literals;

// Records each call that the sequence and the menu make, so the tests can compare them. Unset
// panes report channel -1 and digital PTZ off, as the base class does.
class FakeWalls : public WallWindows {
public:
    std::vector<std::pair<int, std::string>> shown;
    std::map<std::pair<int, int>, int32_t> channels;
    std::map<std::pair<int, int>, bool> digital;
    bool console = false;
    std::string dwell;
    std::vector<std::string> dwellShown;
    std::map<int, std::string> labels;
    std::vector<std::pair<int, std::string>> marked;

    void PatternVideo_Connect(int wall, const std::string& name) override { shown.push_back({ wall, name }); }
    int32_t PaneChannel(int wall, int pane) const override
    {
        const auto it = channels.find({ wall, pane });
        return it == channels.end() ? -1 : it->second;
    }
    bool PaneDigitalPtz(int wall, int pane) const override
    {
        const auto it = digital.find({ wall, pane });
        return it != digital.end() && it->second;
    }
    void SetPaneDigitalPtz(int wall, int pane, bool on) override { digital[{ wall, pane }] = on; }
    bool ConsoleOpen() const override { return console; }
    std::string DwellText() const override { return dwell; }
    void SetDwellText(const std::string& text) override
    {
        dwell = text;
        dwellShown.push_back(text);
    }
    void SetPatternLabel(int wall, const std::string& text) override { labels[wall] = text; }
    // Wall 0 always counts as selected, so only wall 0's patterns get highlighted.
    int SelectedScreen() const override { return 0; }
    void HighLightPattern(int wall, const std::string& name) override { marked.push_back({ wall, name }); }
};

class VideoWallTest : public ::testing::Test {
protected:
    // The four walls cover each branch of the step loop: a two-pattern list, a list too short to
    // cycle, a three-pattern list, and a closed wall. All positions start at 0 and no wall is
    // halted.
    void SetUp() override
    {
        dv::test::qtApp();
        viewer::service::ResetSessionGlobals();
        auto& walls = Module_DB_Access::VideoWallList();
        walls.assign(4, {});
        walls[0].sSEQPatternList = "A,B";
        walls[1].sSEQPatternList = "Solo"; // nothing to cycle
        walls[2].sSEQPatternList = "C,D,E";
        walls[3].sSEQPatternList = "F,G"; // not open
        viewer::service::VideoWallOpenFlags().assign({ true, true, true, false });
        viewer::service::VideoWallSEQPosition().assign(4, 0);
        viewer::service::VideoWallSEQHalted().assign(4, false);
    }
    void TearDown() override { Module_DB_Access::VideoWallList().clear(); }

    // removing reads the fixture field through this, so tests can change it between ticks. The
    // return is a prvalue, so C++17 builds the sequence in place; the QTimer member needs this,
    // and it keeps the pointer captured by the timeout lambda valid.
    VideoWallSequence sequence(bool edition)
    {
        WallSequenceContext c;
        c.walls = &walls;
        c.removing = [this] { return removing; };
        c.clock = &clock;
        c.patternWord = [] { return std::string("Pattern Name"); };
        return VideoWallSequence(c, edition);
    }
    // Ticks once a second for `seconds`, as the timer does.
    void run(VideoWallSequence& s, int seconds)
    {
        for (int i = 0; i < seconds; ++i) {
            // The clock advances before each tick, so n calls put the clock n seconds past the
            // previous step.
            clock.advance(1s);
            s.Timer_VW_SEQ_Timer();
        }
    }

    FakeWalls walls;
    common::time::FakeClock clock;
    int32_t removing = 0;
};

TEST_F(VideoWallTest, WithoutTheEditionTheTimerNeverRuns)
{
    auto s = sequence(false);
    s.Start();
    EXPECT_FALSE(s.Running());
}

TEST_F(VideoWallTest, OpenWallsStepTogetherPastAWallWithOnePattern)
{
    auto s = sequence(true);
    s.Start();
    EXPECT_TRUE(s.Running());
    // Wall 1 is skipped for having one pattern and wall 3 for being closed, so only walls 0 and 2
    // show.
    s.Timer_VW_SEQ_Timer(); // the first tick steps at once
    using Shown = std::vector<std::pair<int, std::string>>;
    EXPECT_EQ(walls.shown, (Shown { { 0, "A" }, { 2, "C" } }));
    // After 14 ticks, 14000 ms is still under the 15000 ms dwell.
    run(s, 14);
    EXPECT_EQ(walls.shown.size(), 2u);
    run(s, 1);
    EXPECT_EQ(walls.shown, (Shown { { 0, "A" }, { 2, "C" }, { 0, "B" }, { 2, "D" } }));
    walls.shown.clear();
    // Wall 0's position reached 2 after B and wrapped to 0, so it shows A again, while wall 2
    // reaches E.
    run(s, 15);
    EXPECT_EQ(walls.shown, (Shown { { 0, "A" }, { 2, "E" } })); // wall 0 wraps
    s.Stop();
}

TEST_F(VideoWallTest, RemovalsDelayTheStepAHaltedWallOnlyAdvances)
{
    auto s = sequence(true);
    s.Start();
    viewer::service::VideoWallSEQHalted()[2] = true;
    removing = 3;
    // Each tick sees the dwell as passed but 3 removals pending, so nothing shows and no step time
    // is recorded.
    run(s, 20);
    EXPECT_TRUE(walls.shown.empty());
    removing = 0;
    // One tick is enough because the dwell still counts as passed. Wall 2 is halted, so its
    // position moves to 1 without showing C.
    run(s, 1);
    EXPECT_EQ(walls.shown, (std::vector<std::pair<int, std::string>> { { 0, "A" } }));
    EXPECT_EQ(viewer::service::VideoWallSEQPosition()[2], 1);

    // The wall clock set back an hour does not hold the walls.
    clock.setWall(clock.wallNow() - 1h);
    // Only the monotonic time drives the dwell, so 15 ticks after the last step, wall 0 moves on
    // to B.
    run(s, 15);
    EXPECT_EQ(walls.shown.back(), (std::pair<int, std::string> { 0, "B" }));
}

TEST_F(VideoWallTest, TheConsoleCountsDownAndMarksThePattern)
{
    walls.console = true;
    auto s = sequence(true);
    s.Start();
    // This first tick fills the empty dwell field and then shows 15, since the elapsed time counts
    // as the full dwell. The clear drops those entries.
    s.Timer_VW_SEQ_Timer();
    walls.dwellShown.clear();
    run(s, 15);
    std::vector<std::string> expected;
    // Ticks 1 to 14 show 14 down to 1. The 15th reaches the dwell, shows 15 and steps wall 0 to B.
    for (int r = 14; r >= 1; --r)
        expected.push_back(std::to_string(r));
    expected.push_back("15");
    EXPECT_EQ(walls.dwellShown, expected);
    EXPECT_EQ(walls.labels[0], "Pattern Name:B");
    EXPECT_EQ(walls.marked.back(), (std::pair<int, std::string> { 0, "B" }));
}

TEST_F(VideoWallTest, TheMenuNamesWallAndChannelAndSwitchesDigitalPtz)
{
    VideoWallMenu menu(walls);
    auto* info = menu.menu()->findChild<QAction*>("mnu_Channelinfo");
    auto* digi = menu.menu()->findChild<QAction*>("mnu_DigiPTZ");
    // Pane (0,3) has no channel in the fake, so PaneChannel returns -1.
    menu.Prepare(0, 3);
    EXPECT_FALSE(info->isVisible());
    EXPECT_FALSE(digi->isEnabled());
    // Called directly because the menu is never shown here. Wall 0 gets the caption number 2.
    menu.mnu_VideoWall_Click();
    EXPECT_EQ(menu.menu()->findChild<QAction*>("mnu_VideoWall_display")->text(),
        Module_PublicFunction::GetLangText(752) + " 2");

    walls.channels[{ 1, 2 }] = 66;
    menu.Prepare(1, 2);
    EXPECT_TRUE(info->isVisible());
    EXPECT_EQ(info->text(), QString("NVR 2- CH 3"));
    EXPECT_TRUE(digi->isEnabled());
    EXPECT_FALSE(digi->isChecked());
    // The lambda undoes Qt's toggle, then the handler turns the stored state on and the mark
    // follows it.
    digi->trigger();
    EXPECT_TRUE(walls.PaneDigitalPtz(1, 2));
    EXPECT_TRUE(digi->isChecked());
    // A direct call flips the stored state back off and the mark with it.
    menu.mnu_DigiPTZ_Click();
    EXPECT_FALSE(walls.PaneDigitalPtz(1, 2));
    EXPECT_FALSE(digi->isChecked());
}

} // namespace
} // namespace viewer::videowall
