// The live sequence's engine: the dwell, the tick's count-down and its wait for the kernel,
// the row steps, and SEQ ALL's pages over the channels the user may watch.
#include "viewer/sequence/SequenceEngine.h"

#include "viewer/live/PaneAssignment.h"
#include "viewer/live/tests/LiveTestSupport.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

using namespace viewer::sequence;

namespace {

// Each row gets split "4" and a target of ten times its 1-based position (10, 20, 30...), so a
// shown target identifies its row.
std::vector<SeqRow> Rows(std::initializer_list<bool> ticks)
{
    std::vector<SeqRow> rows;
    int n = 0;
    for (bool t : ticks)
        rows.push_back({ t, "4", ++n * 10 });
    return rows;
}

// Ticks until a step is due; the count of ticks it took.
int TicksToStep(SequenceState& s, std::span<const SeqRow> rows, SeqShow& shown, int pending = 0)
{
    // The loop stops on a show or when the tick count falls back to 0, which lets tests see a step
    // that shows nothing. The bound of 400 ticks makes an engine that never steps return -1
    // instead of hanging.
    for (int n = 1; n <= 400; ++n) {
        shown = Tick(s, pending, rows);
        if (shown.kind != SeqShow::Kind::Nothing || s.tickCount == 0)
            return n;
    }
    return -1;
}

} // namespace

TEST(SequenceDwell, BoxIsClampedAndEmptyMeansFive)
{
    struct Case {
        const char* box;
        int dwell;
    };
    // Started clamps the box text to the range 5 to 300. Empty or non-numeric text gives 5, and
    // both dwell and box take the clamped value.
    for (const Case c :
        { Case { "0", 5 }, Case { "4", 5 }, Case { "5", 5 }, Case { "17", 17 }, Case { "300", 300 },
            Case { "301", 300 }, Case { "999", 300 }, Case { "", 5 }, Case { "x", 5 } }) {
        SequenceState s;
        Started(s, c.box);
        EXPECT_EQ(s.dwell, c.dwell) << c.box;
        EXPECT_EQ(s.box, c.dwell) << c.box;
    }
}

TEST(SequenceTick, DwellFiveStepsEverySixTicksCountingDown)
{
    SequenceState s;
    s.mode = SeqMode::All;
    s.viewSplit = 4;
    Started(s, "5");
    std::vector<int> boxes;
    SeqShow shown;
    // Ticks 1 to 5 count the box down 4, 3, 2, 1, 0 and show nothing. Tick 6 steps and refills the
    // box to 5, so a dwell of 5 steps once every six ticks. In All mode the step is a page at
    // viewSplit.
    for (int i = 0; i < 5; ++i) {
        // The second argument is the count of kernel removals still pending. The rows are empty
        // because an All page does not use them.
        shown = Tick(s, 0, {});
        EXPECT_EQ(shown.kind, SeqShow::Kind::Nothing);
        boxes.push_back(s.box);
    }
    EXPECT_EQ(boxes, (std::vector<int> { 4, 3, 2, 1, 0 }));
    shown = Tick(s, 0, {});
    EXPECT_EQ(shown.kind, SeqShow::Kind::AllPage);
    EXPECT_EQ(shown.split, 4);
    EXPECT_EQ(s.box, 5);
}

TEST(SequenceTick, WaitsForTheKernelsRemovals)
{
    SequenceState s;
    s.viewSplit = 4;
    Started(s, "5");
    for (int i = 0; i < 5; ++i)
        Tick(s, 0, {});
    // With the box at 0, a pending count of 2 holds the step: the box stays 0 and nothing is shown
    // until a tick reports 0 pending.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(Tick(s, 2, {}).kind, SeqShow::Kind::Nothing);
        EXPECT_EQ(s.box, 0);
    }
    EXPECT_EQ(Tick(s, 0, {}).kind, SeqShow::Kind::AllPage);
}

TEST(SequenceRows, ServerSequenceStepsThroughTickedRows)
{
    const auto rows = Rows({ true, false, true, true, false });
    SequenceState s;
    s.mode = SeqMode::Recorder;
    // Rows are 1-based, and the first show is the first ticked row. Steps then go 3, 4, wrap to 1,
    // then 3, skipping the unticked rows 2 and 5.
    SeqShow first = FirstRowShow(s, rows);
    EXPECT_EQ(first.row, 1);
    EXPECT_EQ(first.target, 10);
    Started(s, "5");
    std::vector<int> shown;
    for (int i = 0; i < 4; ++i) {
        SeqShow step;
        TicksToStep(s, rows, step);
        shown.push_back(step.row);
    }
    EXPECT_EQ(shown, (std::vector<int> { 3, 4, 1, 3 }));
    // Stopped resets the sequence, so the next first show is row 1 again and tickCount is 0.
    Stopped(s);
    EXPECT_EQ(FirstRowShow(s, rows).row, 1);
    EXPECT_EQ(s.tickCount, 0);
}

TEST(SequenceRows, NoTickedRowEndsTheSearchAndLeavesTheGrid)
{
    const auto rows = Rows({ false, false, false });
    // No ticked row yields nothing from any start, including a start past the end and an empty
    // list. In Pattern mode a step then shows nothing, but the sequence keeps running.
    EXPECT_FALSE(NextTickedRow(rows, 0));
    EXPECT_FALSE(NextTickedRow(rows, 3));
    EXPECT_FALSE(NextTickedRow({}, 0));
    SequenceState s;
    s.mode = SeqMode::Pattern;
    EXPECT_EQ(FirstRowShow(s, rows).kind, SeqShow::Kind::Nothing);
    Started(s, "5");
    SeqShow step;
    TicksToStep(s, rows, step);
    EXPECT_EQ(step.kind, SeqShow::Kind::Nothing);
    EXPECT_TRUE(s.running);
}

TEST(SequenceRows, AnUnknownSplitAdvancesButShowsNothing)
{
    auto rows = Rows({ true, true });
    // "7" is not a split the engine shows, so the step still advances to row 2 but shows nothing.
    rows[1].split = "7";
    SequenceState s;
    s.mode = SeqMode::Pattern;
    FirstRowShow(s, rows);
    Started(s, "5");
    SeqShow step;
    TicksToStep(s, rows, step);
    EXPECT_EQ(step.kind, SeqShow::Kind::Nothing);
    EXPECT_EQ(s.row, 2);
}

namespace {

// SEQ ALL pages as the grid fills them, the cycle ending on the permitted count.
std::vector<std::vector<int32_t>> SeqAllPages(int pages, int split, const std::set<int32_t>& denied)
{
    // Channels are numbered recorder * 64 + channel across 16 recorders of 64. The same encoding
    // is used for the denied set and the permitted count.
    const viewer::live::LiveRight watch = [&](int s, int c) { return !denied.count(s * 64 + c); };
    int32_t permitted = 0;
    for (int s = 0; s < 16; ++s)
        for (int c = 0; c < 64; ++c)
            if (viewer::live::ChannelConfigured(Module_DB_Access::KDTList(), s * 64 + c) && watch(s, c))
                ++permitted;
    SequenceState state;
    state.viewSplit = static_cast<int16_t>(split);
    std::vector<std::vector<int32_t>> out;
    for (int p = 0; p < pages; ++p) {
        // Each page is filled from state.allNext. AllPageShown then advances allNext from the
        // fill's nextStart and used, and with the permitted count it can tell when a cycle has
        // covered every watchable channel and must wrap.
        const auto fill = viewer::live::FillSequential(
            Module_DB_Access::KDTList(), watch, state.allNext, split, -1, true);
        std::vector<int32_t> page;
        for (int i = 0; i < split; ++i)
            page.push_back(fill.panes[static_cast<size_t>(i)].channel);
        out.push_back(page);
        AllPageShown(state, fill.nextStart, fill.used, permitted);
    }
    return out;
}

} // namespace

TEST(SequenceAll, TenChannelsInFoursWrapAfterTheThirdPage)
{
    // Globals are reset before and after so that the channels added to KDTList do not carry over
    // into other tests.
    Module_DB_Access::ResetGlobals();
    for (int c = 0; c < 10; ++c)
        viewer::live::test::AddChannel(c);
    const auto pages = SeqAllPages(4, 4, {});
    EXPECT_EQ(pages[0], (std::vector<int32_t> { 0, 1, 2, 3 }));
    EXPECT_EQ(pages[1], (std::vector<int32_t> { 4, 5, 6, 7 }));
    // The third page has only channels 8 and 9 and leaves two panes at -1. The fourth page wraps
    // to 0-3 instead of coming up empty.
    EXPECT_EQ(pages[2], (std::vector<int32_t> { 8, 9, -1, -1 }));
    EXPECT_EQ(pages[3], (std::vector<int32_t> { 0, 1, 2, 3 }));
    Module_DB_Access::ResetGlobals();
}

TEST(SequenceAll, ARestrictedUserNeverSeesAnEmptyPage)
{
    Module_DB_Access::ResetGlobals();
    for (int c = 0; c < 10; ++c)
        viewer::live::test::AddChannel(c);
    // With 1, 5 and 9 denied, seven channels are permitted. After 0, 2, 3, 4 and 6, 7, 8 the cycle
    // is complete, so the third page repeats the first instead of starting past 8, where only the
    // denied 9 is left.
    const auto pages = SeqAllPages(6, 4, { 1, 5, 9 });
    EXPECT_EQ(pages[0], (std::vector<int32_t> { 0, 2, 3, 4 }));
    EXPECT_EQ(pages[1], (std::vector<int32_t> { 6, 7, 8, -1 }));
    EXPECT_EQ(pages[2], pages[0]);
    EXPECT_EQ(pages[3], pages[1]);
    for (const auto& page : pages)
        EXPECT_NE(page[0], -1);
    Module_DB_Access::ResetGlobals();
}
