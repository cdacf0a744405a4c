// The grid's layout state without widgets: split-button paging over all recorders and over
// one recorder, the sequence and single-view flags, and the pane drag.
#include "viewer/live/LiveLayoutState.h"

#include <gtest/gtest.h>

namespace viewer::live {
namespace {

TEST(LiveLayoutState, SplitButtonPagesThroughAllRecordersAndStartsOver)
{
    LiveLayoutState s;
    s.reset(20); // 20 configured channels
    ASSERT_EQ(s.splitButtonPressed(16), 0); // a new split starts at the first channel
    s.splitShown(16, true);
    s.sequentialFilled(16, 16);
    s.pagingSettled();
    EXPECT_EQ(s.nextStartChannel(), 16);
    // The same split again shows the next page.
    ASSERT_EQ(s.splitButtonPressed(16), 16);
    s.sequentialFilled(20, 4);
    s.pagingSettled(); // all 20 shown: paging starts over
    EXPECT_EQ(s.shownChannelCount(), 0);
    EXPECT_EQ(s.nextStartChannel(), 0);
}

TEST(LiveLayoutState, SameSplitWithEveryChannelShownIsIgnored)
{
    LiveLayoutState s;
    s.reset(4);
    ASSERT_TRUE(s.splitButtonPressed(16));
    s.splitShown(16, true);
    EXPECT_FALSE(s.splitButtonPressed(16));
    EXPECT_EQ(s.sameSplitCount(), 1);
    ASSERT_EQ(s.splitButtonPressed(4), 0); // another split resets the count
    EXPECT_EQ(s.sameSplitCount(), 0);
}

TEST(LiveLayoutState, OneRecorderPagesFromItsFirstChannel)
{
    LiveLayoutState s;
    s.reset(100);
    s.recorderChosen(2);
    s.recorderChannelsCounted(130, 6);
    ASSERT_EQ(s.splitButtonPressed(4), 130);
    s.splitShown(4, true);
    s.sequentialFilled(134, 4);
    s.pagingSettled();
    ASSERT_EQ(s.splitButtonPressed(4), 134);
    s.sequentialFilled(136, 2);
    s.pagingSettled();
    EXPECT_EQ(s.nextStartChannel(), 130);
    // A recorder without configured channels keeps the first channel it had.
    s.recorderChannelsCounted(std::nullopt, 0);
    EXPECT_EQ(s.selectedKdtFirstChannel(), 130);
}

TEST(LiveLayoutState, SequenceKeepsTheLayoutUnlessASingleViewKeptItsOwn)
{
    LiveLayoutState s;
    s.sequenceEntered("1,2,3,4");
    EXPECT_TRUE(s.seqEnter());
    EXPECT_EQ(s.keptList(), "1,2,3,4");
    s.sequenceLeft();
    s.singleViewEntered("5,6,7,8");
    s.sequenceEntered("5");
    EXPECT_EQ(s.keptList(), "5,6,7,8");
    // The kept list shown again ends both the single view and the sequence.
    s.listFilled(3);
    EXPECT_FALSE(s.singleView());
    EXPECT_FALSE(s.seqEnter());
    EXPECT_TRUE(s.listLayout());
}

TEST(LiveLayoutState, RecorderSequenceRowKeepsThePaging)
{
    LiveLayoutState s;
    s.sequentialFilled(9, 9);
    s.listFilled(2);
    EXPECT_FALSE(s.listLayout());
    EXPECT_EQ(s.nextStartChannel(), 9);
    s.listFilled(1);
    EXPECT_EQ(s.nextStartChannel(), 0);
}

TEST(LiveLayoutState, DragArmsOnAPaneAndKeepsThePointOnlyWhenGiven)
{
    LiveLayoutState s;
    s.dragArmed(3, std::pair(10.f, 20.f));
    EXPECT_EQ(s.dragPane(), 3);
    s.dragArmed(-1, std::nullopt);
    EXPECT_EQ(s.dragPane(), -1);
    EXPECT_EQ(s.downX(), 10.f);
    s.layoutShown(6);
    EXPECT_EQ(s.currentSplit(), 6);
    EXPECT_EQ(s.returnSplit(), 6);
    s.splitShown(1, false);
    EXPECT_EQ(s.returnSplit(), 6);
}

} // namespace
} // namespace viewer::live
