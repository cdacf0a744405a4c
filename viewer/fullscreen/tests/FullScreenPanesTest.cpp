// A full-screen window's panes: captions and status texts, a pattern shown, PTZ by mouse
// through the window's PTZ port, and the pop-up menu's entries.
#include "viewer/fullscreen/tests/FullScreenTestSupport.h"

#include "common/lang/LangText.h"

#include <QAction>
#include <QMenu>

#include <gtest/gtest.h>

namespace viewer::fullscreen::test {
namespace {

using Module_PublicFunction::GetLangText;

// Adds nine configured channels before each test. Channel codes run 64 to a recorder, so 0 to 5
// lie on recorder 1, 64, 65 and 70 on recorder 2 and 130 on recorder 3; at split 16 they fill
// panes 0 to 8.
class FullScreenPanesTest : public FullScreenFixture {
protected:
    void SetUp() override
    {
        FullScreenFixture::SetUp();
        addChannels({ 0, 1, 2, 3, 5, 64, 65, 70, 130 });
    }
    // Both look entries up by object name in the host's pop-up menu, so they see the states the
    // last right click prepared.
    QAction* action(const char* name) const { return host.Menu()->menu()->findChild<QAction*>(name); }
    QMenu* submenu(const char* name) const { return host.Menu()->menu()->findChild<QMenu*>(name); }
    // Button 2 is the right button. The press selects the window and pane and prepares the menu,
    // and hiding the menu at once leaves those states for the test to read.
    void rightClick(Form_FullScreen& w, int pane)
    {
        w.Video_MouseDown(pane, 2, 0, 0);
        host.Menu()->menu()->hide();
    }
};

TEST_F(FullScreenPanesTest, CaptionsPaneNumbersAndStatusTexts)
{
    auto& w = open(1);
    connectAll(w);
    EXPECT_EQ(w.Video(0).sOsdString(), QString()); // captions start off
    EXPECT_EQ(w.Video(12).sOsdString(), QString("13")); // split 16, nine channels
    // Channel -1 switches every channel's caption on, and UpdateOSDonVideo writes the captions
    // into the panes.
    w.OSDOnOff(-1, true);
    w.UpdateOSDonVideo();
    EXPECT_EQ(w.Video(0).sOsdString(), QString("NVR # 1 Video : 1 [ cam0 ] "));
    EXPECT_EQ(w.Video(0).lOsdSize(), 12);
    EXPECT_EQ(w.Video(0).osdColor(), QColor(255, 0, 0));

    w.Video(0).SetBorderColor(0, 0, 255);
    // Status 3 replaces the caption with text 113, sized to a tenth of the 270-pixel pane height
    // (27), and drops the border colour set just before. Status 1 brings the caption back.
    emit w.Video(0).OnConnectionStatus(0, 0, 3);
    EXPECT_EQ(w.Video(0).sOsdString(), GetLangText(113));
    EXPECT_EQ(w.Video(0).lOsdSize(), 270 / 10);
    EXPECT_FALSE(w.Video(0).borderColor());
    emit w.Video(0).OnConnectionStatus(0, 0, 1);
    EXPECT_EQ(w.Video(0).sOsdString(), QString("NVR # 1 Video : 1 [ cam0 ] "));

    // With channel 1's caption off, a status change leaves the pane alone, video loss still shows
    // text 114, and the video's return leaves the pane empty.
    w.OSDOnOff(1, false);
    emit w.Video(1).OnConnectionStatus(1, 1, 3);
    EXPECT_EQ(w.Video(1).sOsdString(), QString("NVR # 1 Video : 2 [ cam1 ] ")); // caption off: no status
    emit w.Video(1).OnVideoLoss(1, 1);
    EXPECT_EQ(w.Video(1).sOsdString(), GetLangText(114));
    emit w.Video(1).OnVideoReturn(1, 1);
    EXPECT_EQ(w.Video(1).sOsdString(), QString());

    // A motion start paints the border red and the following detect event clears it. A pane
    // without a channel ignores the event.
    emit w.Video(2).OnIMDetectStart(2, 2, 0, 0);
    EXPECT_EQ(w.Video(2).borderColor(), QColor(255, 0, 0));
    emit w.Video(2).OnIMDetect(2, 2, 0, 0, 0, 0, 0);
    EXPECT_FALSE(w.Video(2).borderColor());
    emit w.Video(20).OnIMDetectStart(20, 0, 0, 0); // an empty pane
    EXPECT_FALSE(w.Video(20).borderColor());
}

// The service finds the window by object name and its FullscreenIndex property, and it calls
// Unload by name through Qt's meta-object system, which reaches only slots and invokable methods.
TEST_F(FullScreenPanesTest, TheServiceFormFindsAndUnloadsTheWindowByName)
{
    auto& w = open(1);
    EXPECT_EQ(w.objectName(), QString("Form_FullScreen"));
    EXPECT_EQ(w.property("FullscreenIndex").toInt(), 1);
    EXPECT_TRUE(viewer::service::FullScreenOpenFlags()[1]);
    ASSERT_TRUE(QMetaObject::invokeMethod(&w, "Unload", Qt::DirectConnection));
    EXPECT_FALSE(viewer::service::FullScreenOpenFlags()[1]);
}

TEST_F(FullScreenPanesTest, APatternTakesItsSplitAndChannels)
{
    auto& patterns = Module_DB_Access::PatternList();
    patterns.push_back({ "alice", 1, 4, "5,-1,70,130", "Yard", false });
    // Channel 70 is denied and -1 marks an empty pane, so only 5 and 130 are queued. Pane 2 still
    // holds 70 and shows its caption.
    denied = { 70 };
    auto& w = open(1);
    connectAll(w);
    w.OSDOnOff(70, true);
    w.PatternVideo_Connect("Yard");
    // The saved split reads 4 at once, while CurrentSplit still reports 16.
    EXPECT_EQ(w.Saved().iSplit, 4);
    EXPECT_EQ(w.CurrentSplit(), 16);
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 5, 130 }));
    EXPECT_FALSE(w.Video(4).isVisibleTo(&w));
    EXPECT_EQ(w.Video(2).lCurrentChannel(), 70);
    EXPECT_EQ(w.Video(2).sOsdString(), QString("NVR # 2 Video : 7 [ cam70 ] ")); // not watched, named
    EXPECT_EQ(w.Saved().Channel[1], -1);
    connectAll(w);
    EXPECT_EQ(w.Saved().Channel[3], 130);

    // Names match case-sensitively, so "yard" finds no pattern. The panes are hidden and the saved
    // split stays 4.
    w.PatternVideo_Connect("yard"); // no such name: the window goes blank
    EXPECT_FALSE(w.Video(0).isVisibleTo(&w));
    EXPECT_EQ(w.Saved().iSplit, 4);
}

TEST_F(FullScreenPanesTest, LeftClickSteersWheelZoomsReleaseStops)
{
    auto& kdt = Module_DB_Access::KDTList();
    // Channels 0 to 2 are PTZ cameras, channel 2 also has digital PTZ on, and ptzDenied removes
    // the PTZ right for channel 1.
    kdt[0].bSub_CH_PTZ[0] = kdt[0].bSub_CH_PTZ[1] = kdt[0].bSub_CH_PTZ[2] = true;
    kdt[0].bSub_CH_DigitalPTZ[2] = true;
    ptzDenied = { 1 };
    auto& w = open(1);
    connectAll(w);
    w.Video_MouseWheel(0, -120); // nothing selected yet
    EXPECT_TRUE(ptz.calls.empty());

    // Pane 0 of split 16 is 480 x 270: a click at the top edge above the centre.
    w.Video_MouseDown(0, 1, 240 * 15, 0);
    // The press selects channel 0 and then moves it. The click is the full half height (270 × 15 /
    // 2 = 2025 twips) above the centre, so the step is direction 0 (up) at speed 10.
    EXPECT_EQ(ptz.calls, (std::vector<PtzCall> { { "select", 0 }, { "move", 0, 0, 10 } }));
    EXPECT_TRUE(w.Video(0).bPtzMode());
    EXPECT_EQ(w.Video(0).borderColor(), QColor(0, 0, 255));
    EXPECT_EQ(w.PtzChannel(), 0);

    ptz.calls.clear();
    // Wheel turns steer the selected channel 0 whatever pane they come from, and a zero delta
    // still sends a zoom.
    w.Video_MouseWheel(5, 120); // any pane: the selected channel zooms out
    w.Video_MouseWheel(5, 0);
    w.Video_MouseUp(3);
    EXPECT_EQ(
        ptz.calls, (std::vector<PtzCall> { { "zoom", 0, 10, 10 }, { "zoom", 0, 9, 10 }, { "stop", 3 } }));

    ptz.calls.clear();
    w.Video_MouseDown(1, 1, 0, 0); // no PTZ right
    w.Video_MouseDown(2, 1, 0, 0); // digital PTZ on
    w.Video_MouseDown(3, 1, 0, 0); // not a PTZ camera
    w.Video_MouseDown(40, 1, 0, 0); // an empty pane
    EXPECT_TRUE(ptz.calls.empty());
    EXPECT_EQ(w.PtzChannel(), 0);

    // A right click ends PTZ mode. It clears the selection, the PTZ flag and the blue border, sets
    // the menu's pane to 4, and stops the wheel from sending anything.
    rightClick(w, 4);
    EXPECT_EQ(w.PtzChannel(), -1);
    EXPECT_FALSE(w.Video(0).bPtzMode());
    EXPECT_FALSE(w.Video(0).borderColor());
    EXPECT_EQ(host.Menu()->SelectedFullScreenPane(), 4);
    w.Video_MouseWheel(0, 120);
    EXPECT_TRUE(ptz.calls.empty());
}

TEST_F(FullScreenPanesTest, SplitChannelTextAndInitialEntries)
{
    auto& w = open(1);
    connectAll(w);
    rightClick(w, 2);
    EXPECT_EQ(host.Menu()->SelectedFullScreen(), 1);
    EXPECT_TRUE(submenu("mnu_OSD")->isEnabled());
    EXPECT_TRUE(action("mnu_FullScreen_Initial")->isEnabled());

    // Split entry 1 gives split 4, and the window queues its first four channels.
    host.Menu()->mnu_Spilt_Click(1);
    EXPECT_EQ(w.Saved().iSplit, 4);
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 0, 1, 2, 3 }));
    connectAll(w);

    // Channel commands are 1000 plus a channel code, and they fill the menu's pane: 1065 puts 65
    // in pane 2. 2026 would be a seventeenth recorder and changes nothing.
    host.Menu()->ChannelCommand(1000 + 65);
    EXPECT_EQ(w.Saved().Channel[2], 65);
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 0, 1, 65, 3 }));
    host.Menu()->ChannelCommand(1000 + 16 * 64 + 2); // no recorder 17
    EXPECT_EQ(w.Saved().Channel[2], 65);
    connectAll(w);

    // Size entry 2 is 14 pixels and colour entry 4 is blue. The size is stored for the menu's
    // pane, and the next right click ticks the third size entry.
    host.Menu()->mnu_OSD_Size_Click(2);
    host.Menu()->mnu_OSD_Color_Click(4);
    EXPECT_EQ(w.Saved().OSD_Size[2], 2);
    EXPECT_EQ(w.Video(2).lOsdSize(), 14);
    EXPECT_EQ(w.Video(2).osdColor(), QColor(0, 0, 255));
    rightClick(w, 2);
    EXPECT_TRUE(host.Menu()->menu()->findChildren<QAction*>("mnu_OSD_Size")[2]->isChecked());
    EXPECT_FALSE(action("mnu_OSD_All")->isChecked());

    host.Menu()->mnu_OSD_All_Click();
    EXPECT_TRUE(w.AllOsdOn());
    EXPECT_EQ(w.Video(2).sOsdString(), QString("NVR # 2 Video : 2 [ cam65 ] "));
    rightClick(w, 2);
    EXPECT_TRUE(action("mnu_OSD_All")->isChecked());
    // Once all captions are on, the next menu ticks the all entry. The channel entry then switches
    // off only channel 65's caption in pane 2.
    host.Menu()->mnu_OSD_CH_Display_Click(); // the pane's channel off
    EXPECT_FALSE(w.OsdFlag(65));
    EXPECT_EQ(w.Video(2).sOsdString(), QString());

    // The initial entry resets the split to 16, the sizes to entry 1 and the caption flags to off.
    // It then queues all nine channels again.
    host.Menu()->mnu_FullScreen_Initial_Click();
    EXPECT_EQ(w.Saved().iSplit, 16);
    EXPECT_EQ(w.Saved().OSD_Size[2], 1);
    EXPECT_FALSE(w.OsdFlag(0));
    EXPECT_EQ(queued(w).size(), 9u);

    host.Menu()->mnu_Exit_Fullscreen_Click();
    EXPECT_FALSE(viewer::service::FullScreenOpenFlags()[1]);
}

TEST_F(FullScreenPanesTest, PatternEntriesCarryTheNameAndEscapeIt)
{
    auto& patterns = Module_DB_Access::PatternList();
    // Only named patterns get entries. The & is doubled because a Qt menu reads a single & as a
    // shortcut marker.
    patterns.push_back({ "alice", 1, 1, "64", "Gate & Yard", false });
    patterns.push_back({ "alice", 2, 4, "1", "", false });
    auto& w = open(1);
    rightClick(w, 0);
    auto items = submenu("mnu_PatternTitle")->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_EQ(items[0]->text(), QString("Gate && Yard"));
    items[0]->trigger();
    EXPECT_EQ(w.Saved().iSplit, 1);
    EXPECT_EQ(queued(w), (std::vector<int32_t> { 64 }));

    patterns.clear();
    // With no pattern left, the submenu keeps one entry with empty text, and that entry triggers
    // nothing.
    rightClick(w, 0);
    items = submenu("mnu_PatternTitle")->actions();
    ASSERT_EQ(items.size(), 1);
    EXPECT_TRUE(items[0]->text().isEmpty());
    items[0]->trigger(); // an empty entry does nothing
    EXPECT_EQ(w.Saved().iSplit, 1);
}

TEST_F(FullScreenPanesTest, SequenceEntriesStartSwitchStopAndSetUp)
{
    Module_DB_Access::FullscreenSEQInfo r;
    r.NVRList = "1,2";
    // Settings are saved per mode: mode 2 runs by recorder over recorders 1 and 2, and mode 1 runs
    // by channel over all channels.
    saveSequence(2, r);
    Module_DB_Access::FullscreenSEQInfo c;
    c.DisplayAll = true;
    saveSequence(1, c);
    Module_DB_Access::PatternList().push_back({ "alice", 1, 1, "64", "P", false });
    auto& w = open(1);
    rightClick(w, 0);
    auto* byNvr = action("mnuFullscreenSEQByNVR");
    byNvr->trigger();
    EXPECT_EQ(w.SEQMode(), 2);
    EXPECT_TRUE(byNvr->isChecked());
    // While a sequence runs, the split and initial entries are disabled.
    rightClick(w, 0);
    EXPECT_FALSE(submenu("mnu_splittitle")->isEnabled());
    EXPECT_FALSE(action("mnu_FullScreen_Initial")->isEnabled());

    // Switching from a running sequence asks first, with text 88 for the by-channel entry. No
    // keeps mode 2, and Yes switches to mode 1 and moves the tick.
    boxes.answer = common::login::kAnswerNo;
    action("mnuFullscreenSEQByCH")->trigger();
    EXPECT_EQ(w.SEQMode(), 2);
    EXPECT_EQ(boxes.shown.back(), GetLangText(88));
    boxes.answer = common::login::kAnswerYes;
    action("mnuFullscreenSEQByCH")->trigger();
    EXPECT_EQ(w.SEQMode(), 1);
    EXPECT_TRUE(action("mnuFullscreenSEQByCH")->isChecked());
    EXPECT_FALSE(byNvr->isChecked());

    // Window 0 may only run a pattern sequence while window 1 runs one.
    auto& w0 = *[&] {
        host.OpenFullScreen(0, 0);
        return host.Window(0);
    }();
    rightClick(w0, 0);
    EXPECT_FALSE(action("mnuFullscreenSEQByCH")->isEnabled());
    EXPECT_FALSE(byNvr->isEnabled());
    EXPECT_TRUE(action("mnuFullscreenSEQByPattern")->isEnabled());

    // The setup entry asks with text 84. No changes nothing, and Yes stops the sequence and
    // records one setup request.
    rightClick(w, 0);
    boxes.answer = common::login::kAnswerNo;
    action("mnuFullscreenSEQConfig")->trigger();
    EXPECT_TRUE(setups.empty());
    EXPECT_EQ(boxes.shown.back(), GetLangText(84));
    EXPECT_EQ(w.SEQMode(), 1);
    boxes.answer = common::login::kAnswerYes;
    action("mnuFullscreenSEQConfig")->trigger();
    EXPECT_EQ(w.SEQMode(), 0);
    EXPECT_EQ(setups, (std::vector<std::pair<int, int>> { { 1, 0 } }));

    // Triggering the running sequence's own entry stops it without asking.
    w.StartSEQ(2);
    action("mnuFullscreenSEQByNVR")->trigger(); // the running entry switches it off
    EXPECT_EQ(w.SEQMode(), 0);
    EXPECT_FALSE(byNvr->isChecked());
}

} // namespace
} // namespace viewer::fullscreen::test
