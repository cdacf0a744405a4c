// Captions, PTZ clicks and the pop-up menu's states of a full-screen window, without widgets.
#include "viewer/fullscreen/FullScreenMenuState.h"
#include "viewer/fullscreen/FullScreenOsd.h"
#include "viewer/fullscreen/FullScreenPtz.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace viewer::fullscreen {
namespace {

TEST(FullScreenOsd, CaptionSizesColoursAndStatusSize)
{
    auto kdt = std::make_unique<Module_DB_Access::KDTArray>();
    (*kdt)[1].sSub_CH_Name[2] = "Gate";
    EXPECT_EQ(ChannelCaption(*kdt, 66), "NVR # 2 Video : 3 [ Gate ] ");
    EXPECT_EQ(ChannelCaption(*kdt, 0), "NVR # 1 Video : 1 [  ] ");
    EXPECT_EQ(ChannelCaption(*kdt, 1024), "");
    EXPECT_EQ(OsdSizeOf(2), 14);
    EXPECT_FALSE(OsdSizeOf(3));
    EXPECT_EQ(OsdColorOf(3), (Rgb { 0, 255, 255 }));
    EXPECT_FALSE(OsdColorOf(7));
    EXPECT_EQ(StatusSize(540), 54);
    EXPECT_EQ(StatusSize(135), 13);
    EXPECT_EQ(StatusSize(64), 6);
    OsdFlags flags {};
    flags[1024] = true;
    EXPECT_TRUE(FlagOf(flags, 1024));
    EXPECT_FALSE(FlagOf(flags, 1500));
    EXPECT_FALSE(FlagOf(flags, -1));
}

TEST(FullScreenPtz, AClickSteersFromThePaneCentre)
{
    // A pane of 320 x 240 pixels: 4800 x 3600 twips, centre (2400, 1800).
    struct Case {
        double x, y;
        PtzStep step;
    };
    for (const Case& c : {
             Case { 2400, 1800, { 0, 0 } }, // the centre: up at speed 0
             Case { 2400, 0, { 0, 10 } }, // 1800 up: scaled by the half height
             Case { 4800, 1800, { 3, 10 } }, // 2400 right: beyond it, by the half width
             Case { 1500, 1800, { 2, 5 } }, // 900 left
             Case { 2402, 1797, { 0, 0 } }, // on a sector line (2, 3): up
             Case { 3400, 2800, { 7, 8 } }, // down right
             Case { 0, 3600, { 6, 10 } }, // corner down left, capped at 10
         }) {
        PtzStep s;
        ASSERT_TRUE(PtzClickStep(320, 240, c.x, c.y, s));
        EXPECT_EQ(s, c.step) << c.x << "," << c.y;
    }
    PtzStep s;
    EXPECT_FALSE(PtzClickStep(0, 240, 10, 10, s));
}

TEST(FullScreenMenuState, ARunningSequenceLocksTheLayoutEntries)
{
    std::vector<int16_t> modes { 2, 0 };
    MenuInputs in;
    in.slot = 0;
    in.mode = 2;
    in.content = true;
    in.modes = modes;
    in.paneChannel = 5;
    in.savedChannel = 5;
    in.osdSize = 2;
    in.osdColor = 9;
    in.anyRecorder = true;
    auto s = PrepareMenu(in);
    EXPECT_FALSE(s.pattern || s.split || s.channel || s.initial);
    EXPECT_TRUE(s.osd); // follows the pane
    EXPECT_EQ(s.sizeTicked, int16_t { 2 });
    EXPECT_FALSE(s.colourTicked);
    EXPECT_EQ(s.seqTicked, int16_t { 2 });
    EXPECT_TRUE(s.seqByChannel && s.seqByRecorder);
    EXPECT_FALSE(s.seqByPattern); // no named pattern

    // The same window's sequence without content any more: marks stay, layout free.
    in.content = false;
    s = PrepareMenu(in);
    EXPECT_FALSE(s.seqTicked);
    EXPECT_TRUE(s.pattern && s.split && s.channel && s.initial);

    // Window 1, while window 0 runs: only the pattern sequence, when a pattern exists.
    in.slot = 1;
    in.mode = 0;
    in.paneChannel = -1;
    in.savedChannel = -1;
    in.anyNamedPattern = true;
    s = PrepareMenu(in);
    EXPECT_EQ(s.seqTicked, int16_t { 0 });
    EXPECT_FALSE(s.seqByChannel || s.seqByRecorder);
    EXPECT_TRUE(s.seqByPattern);
    EXPECT_FALSE(s.osd);
    EXPECT_FALSE(s.osdChannel); // stays as it was

    in.anyRecorder = false;
    s = PrepareMenu(in);
    EXPECT_FALSE(s.seqByChannel || s.seqByRecorder || s.seqByPattern);
}

TEST(FullScreenMenuState, SequenceEntriesSwitchAskAndOpenTheirPage)
{
    EXPECT_EQ(ChooseSequence(0, 2), SeqChoice::Start);
    EXPECT_EQ(ChooseSequence(2, 2), SeqChoice::Stop);
    EXPECT_EQ(ChooseSequence(3, 1), SeqChoice::Ask);
    EXPECT_EQ(SequenceQuestion(1), 88);
    EXPECT_EQ(SequenceQuestion(3), 90);
    EXPECT_EQ(SequenceSetupPage(0), 0);
    EXPECT_EQ(SequenceSetupPage(1), 0);
    EXPECT_EQ(SequenceSetupPage(3), 2);
    EXPECT_EQ(SplitOfEntry(6), 25);
    EXPECT_EQ(SplitOfEntry(9), 0);
    EXPECT_EQ(EscapeMenuText("Gate & Yard"), "Gate && Yard");
}

} // namespace
} // namespace viewer::fullscreen
