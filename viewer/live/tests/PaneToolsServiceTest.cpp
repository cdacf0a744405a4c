// The pane tools on the live grid with a recording kernel and devices: icon clicks reach
// the kernel and the devices in order, refusals are silent, and the grid forwards clicks.
#include "viewer/live/PaneToolsService.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/PaneToolDevices.h"
#include "viewer/live/SnapshotSession.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/time/Clock.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "viewer/live/tests/LiveTestSupport.h"

#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

using namespace viewer::live;
using viewer::live::test::AddChannel;

namespace {

// Records the audio and talk-back calls as text. It keeps the last channel turned on as the
// playing one until that same channel is turned off. It also counts snapshots, each of which
// succeeds.
class ToolKernel : public test::FakeKernel {
public:
    std::vector<std::string> audio;
    int32_t playing = -1;
    int32_t SetAudioEnable(platform::tessaline::Tessaline& v, bool on) override
    {
        audio.push_back("play " + std::to_string(v.Index()) + (on ? " on" : " off"));
        if (on)
            playing = v.lCurrentChannel();
        else if (playing == v.lCurrentChannel())
            playing = -1;
        return 0;
    }
    int32_t SetAudioPostEnable(platform::tessaline::Tessaline& v, bool on) override
    {
        audio.push_back("post " + std::to_string(v.Index()) + (on ? " on" : " off"));
        return 0;
    }
    int32_t GetCurrentAudioChannel() override { return playing; }
    int snapshots = 0;
    bool SnapshotToFile(int32_t, platform::tessaline::Tessaline&, std::string_view, std::string_view, int32_t,
        int32_t, int32_t) override
    {
        ++snapshots;
        return true;
    }
};

// Answers for the recorders. It records the posted XML and the pushed manual-record lists, and
// answers Online from a flag. Every query gets the same reply, whose fisheye mode is quad.
class Devices : public PaneToolDevices {
public:
    std::vector<std::pair<int, std::string>> posted;
    std::vector<std::pair<int, std::string>> lists;
    bool online = true;
    std::string reply = "<RESPONSE><Mode4FishEye>quad</Mode4FishEye></RESPONSE>";
    bool Online(int) override { return online; }
    void PostActionXml(int server, const std::string& doc) override { posted.emplace_back(server, doc); }
    std::string AskActionXml(int, const std::string&) override { return reply; }
    void SetManualRecordList(int server, const std::string& channels) override
    {
        lists.emplace_back(server, channels);
    }
};

// What the grid asks of the PTZ panel.
class RecordingPtz : public viewer::ptz::PtzControl {
public:
    std::vector<std::string> calls;
    void PanePress(int pane, int32_t channel, double width, double height, double x, double y) override
    {
        // Each call becomes one line of text, with the size and position truncated to whole
        // numbers.
        calls.push_back("press " + std::to_string(pane) + " " + std::to_string(channel) + " "
            + std::to_string(static_cast<int>(width)) + "x" + std::to_string(static_cast<int>(height))
            + " at " + std::to_string(static_cast<int>(x)) + "," + std::to_string(static_cast<int>(y)));
    }
    void PaneWheel(int16_t amount) override { calls.push_back("wheel " + std::to_string(amount)); }
    void StopContinuousPTZ(int32_t channel) override { calls.push_back("stop " + std::to_string(channel)); }
};

class PaneToolsServiceTest : public ::testing::Test {
protected:
    // The Qt application must exist before any widget is made. The grid is given a size so that
    // its panes have an area. The privilege check denies any code server * 64 + slot held in
    // denied and ignores its third argument.
    void SetUp() override
    {
        dv::test::qtApp();
        Module_DB_Access::ResetGlobals();
        Module_DB_Access::ResetAnalyticsGlobals();
        grid = std::make_unique<LiveGrid>();
        grid->resize(800, 600);
        grid->setKernel(&kernel);
        grid->setPrivilege([this](int s, int c, int) { return !denied.count(s * 64 + c); });
        // The tools service is built over the grid and only afterwards handed to it through the
        // ports.
        tools = std::make_unique<PaneToolsService>(*grid, devices, snapshots);
        LiveGridPorts ports;
        ports.paneTools = tools.get();
        ports.ptz = &ptz;
        grid->setPorts(ports);
    }
    void TearDown() override
    {
        // The tools are released before the grid they were built over.
        tools.reset();
        grid.reset();
        Module_DB_Access::ResetGlobals();
    }
    // Starts the grid and stops its connect timer, so that connections happen only on explicit
    // ticks. It shows the codes as a comma list, for example {4, 5} as "4,5", on the given split,
    // then ticks the connect loop once per code.
    void show(std::initializer_list<int32_t> codes, int16_t split = 4)
    {
        grid->Forminitial();
        grid->Timer_ChkConnect().stop();
        std::string list;
        for (int32_t c : codes)
            list += (list.empty() ? "" : ",") + std::to_string(c);
        int32_t none = 0;
        grid->Video_Connect(4, none, split, list);
        grid->ComponentLocation(split, 0);
        for (int i = 0; i < static_cast<int>(codes.size()); ++i)
            grid->Timer_ChkConnect_Timer();
    }

    ToolKernel kernel;
    Devices devices;
    RecordingPtz ptz;
    std::set<int32_t> denied;
    dv::test::TempDir app;
    common::time::FakeClock clock;
    // Built from clock and app, which are declared above it and so are constructed first.
    SnapshotSession snapshots { clock, app.path() };
    std::unique_ptr<LiveGrid> grid;
    std::unique_ptr<PaneToolsService> tools;
};

} // namespace

TEST_F(PaneToolsServiceTest, AudioMovesAndTalkBackStops)
{
    AddChannel(4);
    AddChannel(5);
    // Slot 4 gets audio kind 2 and slot 5 gets kind 1.
    Module_DB_Access::KDTList()[0].iSub_CH_Audio[4] = 2;
    Module_DB_Access::KDTList()[0].iSub_CH_Audio[5] = 1;
    show({ 4, 5 });
    tools->IconClick(0, IconAudio);
    // Two clicks on a two-way channel reach the talk state.
    tools->IconClick(0, IconAudio);
    EXPECT_EQ(grid->pane(0).iconPicture(IconAudio), kAudioTalk);
    kernel.audio.clear();
    tools->IconClick(1, IconAudio);
    // Moving the audio to pane 1 turns off talk-back on pane 0 and on pane 1, and only then plays
    // pane 1.
    EXPECT_EQ(kernel.audio, (std::vector<std::string> { "post 0 off", "post 1 off", "play 1 on" }));
    EXPECT_EQ(grid->pane(1).iconPicture(IconAudio), kAudioListen);
    EXPECT_EQ(grid->pane(0).iconPicture(IconAudio), kAudioOff);
    // No audio right: silent.
    denied.insert(4);
    kernel.audio.clear();
    // Code 4 is now denied, so the click makes no kernel call.
    tools->IconClick(0, IconAudio);
    EXPECT_TRUE(kernel.audio.empty());
}

TEST_F(PaneToolsServiceTest, EnhanceFollowsTheChannelOnEveryPane)
{
    AddChannel(7);
    // Only 7 is configured, and panes 0 and 2 show it.
    show({ 7, 8, 7 });
    // Turning enhance on from pane 2 also sets it on pane 0, whose picture 20 marks it on.
    tools->IconClick(2, IconImgEnhance);
    EXPECT_TRUE(grid->Video(0).bImageEnhance());
    EXPECT_TRUE(grid->Video(2).bImageEnhance());
    EXPECT_EQ(grid->pane(0).iconPicture(IconImgEnhance), 20);
    tools->IconClick(0, IconImgEnhance);
    // Turning it off from pane 0 clears pane 2 too, which then shows picture 19.
    EXPECT_FALSE(grid->Video(2).bImageEnhance());
    EXPECT_EQ(grid->pane(2).iconPicture(IconImgEnhance), 19);
}

TEST_F(PaneToolsServiceTest, ManualRecordingOnAnXmlRecorder)
{
    // Recorder 0 gets the device type whose stop goes out as XML, and recorder 1 gets the other
    // type; code 66 is recorder 1, slot 2, listed as "3".
    AddChannel(4, "", "OrlaqPro");
    AddChannel(64 + 2, "", "KDT");
    show({ 4, 66 });
    tools->IconClick(0, IconManualRec);
    EXPECT_EQ(tools->manualRecordLists().ManualRecCHList(0), "5");
    // The keep-alive gets the new list at once.
    EXPECT_EQ(devices.lists, (std::vector<std::pair<int, std::string>> { { 0, "5" } }));
    EXPECT_EQ(grid->pane(0).iconPicture(IconManualRec), 24);
    // The other family's clicks leave it running.
    tools->IconClick(1, IconManualRec);
    // Starting and stopping on recorder 1 pushes its list each time but posts nothing.
    tools->IconClick(1, IconManualRec);
    EXPECT_EQ(tools->manualRecordLists().ManualRecCHList(0), "5");
    EXPECT_EQ(tools->manualRecordLists().ManualRecCHList(1), "");
    EXPECT_TRUE(devices.posted.empty());
    // Stopping on recorder 0 posts one stop command naming channel 5 and pushes the emptied list.
    tools->IconClick(0, IconManualRec);
    ASSERT_EQ(devices.posted.size(), 1u);
    EXPECT_EQ(devices.posted[0].second,
        "<CMD ID=\"24580\"><UserData>0</UserData><Param><CHList><CH>5</CH></CHList></Param></CMD>");
    EXPECT_EQ(tools->manualRecordLists().ManualRecCHList(0), "");
    EXPECT_EQ(grid->pane(0).iconPicture(IconManualRec), 23);
    EXPECT_EQ(devices.lists.back(), (std::pair<int, std::string> { 0, "" }));
    // The other family's start and stop were pushed for recorder 1 only.
    EXPECT_EQ(devices.lists[1], (std::pair<int, std::string> { 1, "3" }));
    EXPECT_EQ(devices.lists[2], (std::pair<int, std::string> { 1, "" }));
}

TEST_F(PaneToolsServiceTest, SnapshotRefusedWhileConnectingAndGridForwardsClicks)
{
    AddChannel(3);
    show({ 3 });
    int opened = 0;
    tools->setSnapshotViewer([&] { ++opened; });
    tools->setSnapCount([] { return 3; });
    // With this grey light the snapshot click does nothing: the kernel takes no snapshot and no
    // viewer opens.
    grid->setStateLight(0, QColor(128, 128, 128));
    tools->IconClick(0, IconSnapshot);
    EXPECT_EQ(kernel.snapshots, 0);
    EXPECT_EQ(opened, 0);
    grid->setStateLight(0, QColor(0, 0, 255));
    // The pane is shown so that the simulated mouse click reaches its icon button.
    grid->pane(0).show();
    QTest::mouseClick(&grid->pane(0).icon(IconSnapshot), Qt::LeftButton);
    EXPECT_EQ(kernel.snapshots, 1);
    EXPECT_EQ(opened, 1);
    // A successful snapshot leaves a pending entry in the session.
    EXPECT_TRUE(snapshots.pending().pending);
}

TEST_F(PaneToolsServiceTest, FisheyeSwitchOfflineIsNotStored)
{
    AddChannel(0, "", "OrlaqPro");
    Module_DB_Access::KDTList()[0].sSub_CH_MD_FishEyeModeList[0] = "original:1,0,0;panorama:1,0,0;quad:4,0,0";
    show({ 0 }, 1);
    grid->showStoredLayout(1);
    tools->CheckFishEye(); // the single split asks the mode
    // The devices reply quad, and CheckFishEye stores that reply as the channel's mode.
    EXPECT_EQ(Module_DB_Access::KDTList()[0].sSub_CH_FishEyeMode[0], "quad");
    EXPECT_FALSE(grid->pane(0).fisheyeButton(0)->isHidden());
    EXPECT_TRUE(grid->pane(0).fisheyeButton(3)->isHidden());
    devices.online = false;
    // While offline, button 1 neither changes the stored mode nor posts anything.
    tools->FisheyeClick(1);
    EXPECT_EQ(Module_DB_Access::KDTList()[0].sSub_CH_FishEyeMode[0], "quad");
    EXPECT_TRUE(devices.posted.empty());
    devices.online = true;
    // Once online, button 1 stores panorama and posts the set-mode command for channel 1.
    tools->FisheyeClick(1);
    EXPECT_EQ(Module_DB_Access::KDTList()[0].sSub_CH_FishEyeMode[0], "panorama");
    ASSERT_EQ(devices.posted.size(), 1u);
    EXPECT_EQ(devices.posted[0].second,
        "<CMD ID=\"12303\"><Param><CH>1</CH><Mode4FishEye>panorama</Mode4FishEye></Param></CMD>");
}

TEST_F(PaneToolsServiceTest, ThePtzLensListAsksAnUnknownModeFirstAndFollowsASwitch)
{
    AddChannel(0, "", "OrlaqPro");
    AddChannel(1, "", "OrlaqPro");
    auto& kdt = Module_DB_Access::KDTList()[0];
    kdt.sSub_CH_MD_FishEyeModeList[0] = "panorama:1,0,0;quad:4,0,0";
    // The mode list is given both as text and as entries, while the current mode is left unknown.
    kdt.Sub_CH_FishEyeModes[0] = { { "panorama", 1, 0, {} }, { "quad", 4, 0, {} } };
    int changed = 0;
    tools->setFisheyeModeChanged([&] { ++changed; });
    show({ 0 }, 1);
    // Code 1 has no fisheye modes, so its lens list is empty.
    EXPECT_TRUE(tools->PtzLensItems(1).empty()); // a plain lens
    EXPECT_EQ(tools->PtzLensItems(0), (std::vector<std::string> { "1", "2", "3", "4" }));
    EXPECT_EQ(kdt.sSub_CH_FishEyeMode[0], "quad"); // asked from the recorder
    EXPECT_EQ(changed, 1);
    // The mode is now stored, so there is no second query and no second change notice.
    EXPECT_EQ(tools->PtzLensItems(0).size(), 4u); // known now: not asked again
    EXPECT_EQ(changed, 1);
    grid->showStoredLayout(1);
    tools->CheckFishEye();
    tools->FisheyeClick(1); // panorama: the PTZ lens list follows
    EXPECT_EQ(changed, 2);
    // panorama has a count of 1, so the list shrinks to "1".
    EXPECT_EQ(tools->PtzLensItems(0), (std::vector<std::string> { "1" }));
}

TEST_F(PaneToolsServiceTest, ReconnectDropsTheStreamForTheLoop)
{
    AddChannel(9);
    show({ 9 });
    kernel.calls.clear();
    // Reconnect only disconnects; the next tick of the connect loop brings the channel back.
    tools->IconClick(0, IconReconnect);
    ASSERT_EQ(kernel.calls.size(), 1u);
    EXPECT_EQ(kernel.calls[0].kind, test::KernelCall::Disconnect);
    EXPECT_FALSE(grid->connectState().MainPaneConnected(0));
    grid->Timer_ChkConnect_Timer();
    EXPECT_EQ(kernel.connectedChannels().back(), 9);
    denied.insert(9);
    kernel.calls.clear();
    // With the right withdrawn, the click makes no kernel call at all.
    tools->IconClick(0, IconReconnect);
    EXPECT_TRUE(kernel.calls.empty());
}

TEST_F(PaneToolsServiceTest, ALeftPressOnAPtzPaneSteersThroughThePanelAndTheWheelZooms)
{
    AddChannel(1);
    AddChannel(2);
    AddChannel(3);
    // PTZ is on for slots 1 and 3, but code 3 is denied.
    Module_DB_Access::KDTList()[0].bSub_CH_PTZ[1] = true;
    Module_DB_Access::KDTList()[0].bSub_CH_PTZ[3] = true;
    denied = { 3 };
    show({ 1, 2, 3 });
    // The press reports the pane size multiplied by 15.
    const int w = grid->Video(0).width() * 15, h = grid->Video(0).height() * 15;
    // A second argument of 1 is the left button, and the last two arguments are the position.
    emit grid->Video(0).MouseDown(0, 1, 0, 30, 45);
    // Releasing the button stops continuous PTZ on channel 1.
    emit grid->Video(0).MouseUp(0, 1, 0, 30, 45);
    emit grid->Video(0).MouseDown(0, 2, 0, 30, 45); // not the left button
    emit grid->Video(1).MouseDown(1, 1, 0, 30, 45); // no PTZ on the channel
    emit grid->Video(2).MouseDown(2, 1, 0, 30, 45); // no PTZ right
    // Pane 3 is empty, yet its wheel amount is still forwarded.
    emit grid->Video(3).OnMouseWheelEvent(3, 0, 0, -120, 0, 0); // any pane
    EXPECT_EQ(ptz.calls,
        (std::vector<std::string> { "press 0 1 " + std::to_string(w) + "x" + std::to_string(h) + " at 30,45",
            "stop 1", "wheel -120" }));
}
