// The main viewer's default start on a window made offscreen: which split it opens in and
// which channels its panes wait with.
#include "viewer/main/Form_MainViewer.h"

#include "common/db/Globals.h"
#include "common/views/ViewGlobals.h"
#include "tests/support/QtApp.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/main/tests/MainViewerRig.h"
#include "viewer/sequence/SequencePanel.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace viewer::main {
namespace {

// One row of the parameterised test: the default-start fields written before the window is built,
// plus the split it must open in and the channels expected in panes 0 to n - 1.
struct StartCase {
    const char* name;
    int16_t iForm_MainViewer;
    int16_t iFixDisplayMode;
    int16_t iStartSplit;
    int16_t iLastSplit;
    std::string MVChannel;
    std::string pattern;
    int16_t expectedSplit;
    std::vector<int32_t> expectedPanes; // panes 0 .. n - 1
};

// A kept layout of 64 comma-separated entries in which no pane holds a channel.
std::string EmptyPanes()
{
    std::string s = "-1";
    for (int i = 1; i < 64; ++i)
        s += ",-1";
    return s;
}

// A 64-entry layout whose only channel, 1, is at index 20. That is outside the four panes the
// 4-split case checks, so those panes read -1 even though the list does hold a channel.
std::string OnlyPane20()
{
    std::string s;
    for (int i = 0; i < 64; ++i)
        s += (i ? "," : "") + std::string(i == 20 ? "1" : "-1");
    return s;
}

class DefaultStartTest : public ::testing::TestWithParam<StartCase> { };

TEST_P(DefaultStartTest, OpensTheUsersLayout)
{
    const StartCase& k = GetParam();
    dv::test::qtApp();
    // The window reads these globals while it is being built, so they are cleared and set before
    // the rig is constructed.
    Module_DB_Access::ResetGlobals();
    Module_DB_Access::ResetViewGlobals();
    // These three channels, in this order, are what the cases built from the configured channels
    // expect in their first panes.
    for (int32_t c : { 0, 1, 130 })
        viewer::live::test::AddChannel(c);
    Module_DB_Access::GroupList()[0].Live_all = 1; // the anonymous user's group may watch all
    auto& d = Module_DB_Access::DefaultStartInfo();
    d.iForm_MainViewer = k.iForm_MainViewer;
    d.bFixStart = true;
    d.iFixDisplayMode = k.iFixDisplayMode;
    d.iStartSplit = k.iStartSplit;
    d.iLastSplit = k.iLastSplit;
    d.MVChannel = k.MVChannel;
    d.sStartPatternName = k.pattern;
    // A single pattern named "Doors" with split 4 and sequence "130,-1,0". The StartPattern case
    // expects these as panes 130, -1, 0, -1.
    Module_DB_Access::PatternList() = { {} };
    Module_DB_Access::PatternList()[0].sName = "Doors";
    Module_DB_Access::PatternList()[0].iSplit = 4;
    Module_DB_Access::PatternList()[0].sCHSequence = "130,-1,0";

    // The default start runs inside the window's construction, so the split and panes can be
    // checked right after the rig is built.
    test::MainViewerRig rig;
    auto* w = rig.window;
    auto& g = w->liveGrid();
    EXPECT_EQ(g.layout().currentSplit(), k.expectedSplit);
    // After the start, the split to return to equals the split that was opened.
    EXPECT_EQ(g.layout().returnSplit(), k.expectedSplit);
    for (size_t p = 0; p < k.expectedPanes.size(); ++p)
        EXPECT_EQ(g.connectState().MainPaneChannel(static_cast<int>(p)), k.expectedPanes[p]) << p;
}

// Each case gives, in order: iForm_MainViewer, iFixDisplayMode, iStartSplit, iLastSplit, the kept
// layout and the pattern name. Judging by the cases, mode 2 keeps the last layout, but only for a
// start window (iForm_MainViewer 1). When the kept layout is empty, it is rebuilt from the
// configured channels at the last split. Mode 1 with an empty pattern name opens 16 panes.
INSTANTIATE_TEST_SUITE_P(Cases, DefaultStartTest,
    ::testing::Values(StartCase { "KeptLayoutBuiltFromTheChannels", 1, 2, 16, 9, EmptyPanes(), "", 9,
                          { 0, 1, 130, -1, -1, -1, -1, -1, -1 } },
        StartCase {
            "KeptLayoutWithAChannelIsNotRebuilt", 1, 2, 16, 4, OnlyPane20(), "", 4, { -1, -1, -1, -1 } },
        StartCase { "StartSplit", 1, 0, 4, 16, EmptyPanes(), "", 4, { 0, 1, 130, -1 } },
        StartCase { "StartPattern", 1, 1, 16, 16, EmptyPanes(), "Doors", 4, { 130, -1, 0, -1 } },
        StartCase { "NoPatternNameGivesSixteen", 1, 1, 4, 16, EmptyPanes(), "", 16, { 0, 1, 130, -1 } },
        StartCase { "NotAStartWindowUsesTheStartSplit", 0, 2, 4, 9, EmptyPanes(), "", 4, { 0, 1, 130, -1 } }),
    [](const auto& info) { return std::string(info.param.name); });

// With bFixStart off and bSEQStart on, the window starts a recorder sequence with dwell 7 over the
// list "1,3,9".
TEST(DefaultStartSequence, StartsTheStoredRecorderSequence)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    Module_DB_Access::ResetViewGlobals();
    // By the expectations below, recorder 1 shows channel 0 and recorder 3 shows channel 128 in
    // pane 0.
    for (int32_t c : { 0, 1, 64, 65, 128 })
        viewer::live::test::AddChannel(c);
    Module_DB_Access::GroupList()[0].Live_all = 1;
    auto& d = Module_DB_Access::DefaultStartInfo();
    d.iForm_MainViewer = 1;
    d.bFixStart = false;
    d.bSEQStart = true;
    d.iSEQMode = 1;
    d.iSEQTime = 7;
    d.sSEQKDTList = "1,3,9"; // recorder 9 is not configured: passed over
    Module_DB_Access::PatternList() = { {} };

    test::MainViewerRig rig;
    auto* w = rig.window;
    auto& seq = w->sequencePanel();
    EXPECT_TRUE(seq.running());
    EXPECT_EQ(seq.state().mode, viewer::sequence::SeqMode::Recorder);
    EXPECT_EQ(seq.state().dwell, 7);
    EXPECT_EQ(seq.state().row, 1);
    EXPECT_EQ(w->liveGrid().connectState().MainPaneChannel(0), 0);
    EXPECT_TRUE(w->liveGrid().layout().seqEnter());
    // The sequence timer is fired directly eight times. After that the row has moved from 1 to 3.
    for (int i = 0; i < 8; ++i)
        seq.timeSEQ_Timer();
    EXPECT_EQ(seq.state().row, 3);
    EXPECT_EQ(w->liveGrid().connectState().MainPaneChannel(0), 128);
}

} // namespace
} // namespace viewer::main
