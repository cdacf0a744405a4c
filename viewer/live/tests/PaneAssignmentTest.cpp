/*
 * Tests four things: how channels are laid out on panes, how the stream type and split follow from
 * a recorder, how the per-pane connect state backs off failing panes, and how pane titles and tree
 * keys are composed. The fixture resets the database globals around each test. It answers the live
 * right from a set of denied codes, each server * 64 + slot, which a test can change between
 * calls.
 */
#include "viewer/live/PaneAssignment.h"
#include "viewer/live/PaneConnectState.h"
#include "viewer/live/PaneTitle.h"

#include "viewer/live/tests/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <set>

using namespace viewer::live;
using viewer::live::test::AddChannel;

namespace {

class PaneAssignmentTest : public ::testing::Test {
protected:
    void SetUp() override { Module_DB_Access::ResetGlobals(); }
    void TearDown() override { Module_DB_Access::ResetGlobals(); }
    // Codes of the form server * 64 + slot whose live right is refused.
    std::set<int32_t> denied;
    LiveRight right() const
    {
        // The lambda captures this, so changes made to denied after right() is called still take
        // effect.
        return [this](int s, int c) { return !denied.count(s * 64 + c); };
    }
};

TEST_F(PaneAssignmentTest, SequentialFillOverAllRecorders)
{
    AddChannel(0);
    AddChannel(2);
    AddChannel(64);
    // The arguments here are start code 0, four panes, -1 for every recorder and the sequence tab
    // closed. The three configured codes fill panes 0..2 in order, pane 3 is numbered, and pane 4
    // lies past the four and is Outside; nextStart is 65, one past the last code placed.
    auto r = FillSequential(Module_DB_Access::KDTList(), right(), 0, 4, -1, false);
    EXPECT_EQ(r.panes[0].channel, 0);
    EXPECT_EQ(r.panes[1].channel, 2);
    EXPECT_EQ(r.panes[2].channel, 64);
    EXPECT_EQ(r.panes[3].fill, PaneFill::Number);
    EXPECT_EQ(r.panes[4].fill, PaneFill::Outside);
    EXPECT_EQ(r.nextStart, 65);
    EXPECT_EQ(r.used, 3);

    // A denied code is skipped outright, so code 64 moves up to pane 1 and two panes are left
    // numbered.
    denied = { 2 };
    r = FillSequential(Module_DB_Access::KDTList(), right(), 0, 4, -1, false);
    EXPECT_EQ(r.panes[0].channel, 0);
    EXPECT_EQ(r.panes[1].channel, 64);
    EXPECT_EQ(r.panes[2].fill, PaneFill::Number);
    EXPECT_EQ(r.panes[3].fill, PaneFill::Number);
}

TEST_F(PaneAssignmentTest, SequentialFillOfOneRecorderUsesUpPanesOfDeniedChannels)
{
    AddChannel(0);
    AddChannel(2);
    AddChannel(64);
    denied = { 2 };
    // Limited to recorder 0, the denied code 2 still takes a pane, which is left Blank, and code
    // 64 on recorder 1 is never reached; used counts both panes.
    auto r = FillSequential(Module_DB_Access::KDTList(), right(), 0, 4, 0, false);
    EXPECT_EQ(r.panes[0].channel, 0);
    EXPECT_EQ(r.panes[1].fill, PaneFill::Blank);
    EXPECT_EQ(r.panes[2].fill, PaneFill::Number);
    EXPECT_EQ(r.panes[3].fill, PaneFill::Number);
    EXPECT_EQ(r.nextStart, 3);
    EXPECT_EQ(r.used, 2);
    // With the live-sequence tab open the same call runs over all recorders.
    r = FillSequential(Module_DB_Access::KDTList(), right(), 0, 4, 0, true);
    EXPECT_EQ(r.panes[1].channel, 64);
}

TEST_F(PaneAssignmentTest, StartBeyondTheTableNumbersEveryPane)
{
    AddChannel(0);
    // Code 1027 lies past the 1024 codes of the 16 recorders, so nothing is placed.
    const auto r = FillSequential(Module_DB_Access::KDTList(), right(), 16 * 64 + 3, 9, -1, false);
    for (int p = 0; p < 9; ++p)
        EXPECT_EQ(r.panes[static_cast<size_t>(p)].fill, PaneFill::Number);
    EXPECT_EQ(r.used, 0);
}

TEST_F(PaneAssignmentTest, ListModes)
{
    AddChannel(5);
    AddChannel(70);
    // A -1 entry leaves its pane numbered, and panes past the list's three entries are Outside.
    auto r = FillFromList(Module_DB_Access::KDTList(), right(), "5,-1,70", 4);
    EXPECT_EQ(r[0].channel, 5);
    EXPECT_EQ(r[1].fill, PaneFill::Number);
    EXPECT_EQ(r[2].channel, 70);
    EXPECT_EQ(r[3].fill, PaneFill::Outside);
    // Unreadable entries, unconfigured slots and codes outside the table stay empty.
    r = FillFromList(Module_DB_Access::KDTList(), right(), "x,6,5000,5", 4);
    EXPECT_EQ(r[0].fill, PaneFill::Number);
    EXPECT_EQ(r[1].fill, PaneFill::Number);
    EXPECT_EQ(r[2].fill, PaneFill::Number);
    EXPECT_EQ(r[3].channel, 5);
    r = FillFromList(Module_DB_Access::KDTList(), right(), "", 16);
    for (const auto& p : r)
        EXPECT_EQ(p.fill, PaneFill::Outside);
}

TEST(PaneAssignmentRules, StreamTypeAndRecorderSplit)
{
    // Only the exact, case-sensitive "KDT" gives stream type 0; any other string gives 5.
    EXPECT_EQ(StreamTypeFor("KDT"), 0);
    EXPECT_EQ(StreamTypeFor("kdt"), 5);
    EXPECT_EQ(StreamTypeFor("OrlaqPro"), 5);
    EXPECT_EQ(StreamTypeFor("KDT856"), 5);
    // The split is the smallest of 1, 4, 6, 9, 13, 16, 25, 36 and 64 that holds the count, and a
    // count of 0 still takes 1.
    const std::pair<int, int> table[] = { { 0, 1 }, { 1, 1 }, { 2, 4 }, { 5, 6 }, { 9, 9 }, { 13, 13 },
        { 16, 16 }, { 17, 25 }, { 36, 36 }, { 37, 64 }, { 64, 64 } };
    for (auto [count, split] : table)
        EXPECT_EQ(SplitForChannelCount(count), split) << count;
}

TEST(PaneConnectStateTest, FailingPaneBacksOffAndDoesNotBlockOthers)
{
    PaneConnectState s;
    for (int p = 0; p < 4; ++p)
        s.assign(p, p);
    const auto all = [](int32_t) { return true; };
    std::vector<int> attempts;
    for (int t = 0; t < 12; ++t) {
        const int p = s.nextPaneToConnect(all);
        if (p < 0)
            continue;
        attempts.push_back(p);
        // Pane 0 always reports 0 (failure) and the others report 1 (success).
        s.recordResult(p, p == 0 ? 0 : 1);
    }
    // Pane 0 never connects, yet panes 1 .. 3 are connected, and pane 0's retries thin out.
    EXPECT_TRUE(s.MainPaneConnected(1) && s.MainPaneConnected(2) && s.MainPaneConnected(3));
    EXPECT_FALSE(s.MainPaneConnected(0));
    EXPECT_EQ(s.MainPaneConnectResult(0), 0);
    const std::vector<int> expected { 0, 1, 0, 2, 3, 0, 0 };
    EXPECT_EQ(attempts, expected);
    // A new assignment starts the pane's back-off afresh.
    s.assign(0, 0);
    EXPECT_EQ(s.nextPaneToConnect(all), 0);
}

TEST(PaneConnectStateTest, WithdrawnRightIsPassedOver)
{
    PaneConnectState s;
    s.assign(0, 10);
    s.assign(1, 11);
    // Pane 0's channel 10 lacks the right, so it is skipped without an attempt.
    const auto noTen = [](int32_t k) { return k != 10; };
    EXPECT_EQ(s.nextPaneToConnect(noTen), 1);
    s.recordResult(1, 1);
    EXPECT_EQ(s.nextPaneToConnect(noTen), -1);
    // Given back, the right lets the pane connect once its back-off has run out.
    int p = -1;
    for (int t = 0; t < 8 && p < 0; ++t)
        p = s.nextPaneToConnect([](int32_t) { return true; });
    EXPECT_EQ(p, 0);
}

// Text widths of one pixel a character keep the fitting arithmetic readable.
int OnePx(std::string_view s)
{
    return static_cast<int>(s.size());
}

TEST(PaneTitleTest, Forms)
{
    const ChannelNames lobby { 1, 3, "Lobby" };
    auto t = ComposeTitle(lobby, 10000, std::nullopt, OnePx);
    EXPECT_EQ(t.text, "NVR1:CH3-Lobby");
    EXPECT_EQ(t.tooltip, "NVR1:CH3-Lobby");
    // "NVR1: CH:3-Lobby" is 16 wide: 240 twips does not fit, the cut names are tried.
    t = ComposeTitle(lobby, 15 * 14 + 1, std::nullopt, OnePx);
    // 211 twips holds 14 characters, so the name is cut to "Lobb.".
    EXPECT_EQ(t.text, "NVR1:CH3-Lobb.");
    t = ComposeTitle(lobby, 15 * 8 + 1, std::nullopt, OnePx);
    EXPECT_EQ(t.text, "NVR1:CH3");
    // With a negative width the text is empty, while the tooltip keeps the full title.
    t = ComposeTitle(lobby, -660, std::nullopt, OnePx);
    EXPECT_EQ(t.text, "");
    EXPECT_EQ(t.tooltip, "NVR1:CH3-Lobby");

    const ChannelNames gate { 2, 5, "Gate" };
    t = ComposeTitle(gate, 10000, 25, OnePx);
    EXPECT_EQ(t.text, "NVR2:CH5-Gate [25]");
    t = ComposeTitle(gate, 15 * 16 + 1, 25, OnePx);
    // 241 twips holds 16 characters: the name is cut to "Ga." and the suffix "[25]" loses its
    // leading space.
    EXPECT_EQ(t.text, "NVR2:CH5-Ga.[25]");
    // Minimal with suffix "2:5 [25]" (8) does not fit at 106; above 705 twips it would show "2:5".
    t = ComposeTitle(gate, 15 * 7, 25, OnePx);
    EXPECT_EQ(t.text, "2:5 [.");

    const ChannelNames twelve { 12, 7, "" };
    t = ComposeTitle(twelve, 10000, std::nullopt, OnePx);
    // An empty name still leaves the dash after the channel.
    EXPECT_EQ(t.text, "NVR12:CH7-");
    t = ComposeTitle(twelve, 15 * 3 + 1, std::nullopt, OnePx);
    // 46 twips holds three characters, so the minimal form is cut to "12.".
    EXPECT_EQ(t.text, "12.");
    t = ComposeTitle(twelve, 5, std::nullopt, OnePx);
    EXPECT_FALSE(t.text.has_value()); // nothing fits: the title keeps its text

    EXPECT_EQ(DropTitle({ 2, 5, "Gate" }), "NVR2 CH 5-Gate");
}

TEST(PaneTitleTest, TreeKeys)
{
    // Both keys zero-pad the number to four digits.
    EXPECT_EQ(ServerKey(15), "S0015");
    EXPECT_EQ(ChannelKey(1023), "CH1023");
    EXPECT_EQ(ChannelKey(197), "CH0197");
    EXPECT_EQ(RecorderCaption(4, "Lobby"), "NVR - 4 Lobby");
    EXPECT_EQ(RecorderCaption(4, ""), "NVR - 4 ");
    EXPECT_EQ(ChannelCaption(6, "Gate"), "CH:6-Gate");
    EXPECT_EQ(ParseTreeKey("Root").kind, TreeKey::Root);
    EXPECT_EQ(ParseTreeKey("S0003").number, 3);
    EXPECT_EQ(ParseTreeKey("CH0130").number, 130);
    // A prefix must be followed by digits; any other prefix gives None.
    EXPECT_EQ(ParseTreeKey("CHx").kind, TreeKey::None);
    EXPECT_EQ(ParseTreeKey("Z0001").kind, TreeKey::None);
}

} // namespace
