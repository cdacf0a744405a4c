// Skin layout, side-tab rows, default-start lists and the small rules of the window.
#include "viewer/main/MainViewerLogic.h"
#include "viewer/events/EventPictures.h"
#include "viewer/main/SkinLayout.h"
#include "viewer/sequence/SequenceRules.h"

#include <gtest/gtest.h>

namespace viewer::main {
namespace {

using events::EventPictureOfCode;
using events::EventPictureOfWord;
using sequence::ClampDwell;

TEST(SkinLayout, DesignAndWideScreens)
{
    // Design sizes with icon width 40. The panels sit at tile offsets: tabControl is p06 (748, 42)
    // plus (18, 5), with height 482 - 10 = 472. tabInfo is p08 (22, 612) plus (10, 10), with width
    // 219 - 18 = 201. tabSplit is p09 (241, 612) plus (25, 20), with width 320 - 40 = 280.
    // statusCaption is p10 (561, 612) plus (15, 18).
    const auto L = ComputeSkinLayout(1024, 768, kSkinDesignSize, 40);
    EXPECT_EQ(L.tile[1], QRect(22, 0, 726, 42));
    EXPECT_EQ(L.tile[2].topLeft(), QPoint(748, 0));
    EXPECT_EQ(L.tile[3], QRect(0, 42, 22, 570));
    EXPECT_EQ(L.tile[4], QRect(22, 42, 726, 570));
    EXPECT_EQ(L.tile[5], QRect(748, 42, 276, 482));
    EXPECT_EQ(L.tile[6].topLeft(), QPoint(0, 612));
    EXPECT_EQ(L.tile[7], QRect(22, 612, 219, 156));
    EXPECT_EQ(L.tile[8], QRect(241, 612, 320, 156));
    EXPECT_EQ(L.tile[9], QRect(561, 612, 187, 156));
    EXPECT_EQ(L.tile[10].topLeft(), QPoint(748, 524));
    EXPECT_EQ(L.tabControl, QRect(766, 47, 220, 472));
    EXPECT_EQ(L.tabPtz.topLeft(), QPoint(766, 539));
    EXPECT_EQ(L.tabInfo, QRect(32, 622, 201, 111));
    EXPECT_EQ(L.tabSplit.topLeft(), QPoint(266, 632));
    EXPECT_EQ(L.tabSplit.width(), 280);
    EXPECT_EQ(L.statusCaption, QPoint(576, 630));
    EXPECT_EQ(L.failures, 0);

    // At 1920 x 1080 the video area is 1920 - 298 = 1622 by 1080 - 198 = 882. tabControl's height
    // is 1080 - 286 - 10 = 784, and tabInfo's width is 1920 - 805 - 18 = 1097.
    const auto W = ComputeSkinLayout(1920, 1080, kSkinDesignSize, 40);
    EXPECT_EQ(W.videoArea, QRect(22, 42, 1622, 882));
    EXPECT_EQ(W.tabControl.topLeft(), QPoint(1662, 47));
    EXPECT_EQ(W.tabControl.height(), 784);
    EXPECT_EQ(W.tabPtz.topLeft(), QPoint(1662, 851));
    EXPECT_EQ(W.tabInfo.topLeft(), QPoint(32, 934));
    EXPECT_EQ(W.tabInfo.width(), 1097);
    EXPECT_EQ(W.tabSplit.topLeft(), QPoint(1162, 944));
    EXPECT_EQ(W.statusCaption, QPoint(1472, 942));
}

TEST(SkinLayout, NarrowWindowKeepsTheTileSize)
{
    // At 800 wide, p08's computed width is 800 - 805 = -5. It is refused, so the tile stays 318
    // wide and tabInfo is 318 - 18 = 300.
    const auto L = ComputeSkinLayout(800, 768, kSkinDesignSize, 40);
    EXPECT_EQ(L.tile[7].width(), 318);
    EXPECT_EQ(L.tabInfo.width(), 300);
    EXPECT_GE(L.failures, 1);
}

// In this table, indices 0 to 4 and 9 are side pages, with 9 mapped to page 5. Indices 5 and 6 are
// PTZ pages 0 and 1. Indices 7, 8, 10 and -1 are ignored. Tab 4 opens the sequence but is refused
// in full screen, and a side tab clicked while a sequence runs asks first.
TEST(SideTabs, ClickDecidesThePageAndTheSequence)
{
    using Kind = TabClick::Kind;
    struct Case {
        int index;
        bool fullScreen, running;
        Kind kind;
        int page;
        bool asks, opensSequence;
    };
    const Case cases[] = {
        { 0, false, false, Kind::SidePage, 0, false, false },
        { 3, true, true, Kind::SidePage, 3, true, false }, // a running sequence asks first
        { 4, false, false, Kind::SidePage, 4, false, true },
        { 4, true, false, Kind::RefusedFullScreen, 0, false, false },
        { 9, false, false, Kind::SidePage, 5, false, false }, // SYSTEM is page 5
        { 5, false, true, Kind::PtzPage, 0, false, false }, // PTZ tabs never ask
        { 6, false, false, Kind::PtzPage, 1, false, false },
        { 7, false, false, Kind::Ignored, 0, false, false },
        { 8, false, false, Kind::Ignored, 0, false, false }, // the title tab
        { 10, false, false, Kind::Ignored, 0, false, false },
        { -1, false, false, Kind::Ignored, 0, false, false },
    };
    for (const auto& c : cases) {
        const TabClick t = DecideTabClick(c.index, c.fullScreen, c.running);
        EXPECT_EQ(t.kind, c.kind) << c.index;
        EXPECT_EQ(t.page, c.page) << c.index;
        EXPECT_EQ(t.asksFirst, c.asks) << c.index;
        EXPECT_EQ(t.opensSequence, c.opensSequence) << c.index;
    }
}

// An ignored click leaves the side page as it was. Moving to another side page clears sequenceTab,
// while PTZ pages do not touch it.
TEST(SideTabs, StateFollowsTheClicksThatWentThrough)
{
    MainViewerState s;
    s = AfterTabClick(s, DecideTabClick(4, false, false));
    EXPECT_TRUE(s.sequenceTab);
    EXPECT_EQ(s.sidePage, 4);
    s = AfterTabClick(s, DecideTabClick(6, false, false));
    EXPECT_EQ(s.ptzPage, 1);
    EXPECT_TRUE(s.sequenceTab); // the PTZ tabs leave the sequence alone
    s = AfterTabClick(s, DecideTabClick(8, false, false));
    EXPECT_EQ(s.sidePage, 4);
    s = AfterTabClick(s, DecideTabClick(9, false, false));
    EXPECT_FALSE(s.sequenceTab);
    EXPECT_EQ(s.sidePage, 5);
}

TEST(SideTabs, FrontRowFollowsTheChosenTab)
{
    // For the chosen tab the pinned values are shapeTop 350 and labelTop 350 or 365. Other tabs
    // get 35 or 50. markerLeft is 1100 for tabs 1 and 4, 10 for tab 0, and zero for tab 7.
    const auto seq = ChangeMenuPosition(4);
    EXPECT_EQ(seq.shapeTop[3], 350);
    EXPECT_EQ(seq.shapeTop[0], 35);
    EXPECT_EQ(seq.labelTop[9], 350);
    EXPECT_EQ(seq.labelTop[1], 35);
    EXPECT_EQ(seq.markerLeft, 1100);
    const auto tree = ChangeMenuPosition(1);
    EXPECT_EQ(tree.shapeTop[1], 350);
    EXPECT_EQ(tree.labelTop[1], 365);
    EXPECT_EQ(tree.labelTop[4], 50);
    EXPECT_EQ(tree.markerLeft, 1100);
    EXPECT_EQ(ChangeMenuPosition(0).markerLeft, 10);
    EXPECT_FALSE(ChangeMenuPosition(7).markerLeft);
}

TEST(DefaultStart, ChannelLists)
{
    // Channel numbers are recorder * 64 + sub-channel. Recorder 0's sub-channels 0 and 2 and
    // recorder 1's sub-channel 0 give 0, 2, 64, and -1 fills the rest up to 64 entries (63
    // commas).
    Module_DB_Access::KDTArray kdt {};
    kdt[0].iKDT_Maxchannel = 4;
    kdt[0].sSub_CH_IP[0] = "a";
    kdt[0].sSub_CH_IP[2] = "b";
    kdt[1].iKDT_Maxchannel = 4;
    kdt[1].sSub_CH_IP[0] = "c";
    const std::string list = BuildDefaultStartChannelList(kdt, 4);
    EXPECT_EQ(list.substr(0, 12), "0,2,64,-1,-1");
    EXPECT_EQ(std::count(list.begin(), list.end(), ','), 63);
    EXPECT_EQ(BuildDefaultStartChannelList({}, 9).substr(0, 3), "-1,");
    EXPECT_EQ(CountConfiguredChannels(kdt), 3);

    std::array<int32_t, 64> panes {};
    panes.fill(-1);
    panes[0] = 5;
    panes[2] = 70;
    panes[3] = 130;
    panes[5] = 9; // beyond the split
    // Panes past the split are written as -1. Pane 5's channel 9 therefore does not appear, and
    // index 5 reads -1.
    const std::string kept = BuildKeptLayout(panes, 4);
    EXPECT_EQ(kept.substr(0, 20), "5,-1,70,130,-1,-1,-1");
    EXPECT_FALSE(HasAnyChannel("-1,-1,-1"));
    EXPECT_TRUE(HasAnyChannel("-1,20,-1"));
}

TEST(SmallRules, DwellPicturesAndCpuBar)
{
    // ClampDwell keeps the dwell within 5 to 300, and an empty text gives 300. EventPictureOfWord
    // is case-sensitive: "threat" falls to the same picture as the empty word. CpuBarValue clamps
    // to 1 to 100 and gives 0 for text it cannot read.
    EXPECT_EQ(ClampDwell("600"), "300");
    EXPECT_EQ(ClampDwell("3"), "5");
    EXPECT_EQ(ClampDwell("12"), "12");
    EXPECT_EQ(ClampDwell(""), "300");
    EXPECT_EQ(EventPictureOfWord("THREAT"), 3);
    EXPECT_EQ(EventPictureOfWord("threat"), 14);
    EXPECT_EQ(EventPictureOfWord(""), 14);
    EXPECT_EQ(EventPictureOfCode(8193), EventPictureOfCode(2001));
    EXPECT_EQ(CpuBarValue("37%"), 37);
    EXPECT_EQ(CpuBarValue("-4%"), 1);
    EXPECT_EQ(CpuBarValue("140%"), 100);
    EXPECT_EQ(CpuBarValue("n/a"), 0);
}

} // namespace
} // namespace viewer::main
