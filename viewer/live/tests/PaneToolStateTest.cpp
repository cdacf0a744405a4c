// The pane tools' state: audio steps and the talk-back stop when audio moves away, the
// per-channel switches, and the fisheye modes.
#include "viewer/live/PaneToolState.h"

#include "common/db/Module_DB_Access.h"
#include "viewer/live/FisheyeModes.h"

#include <gtest/gtest.h>

using namespace viewer::live;

namespace {

// True when any recorded call matches the kind, the pane and the on flag.
bool Has(const std::vector<AudioCall>& calls, AudioCall::Kind kind, int pane, bool on)
{
    for (const auto& c : calls)
        if (c.kind == kind && c.pane == pane && c.on == on)
            return true;
    return false;
}

} // namespace

TEST(PaneAudio, OneWayAndTwoWayCycles)
{
    AudioState one;
    std::vector<int> states;
    for (int i = 0; i < 3; ++i) {
        // A second argument of 1 gives the one-way cycle, which alternates between states 4 and 3;
        // the two-way cycle below, with 2, inserts 17 before 3.
        one.Click(0, 1);
        states.push_back(one.state());
    }
    EXPECT_EQ(states, (std::vector<int> { 4, 3, 4 }));
    AudioState two;
    states.clear();
    for (int i = 0; i < 4; ++i) {
        two.Click(0, 2);
        states.push_back(two.state());
    }
    EXPECT_EQ(states, (std::vector<int> { 4, 17, 3, 4 }));
    // An audio kind of 0 produces no calls.
    EXPECT_TRUE(two.Click(3, 0).empty()); // no audio on that channel
}

TEST(PaneAudio, MovingAwayFromATalkingPaneStopsItsPost)
{
    AudioState audio;
    audio.Click(2, 2);
    // The second click on a two-way pane returns a Post on for that pane.
    const auto talk = audio.Click(2, 2);
    EXPECT_TRUE(Has(talk, AudioCall::Post, 2, true));
    const auto moved = audio.Click(5, 1);
    ASSERT_FALSE(moved.empty());
    // The stop for the talking pane comes first, ahead of the Play on for pane 5.
    EXPECT_EQ(moved.front().kind, AudioCall::Post);
    EXPECT_EQ(moved.front().pane, 2);
    EXPECT_FALSE(moved.front().on);
    EXPECT_TRUE(Has(moved, AudioCall::Play, 5, true));
    // audioPane is one-based: pane 5 reports 6.
    EXPECT_EQ(audio.audioPane(), 6);
    // From a listening pane there is no post to stop.
    const auto again = audio.Click(1, 1);
    EXPECT_FALSE(Has(again, AudioCall::Post, 5, false));
}

TEST(PaneAudio, Pictures)
{
    AudioState audio;
    audio.Click(1, 1);
    // An empty pane (-1), or a channel whose audio kind is 0, shows none. Pane 0 with channel 71,
    // against 70 as the last argument, shows off. Pane 4 with channel 70 shows listen, and that
    // call leaves audioPane at 5.
    EXPECT_EQ(audio.Picture(0, -1, 1, 70), kAudioNone);
    EXPECT_EQ(audio.Picture(0, 70, 0, 70), kAudioNone);
    EXPECT_EQ(audio.Picture(0, 71, 1, 70), kAudioOff);
    EXPECT_EQ(audio.Picture(4, 70, 1, 70), kAudioListen);
    EXPECT_EQ(audio.audioPane(), 5);
}

TEST(PaneSwitches, FollowTheChannel)
{
    const std::vector<int32_t> panes { 7, 9, 7, -1 };
    ChannelSwitch enhance;
    // Switching on from pane 0 turns the switch on for channel 7, which panes 0 and 2 both show.
    enhance.OnForChannel(0, 7, panes);
    EXPECT_TRUE(enhance.On(7));
    enhance.Off(7);
    EXPECT_FALSE(enhance.On(7));
    ChannelSwitch motion;
    motion.OnForPane(1, 9);
    EXPECT_TRUE(motion.On(9)); // on for the channel wherever it is shown next
    // The empty-pane code -1 is never on.
    EXPECT_FALSE(motion.On(-1));
}

TEST(Fisheye, ButtonsAndLens)
{
    const auto places = FisheyeButtonPlaces("original:1,0,0;bogus:1,0,0;quad:4,0,7");
    ASSERT_EQ(places.size(), 2u);
    // The unknown "bogus" mode is dropped, and wordIndex keeps each remaining mode's position in
    // the full list, so quad stays at 2.
    EXPECT_EQ(places[0].wordIndex, 0);
    EXPECT_EQ(places[0].iconWidthsFromRight, 13);
    EXPECT_EQ(places[1].wordIndex, 2);
    EXPECT_EQ(places[1].iconWidthsFromRight, 11);
    std::vector<Module_DB_Access::FisheyeModeInfo> entries;
    Module_DB_Access::FishEyeModeListPaser(entries, "quad:4,0,7;quad_source:4,1,0");
    EXPECT_EQ(FisheyeLensItems(entries, "quad"), (std::vector<std::string> { "1", "2", "3", "4" }));
    // The second field of "quad_source:4,1,0" shifts the four numbers up by one.
    EXPECT_EQ(FisheyeLensItems(entries, "quad_source"), (std::vector<std::string> { "2", "3", "4", "5" }));
    EXPECT_EQ(FisheyePicture(2, true), 30);
    // The lookup is case-sensitive, so "Quad" is not found.
    EXPECT_FALSE(FisheyeWordIndex("Quad"));
    EXPECT_EQ(
        GetFishEyeModeXml(1), "<CMD ID=\"12302\"><UserData>Tarvex</UserData><Param><CH>1</CH></Param></CMD>");
    EXPECT_EQ(SetFishEyeModeXml(1, "quad"),
        "<CMD ID=\"12303\"><Param><CH>1</CH><Mode4FishEye>quad</Mode4FishEye></Param></CMD>");
}

TEST(Fisheye, SwitchNeedsAKnownModeAndAnOnlineXmlRecorder)
{
    using S = FisheyeSwitch;
    EXPECT_EQ(DecideFisheyeSwitch("", "quad", true, true), S::Nothing); // mode unknown
    EXPECT_EQ(DecideFisheyeSwitch("original", "quad", true, false), S::Offline); // nothing stored
    EXPECT_EQ(DecideFisheyeSwitch("original", "quad", false, false), S::Send); // prepared commands go anyway
    EXPECT_EQ(DecideFisheyeSwitch("original", "bogus", true, true), S::Nothing);
    EXPECT_EQ(DecideFisheyeSwitch("original", "original", true, true), S::Send); // sent again
}
