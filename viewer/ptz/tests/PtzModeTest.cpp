// The PTZ icon's cycle and the marks of the panes.
#include "viewer/ptz/PtzMode.h"

#include <gtest/gtest.h>

namespace p = viewer::ptz;
using A = p::PtzIconAction;
using M = p::PaneMark;

namespace {

// Applies an icon click to the target and the channel's digital flag as the window does.
void click(int32_t channel, bool hasPtz, bool mayPtz, int32_t& target, bool& digital, A& done)
{
    done = p::DecideIconClick(channel, hasPtz, digital, target, mayPtz);
    switch (done) {
    case A::EnterPtz:
        target = channel;
        break;
    case A::LeavePtz:
        target = -1;
        digital = true;
        break;
    case A::ToggleDigital:
        digital = !digital;
        break;
    case A::DigitalOff:
        digital = false;
        break;
    case A::DigitalOn:
        digital = true;
        break;
    case A::None:
        break;
    }
}

TEST(PtzMode, TheIconCyclesTargetDigitalPlainWithThePtzRight)
{
    int32_t target = -1;
    bool digital = false;
    A done = A::None;
    const int32_t ch = 70;
    click(ch, true, true, target, digital, done);
    EXPECT_EQ(done, A::EnterPtz);
    EXPECT_EQ(p::MarkOf(ch, true, digital, target, false), M::Target);
    EXPECT_EQ(p::MarkPicture(M::Target), 12);
    click(ch, true, true, target, digital, done);
    EXPECT_EQ(done, A::LeavePtz);
    EXPECT_EQ(p::MarkOf(ch, true, digital, target, true), M::Digital);
    click(ch, true, true, target, digital, done);
    EXPECT_EQ(done, A::DigitalOff);
    EXPECT_EQ(p::MarkOf(ch, true, digital, target, false), M::Plain);
    EXPECT_EQ(target, -1);
}

TEST(PtzMode, WithoutTheRightTheChannelNeverBecomesTheTarget)
{
    int32_t target = -1;
    bool digital = false;
    A done = A::None;
    click(5, true, false, target, digital, done);
    EXPECT_EQ(done, A::DigitalOn);
    click(5, true, false, target, digital, done);
    EXPECT_EQ(done, A::DigitalOff);
    EXPECT_EQ(target, -1);
    // A channel without PTZ toggles; an empty pane does nothing.
    click(6, false, true, target, digital, done);
    EXPECT_EQ(done, A::ToggleDigital);
    EXPECT_EQ(p::DecideIconClick(-1, true, false, -1, true), A::None);
}

TEST(PtzMode, MarksOfOtherPanes)
{
    EXPECT_EQ(p::MarkOf(-1, true, false, 3, false), M::NoChannel);
    EXPECT_EQ(p::MarkOf(2, true, false, 3, false), M::Plain); // the old target after a new one
    EXPECT_EQ(p::MarkOf(3, true, true, 3, false), M::Unchanged);
    EXPECT_EQ(p::MarkOf(4, false, false, 3, true), M::Unchanged); // still in PTZ from before
    EXPECT_EQ(p::MarkOf(4, false, true, 3, false), M::Digital);
}

} // namespace
