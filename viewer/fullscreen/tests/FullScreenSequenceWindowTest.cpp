// A full-screen window's sequences on a fake clock: steps wait for the dwell, the connect
// loop and the kernel's removals, and a clock set back or forward neither freezes nor
// hurries them.
#include "viewer/fullscreen/tests/FullScreenTestSupport.h"

#include "common/lang/LangText.h"

#include <gtest/gtest.h>

namespace viewer::fullscreen::test {
namespace {

using namespace std::chrono_literals;

class FullScreenSequenceTest : public FullScreenFixture {
protected:
    void SetUp() override
    {
        FullScreenFixture::SetUp();
        addChannels({ 0, 1, 2, 3, 64, 65 });
    }
    // Ticks until the window steps or `ticks` 200 ms ticks passed on the fake clock.
    bool stepsWithin(Form_FullScreen& w, int ticks)
    {
        const auto before = w.SequencePage();
        const auto beforeCalls = kernel.calls.size();
        for (int i = 0; i < ticks; ++i) {
            clock.advance(200ms);
            w.SequenceTick();
            if (kernel.calls.size() != beforeCalls || w.SequencePage() != before)
                return true;
        }
        return false;
    }
};

TEST_F(FullScreenSequenceTest, ByChannelStepsAfterDwellConnectsAndRemovals)
{
    Module_DB_Access::FullscreenSEQInfo s;
    s.DisplayAll = true;
    s.DisplayMode = 1; // four panes
    s.DurationTime = 5;
    saveSequence(1, s);
    auto& w = open(1, 1);
    EXPECT_EQ(w.SEQMode(), 1);
    connectAll(w);

    w.SequenceTick(); // the first page comes at once
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 0, 1, 2, 3 }));
    EXPECT_FALSE(w.Video(4).isVisibleTo(&w));
    EXPECT_EQ(w.CurrentSplit(), 16); // the sequence's split is not the window's
    EXPECT_EQ(w.Saved().iSplit, 16);

    // The dwell has passed, but the panes are still pending.
    clock.advance(6s);
    EXPECT_FALSE(stepsWithin(w, 1));
    connectAll(w);
    EXPECT_EQ(kernel.connectedChannels().back(), 3);
    kernel.removing = 2; // the kernel still removes the last page's streams
    EXPECT_FALSE(stepsWithin(w, 10));
    kernel.removing = 0;
    ASSERT_TRUE(stepsWithin(w, 1));
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 64, 65 }));
    connectAll(w);

    // Summer time ends: the wall clock goes back an hour. The next page still comes
    // after five seconds, not an hour later.
    clock.setWall(clock.wallNow() - 1h);
    EXPECT_FALSE(stepsWithin(w, 20));
    ASSERT_TRUE(stepsWithin(w, 6));
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 0, 1, 2, 3 }));
    connectAll(w);
    // And a clock put forward does not hurry the step.
    clock.setWall(clock.wallNow() + 2h);
    EXPECT_FALSE(stepsWithin(w, 20));
}

TEST_F(FullScreenSequenceTest, ByRecorderAndByPatternLayOutTheirPages)
{
    Module_DB_Access::FullscreenSEQInfo r;
    r.NVRList = "2,1";
    r.DurationTime = 1;
    saveSequence(2, r);
    auto& w = open(1, 2);
    connectAll(w);
    w.SequenceTick();
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 64, 65 }));
    EXPECT_TRUE(w.Video(3).isVisibleTo(&w)); // two channels: split 4
    EXPECT_FALSE(w.Video(4).isVisibleTo(&w));
    connectAll(w);
    ASSERT_TRUE(stepsWithin(w, 6));
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 0, 1, 2, 3 }));
    connectAll(w);

    auto& patterns = Module_DB_Access::PatternList();
    patterns.resize(2);
    patterns[0] = { "alice", 1, 1, "65", "One", false };
    patterns[1] = { "alice", 2, 9, "-1,2,-1,3", "Nine", false };
    Module_DB_Access::FullscreenSEQInfo p;
    p.PatternList = "5,2,1"; // 5 names no pattern
    p.DurationTime = 1;
    saveSequence(3, p);
    w.StartSEQ(3);
    EXPECT_EQ(w.SEQMode(), 3);
    ASSERT_TRUE(stepsWithin(w, 6));
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 2, 3 }));
    EXPECT_TRUE(w.Video(8).isVisibleTo(&w)); // the pattern's split 9
    connectAll(w);
    ASSERT_TRUE(stepsWithin(w, 6));
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 65 }));
    EXPECT_EQ(w.Video(0).geometry(), QRect(0, 0, 1920, 1080));
    connectAll(w);
    ASSERT_TRUE(stepsWithin(w, 6));
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 2, 3 })); // past the missing one in the same step
}

TEST_F(FullScreenSequenceTest, AChangedPatternSequenceIsReadAgainByItsOpenWindowOnly)
{
    auto& patterns = Module_DB_Access::PatternList();
    patterns.resize(3);
    patterns[0] = { "alice", 1, 1, "65", "One", false };
    patterns[1] = { "alice", 2, 1, "2", "Two", false };
    patterns[2] = { "alice", 3, 1, "3", "Three", false };
    Module_DB_Access::FullscreenSEQInfo p;
    p.PatternList = "1,2";
    p.DurationTime = 1;
    saveSequence(3, p);
    auto& w = open(1, 3);
    ASSERT_EQ(w.SEQMode(), 3);
    connectAll(w);
    w.SequenceTick();
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 65 }));
    connectAll(w);

    p.PatternList = "3,2";
    saveSequence(3, p);
    host.ReloadPatternSequence(0); // a window never opened
    host.ReloadPatternSequence(1);
    ASSERT_TRUE(stepsWithin(w, 6));
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 2 }));
    connectAll(w);
    ASSERT_TRUE(stepsWithin(w, 6));
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 3 })); // the new first entry

    // A rewrite that leaves one pattern ends the sequence.
    p.PatternList = "2";
    saveSequence(3, p);
    host.ReloadPatternSequence(1);
    EXPECT_EQ(w.SEQMode(), 0);
}

TEST_F(FullScreenSequenceTest, PanesWithoutCameraOrRightStayFree)
{
    Module_DB_Access::FullscreenSEQInfo s;
    s.ChannelList = "1\\1,1\\9,2\\2,0\\0";
    s.DisplayMode = 2; // six panes
    saveSequence(1, s);
    denied = { 65 };
    auto& w = open(1, 1);
    connectAll(w);
    kernel.calls.clear();
    w.SequenceTick();
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 0 }));
    connectAll(w);
    EXPECT_EQ(kernel.connectedChannels(), (std::vector<int32_t> { 0 }));
}

TEST_F(FullScreenSequenceTest, ARefusedStartKeepsTheModeAndShowsWhy)
{
    Module_DB_Access::FullscreenSEQInfo s;
    s.ChannelList = "1\\1";
    saveSequence(1, s);
    auto& w = open(1, 1);
    EXPECT_EQ(w.SEQMode(), 0);
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(boxes.shown[0], Module_PublicFunction::GetLangText(85));
    EXPECT_FALSE(w.CheckSEQContent(0));
}

TEST_F(FullScreenSequenceTest, OpeningKeepsTheStoredTextStylesAStartResetsThem)
{
    auto& saved = Module_DB_Access::FullScreenList()[1];
    saved.OSD_Color[0] = 4;
    saved.OSD_Size[0] = 2;
    auto& w = open(1, 0);
    EXPECT_EQ(w.Saved().OSD_Color[0], 4);
    EXPECT_EQ(w.Saved().OSD_Size[0], 2);
    Module_DB_Access::FullscreenSEQInfo s;
    s.DisplayAll = true;
    saveSequence(1, s);
    w.StartSEQ(1);
    EXPECT_EQ(w.Saved().OSD_Color[0], 0);
    EXPECT_EQ(w.Saved().OSD_Size[0], 1);
    w.Unload();
    EXPECT_EQ(w.SEQMode(), 0); // closing stops the sequence
}

} // namespace
} // namespace viewer::fullscreen::test
