// The panes' decisions without widgets: statuses, titles, the sound icon, split 4 and 1 and
// the tool gates.
#include "viewer/playback/PlaybackPanes.h"
#include "viewer/playback/PlaybackTransport.h"

#include <gtest/gtest.h>

namespace viewer::playback {
namespace {

TEST(PlaybackPanes, ConnectionStatusesShowTextLampAndWhatTheyStart)
{
    struct Row {
        int32_t status;
        int16_t playState;
        OsdChange osd;
        int text;
        bool lampChanges;
        Lamp lamp;
        bool videoOn;
        bool pressPlay;
    };
    const Row rows[] = {
        { 1, kPlay, OsdChange::Clear, 0, true, Lamp::Running, true, true },
        { 1, kPause, OsdChange::Clear, 0, true, Lamp::Running, true, false },
        { 1, kPlayingFromPick, OsdChange::Clear, 0, true, Lamp::Running, true, false },
        { 2, kPlay, OsdChange::Text, 112, false, Lamp::Idle, false, false },
        { 3, kPlay, OsdChange::Text, 113, true, Lamp::Connecting, false, false },
        { 4, kPlay, OsdChange::Text, 114, false, Lamp::Idle, false, false },
        { 5, kPlay, OsdChange::Clear, 0, true, Lamp::Running, false, false },
        { -1, kPlay, OsdChange::PaneNumber, 0, true, Lamp::Idle, false, false },
        { 7, kPlay, OsdChange::Keep, 0, false, Lamp::Idle, false, false },
    };
    for (const auto& r : rows) {
        const auto e = PaneStatus(r.status, 2114, 2114, r.playState);
        EXPECT_EQ(e.osd, r.osd) << r.status;
        EXPECT_EQ(e.text, r.text) << r.status;
        EXPECT_EQ(e.lampChanges, r.lampChanges) << r.status;
        if (r.lampChanges) {
            EXPECT_EQ(e.lamp, r.lamp) << r.status;
        }
        EXPECT_EQ(e.videoOn, r.videoOn) << r.status;
        EXPECT_EQ(e.pressPlay, r.pressPlay) << r.status << " " << r.playState;
        EXPECT_FALSE(e.reconnect) << r.status; // only -3 reconnects
    }
    // A loss reconnects only what the pane still shows; -1 never does.
    EXPECT_TRUE(PaneStatus(-3, 2114, 2114, kPlay).reconnect);
    const auto foreign = PaneStatus(-3, 2115, 2114, kPlay);
    EXPECT_FALSE(foreign.reconnect);
    EXPECT_EQ(foreign.osd, OsdChange::PaneNumber);
    EXPECT_EQ(foreign.lamp, Lamp::Idle);
}

TEST(PlaybackPanes, TitlesAndSoundIcons)
{
    Module_DB_Access::KDTInfo r;
    r.iKDT_Num = 1;
    r.iSub_Channel[2] = 3;
    r.sSub_CH_Name[2] = "Gate";
    r.iSub_CH_Audio[2] = 1;
    EXPECT_EQ(ChannelPaneTitle(r, 2), "NVR1 CH3-Gate");
    EXPECT_EQ(FreePaneTitle("Playback", 1), "Playback#2");
    EXPECT_EQ(ResetPaneTitle(2), "PlayBack-3");

    EXPECT_EQ(AudioIcon(&r, -1, false, -1, -1), kAudioNone); // free pane
    EXPECT_EQ(AudioIcon(&r, 0, true, 2113, 2113), kAudioNone); // a channel without sound
    EXPECT_EQ(AudioIcon(&r, 2, false, 2114, 2113), kAudioOff);
    EXPECT_EQ(AudioIcon(&r, 2, true, 2113, 2113), kAudioOn);
    // The sound pane whose channel the kernel no longer plays shows off.
    EXPECT_EQ(AudioIcon(&r, 2, true, 2114, 2113), kAudioOff);

    EXPECT_EQ(SnapshotIcon(-1), 8);
    EXPECT_EQ(SnapshotIcon(2113), 9);
    EXPECT_EQ(DisplayToolIcon(DisplayTool::Enhance, false), 19);
    EXPECT_EQ(DisplayToolIcon(DisplayTool::Enhance, true), 20);
    EXPECT_EQ(DisplayToolIcon(DisplayTool::KeepRatio, true), 22);
    EXPECT_EQ(DisplayToolIcon(DisplayTool::DigitalZoom, false), 11);
    EXPECT_EQ(DisplayToolIcon(DisplayTool::DigitalZoom, true), 18);
}

TEST(PlaybackPanes, SplitFourIsTwoRowsOfTwoAndSplitOneThePaneAlone)
{
    const auto four = VideoLocation(4, 0, 10, 20, 800, 600);
    ASSERT_TRUE(four);
    EXPECT_DOUBLE_EQ((*four)[0].width, 399);
    EXPECT_DOUBLE_EQ((*four)[0].height, 299);
    EXPECT_DOUBLE_EQ((*four)[0].left, 10);
    EXPECT_DOUBLE_EQ((*four)[1].left, 410);
    EXPECT_DOUBLE_EQ((*four)[1].top, 20);
    EXPECT_DOUBLE_EQ((*four)[2].top, 321);
    EXPECT_DOUBLE_EQ((*four)[3].left, 410);
    EXPECT_DOUBLE_EQ((*four)[3].top, 321);
    for (const auto& r : *four)
        EXPECT_TRUE(r.visible);

    const auto one = VideoLocation(1, 2, 10, 20, 800, 600);
    ASSERT_TRUE(one);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ((*one)[static_cast<size_t>(i)].visible, i == 2);
    EXPECT_DOUBLE_EQ((*one)[2].width, 800);
    EXPECT_DOUBLE_EQ((*one)[2].top, 20);
    EXPECT_FALSE(VideoLocation(2, 0, 0, 0, 800, 600));
    EXPECT_FALSE(VideoLocation(1, 4, 0, 0, 800, 600));
}

TEST(PlaybackPanes, SoundClickAsksTheRightBeforeThePlayState)
{
    Module_DB_Access::KDTInfo r;
    r.iSub_CH_Audio[0] = 1;
    // Before a query has finished nothing happens, not even the refusal.
    EXPECT_EQ(DecideAudioClick(false, false, true, &r, 0, 2113, 0, -1), AudioClick::Nothing);
    // Without the right the refusal shows even while nothing plays.
    EXPECT_EQ(DecideAudioClick(true, false, false, &r, 0, 2113, 0, -1), AudioClick::Unauthorised);
    EXPECT_EQ(DecideAudioClick(true, true, false, &r, 0, 2113, 0, -1), AudioClick::Nothing);
    EXPECT_EQ(DecideAudioClick(true, true, true, &r, 1, 2113, 0, -1), AudioClick::Nothing); // no sound
    EXPECT_EQ(DecideAudioClick(true, true, true, &r, 0, -1, 0, -1), AudioClick::Nothing); // no connection
    EXPECT_EQ(DecideAudioClick(true, true, true, &r, 0, 2113, 0, 1), AudioClick::On);
    EXPECT_EQ(DecideAudioClick(true, true, true, &r, 0, 2113, 0, 0), AudioClick::Off);
    EXPECT_FALSE(ToolAllowed(true, false, 2113));
    EXPECT_FALSE(ToolAllowed(true, true, -1));
    EXPECT_TRUE(ToolAllowed(true, true, 2113));
}

} // namespace
} // namespace viewer::playback
