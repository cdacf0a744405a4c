// A full-screen window's sequence pages without a window: by channel, by recorder and by
// pattern, with the lists' odd items.
#include "viewer/fullscreen/FullScreenSequence.h"

#include <gtest/gtest.h>

#include <memory>

namespace viewer::fullscreen {
namespace {

using Module_DB_Access::FullscreenSEQInfo;
using Module_DB_Access::PatternInfo;

// Works on a fresh, empty KDT array. `add` gives recorder r 64 channels with a camera on channel
// c, `addRecorder` gives it 16 channels and no camera, and `step` asks for the by-channel page
// after `page`.
class SequencePages : public ::testing::Test {
protected:
    void add(int r, int c) // numbers from 1
    {
        auto& k = (*kdt)[static_cast<size_t>(r - 1)];
        k.sKDT_IP = "10.0.0." + std::to_string(r);
        k.iKDT_Maxchannel = 64;
        k.sSub_CH_IP[static_cast<size_t>(c - 1)] = "cam";
    }
    void addRecorder(int r)
    {
        auto& k = (*kdt)[static_cast<size_t>(r - 1)];
        k.sKDT_IP = "10.0.0." + std::to_string(r);
        k.iKDT_Maxchannel = 16;
    }
    SeqPage step(const SeqPage& page) const { return NextChannelPage(*kdt, seq, page, CountTotalCH(*kdt)); }

    std::unique_ptr<Module_DB_Access::KDTArray> kdt = std::make_unique<Module_DB_Access::KDTArray>();
    FullscreenSEQInfo seq;
};

SeqPage entries(std::initializer_list<SeqEntry> e)
{
    return SeqPage(e);
}

TEST_F(SequencePages, ByChannelListCutsTheLastPageShortAndStartsAgain)
{
    // Items are "recorder\channel". Five items at four panes give a page of four, then a page of
    // one, and then the list starts again.
    seq.ChannelList = "1\\1,1\\2,1\\3,1\\4,1\\5";
    seq.DisplayMode = 1; // four panes
    SeqPage p { kEmptyEntry };
    p = step(p);
    EXPECT_EQ(p, entries({ { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 } }));
    p = step(p);
    EXPECT_EQ(p, entries({ { 1, 5 } }));
    p = step(p);
    EXPECT_EQ(p.front(), SeqEntry(1, 1));

    seq.ChannelList = "1\\1,1\\2";
    // With two items, the second step wraps round to the same page.
    EXPECT_EQ(step(step({ kEmptyEntry })), entries({ { 1, 1 }, { 1, 2 } }));
}

TEST_F(SequencePages, ByChannelOverAllConfiguredChannels)
{
    for (int c = 1; c <= 6; ++c)
        add(1, c);
    for (int c = 1; c <= 4; ++c)
        add(2, c);
    // DisplayAll runs through every configured channel, recorder by recorder, and wraps after the
    // last one.
    seq.DisplayAll = true;
    seq.DisplayMode = 1;
    SeqPage p { kEmptyEntry };
    p = step(p);
    EXPECT_EQ(p, entries({ { 1, 1 }, { 1, 2 }, { 1, 3 }, { 1, 4 } }));
    p = step(p);
    EXPECT_EQ(p, entries({ { 1, 5 }, { 1, 6 }, { 2, 1 }, { 2, 2 } }));
    p = step(p);
    EXPECT_EQ(p, entries({ { 2, 3 }, { 2, 4 } }));
    EXPECT_EQ(step(p).front(), SeqEntry(1, 1));
}

TEST_F(SequencePages, ByChannelAllStepsOverOneGapOnly)
{
    for (int c : { 1, 2, 5 })
        add(1, c);
    seq.DisplayAll = true;
    seq.DisplayMode = 1;
    // Channel 4 names no camera: its pane is left free when the page is queued.
    EXPECT_EQ(step({ kEmptyEntry }), entries({ { 1, 1 }, { 1, 2 }, { 1, 4 }, { 1, 5 } }));
    // Entry codes are (recorder - 1) × 64 + channel - 1, so recorder 1, channel 4 gives 3.
    EXPECT_EQ(EntryCode({ 1, 4 }), 3);
}

TEST_F(SequencePages, NoConfiguredChannelGivesTheEmptyPage)
{
    seq.DisplayAll = true;
    EXPECT_EQ(step({ kEmptyEntry }), SeqPage { kEmptyEntry });
    EXPECT_EQ(EntryCode(kEmptyEntry), -1);
}

TEST_F(SequencePages, SplitOfAStep)
{
    // Display modes outside the table give split 1. SplitForCount rounds a count up: 5 to 6, 20
    // and 25 to 36, while 70 is capped at 64.
    EXPECT_EQ(SplitOfDisplayMode(0), 1);
    EXPECT_EQ(SplitOfDisplayMode(6), 36);
    EXPECT_EQ(SplitOfDisplayMode(7), 64);
    EXPECT_EQ(SplitOfDisplayMode(16), 1); // the reader's default is no position
    EXPECT_EQ(SplitOfDisplayMode(-1), 1);
    for (const auto& [count, split] :
        { std::pair<size_t, int> { 1, 1 }, { 5, 6 }, { 13, 13 }, { 20, 36 }, { 25, 36 }, { 70, 64 } })
        EXPECT_EQ(SplitForCount(count), split) << count;
}

TEST_F(SequencePages, ContentNeedsTwoItemsOrAll)
{
    // A sequence needs two items or DisplayAll, and only the given mode's own list counts: the
    // channel list readies mode 1 but not mode 2.
    seq.ChannelList = "1\\1";
    EXPECT_FALSE(CheckSEQContent(seq, 1));
    seq.ChannelList = "1\\1,1\\2";
    EXPECT_TRUE(CheckSEQContent(seq, 1));
    EXPECT_FALSE(CheckSEQContent(seq, 0));
    EXPECT_FALSE(CheckSEQContent(seq, 2));
    seq.DisplayAll = true;
    EXPECT_TRUE(CheckSEQContent(seq, 2));
    EXPECT_FALSE(CheckSEQContent(seq, 4));
}

TEST_F(SequencePages, ByRecorderAllShowsConfiguredRecordersInTurn)
{
    add(1, 2);
    add(3, 20);
    seq.DisplayAll = true;
    // pos -1 means no recorder has been shown yet, and each call moves it on. Recorder 2 is passed
    // over, and a page lists every channel up to the recorder's highest camera.
    int pos = -1;
    auto p = NextRecorderPage(*kdt, seq, pos);
    EXPECT_EQ(p, entries({ { 1, 1 }, { 1, 2 } }));
    p = NextRecorderPage(*kdt, seq, pos);
    ASSERT_EQ(p.size(), 20u); // every channel number up to the highest configured one
    EXPECT_EQ(p.back(), SeqEntry(3, 20));
    EXPECT_EQ(SplitForCount(p.size()), 36);
    EXPECT_EQ(NextRecorderPage(*kdt, seq, pos).front(), SeqEntry(1, 1));
}

TEST_F(SequencePages, ByRecorderListShowsOnlyListedRecordersWithChannels)
{
    // Recorder 1 is listed but has no camera, recorder 2 is not listed and recorder 9 does not
    // exist, so the pages alternate between 3 and 5.
    addRecorder(1); // listed, lost its channels
    add(2, 1); // configured, not listed
    add(3, 4);
    add(5, 1);
    seq.NVRList = "1,3,5,9"; // 9 is not configured
    int pos = -1;
    std::vector<int16_t> shown;
    for (int i = 0; i < 5; ++i)
        shown.push_back(NextRecorderPage(*kdt, seq, pos).front().first);
    EXPECT_EQ(shown, (std::vector<int16_t> { 3, 5, 3, 5, 3 }));

    // "2x" is not read as recorder 2, so the list yields the empty page.
    seq.NVRList = "1,2x";
    pos = -1;
    EXPECT_EQ(NextRecorderPage(*kdt, seq, pos), SeqPage { kEmptyEntry });
}

TEST_F(SequencePages, ByPatternFollowsTheListAndPassesOverMissingPatterns)
{
    std::vector<PatternInfo> patterns(3);
    patterns[0] = { "u", 1, 4, "5,-1,70,130", "A", false };
    patterns[1] = { "u", 2, 1, "7", "B", false };
    patterns[2] = { "u", 3, 4, "1,2", "", false }; // deleted
    seq.PatternList = "2,1";
    // pos is the index in `patterns` of the pattern shown. List items are pattern numbers, so "2"
    // is index 1, and pattern B's code 7 is recorder 1, channel 8.
    int pos = -1;
    auto p = NextPatternPage(patterns, seq, pos);
    EXPECT_EQ(pos, 1);
    EXPECT_EQ(p, entries({ { 1, 8 } }));
    // Pattern A drops its -1 and maps codes 5, 70 and 130 to recorder 1 channel 6, recorder 2
    // channel 7 and recorder 3 channel 3.
    p = NextPatternPage(patterns, seq, pos);
    EXPECT_EQ(pos, 0);
    // The pattern's empty pane is left out: its channels fill the first panes.
    EXPECT_EQ(p, entries({ { 1, 6 }, { 2, 7 }, { 3, 3 } }));
    NextPatternPage(patterns, seq, pos);
    EXPECT_EQ(pos, 1);

    seq.PatternList = "9,2,3,1"; // 9 names no pattern, 3 a deleted one
    pos = -1;
    std::vector<int> order;
    for (int i = 0; i < 4; ++i) {
        NextPatternPage(patterns, seq, pos);
        order.push_back(pos);
    }
    // Numbers that name no pattern or a deleted one are passed over within the same call.
    EXPECT_EQ(order, (std::vector<int> { 1, 0, 1, 0 }));

    seq.PatternList = "7,8";
    pos = -1;
    // With no usable pattern, the page is empty and pos stays -1.
    EXPECT_EQ(NextPatternPage(patterns, seq, pos), SeqPage { kEmptyEntry });
    EXPECT_EQ(pos, -1);

    seq.PatternList.clear();
    // An empty list with DisplayAll walks every pattern that is not deleted, in order.
    seq.DisplayAll = true;
    order.clear();
    for (int i = 0; i < 3; ++i) {
        NextPatternPage(patterns, seq, pos);
        order.push_back(pos);
    }
    EXPECT_EQ(order, (std::vector<int> { 0, 1, 0 }));
}

} // namespace
} // namespace viewer::fullscreen
