// PTZ mode on the live grid's panes against the simulated recorder: the PTZ icon's cycle and
// the marks of every pane, a patrol that a pane drag (leaving PTZ) stops in the recorder, an
// offline recorder that keeps PTZ, and a pane press with the wheel that leaves every motion
// stopped.
#include "viewer/live/LiveGrid.h"
#include "viewer/live/LivePtzPanes.h"
#include "viewer/live/tests/LiveTestSupport.h"
#include "viewer/ptz/PresetPage.h"
#include "viewer/ptz/PtzDispatcher.h"
#include "viewer/ptz/PtzPaneControl.h"
#include "viewer/ptz/PtzPanel.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/DeviceRecords.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QTimer>

#include <algorithm>

namespace sim = simulator::devicehttp;
using viewer::live::IconPTZ;
using viewer::live::test::AddChannel;

namespace {

// Records every channel the dispatcher binds and counts releases, so the tests can tell entering
// PTZ (one bind), moving the target (another bind, no release) and leaving PTZ (one release)
// apart.
struct FakeJoystick : viewer::ptz::PtzJoystickKernel {
    std::vector<int32_t> bound;
    int released = 0;
    void Bind(const viewer::ptz::JoystickBinding& b) override { bound.push_back(b.channel); }
    void Release() override { ++released; }
};

// Collects information-text ids in order; the dispatcher, the pane control and the panel all
// report here, so a single list holds every notice a test triggers.
struct Shown : viewer::live::Notices {
    std::vector<int32_t> texts;
    void ShowInformation(int32_t id) override { texts.push_back(id); }
};

constexpr int32_t kPtz = 1; // server 0, channel index 1: the recorder's channel 2
constexpr int32_t kPlain = 2; // no PTZ
// The simulated recorder keys its camera records by this channel number, one above the channel
// index in kPtz; camera() reads the record through it.
constexpr int kXmlChannel = kPtz + 1;

// Sends a left press and then a release straight to the widget, so its click handler runs at once
// without a shown window or an event loop; the release carries no held buttons.
void Click(QWidget& w)
{
    for (auto type : { QEvent::MouseButtonPress, QEvent::MouseButtonRelease }) {
        QMouseEvent e(type, QPointF(2, 2), w.mapToGlobal(QPointF(2, 2)), Qt::LeftButton,
            type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(&w, &e);
    }
}

// Each test gets recorder 0 pointing at the simulated device, the pad and preset page the panel
// needs, and a split-4 grid whose PTZ icons drive a PtzPaneControl that sends through the shared
// dispatcher.
class PtzPaneLiveTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The globals are reset on both sides of each test, so channels and capabilities set by
        // one test never reach the next.
        Module_DB_Access::ResetGlobals();
        viewer::device::ResetDeviceGlobals();
        // The device must be running before its HTTP port is copied into the recorder entry.
        ASSERT_TRUE(device.start());
        for (int32_t code : { kPtz, kPlain })
            AddChannel(code, "Cam" + std::to_string(code), "OrlaqPro");
        auto& k = Module_DB_Access::KDTList()[0];
        k.iKDT_HttpPort = device.httpPort();
        k.sKDT_Password = "admin";
        k.bKDT_Reachable = true;
        // kPtz gets PTZ, a 1..8 speed bar and continuous move and zoom, so a held pane press
        // starts motion that a release must stop; kPlain keeps no PTZ unless a test sets it.
        k.bSub_CH_PTZ[kPtz] = true;
        k.sCH_PTZ_Speed_Range[kPtz] = "1,8";
        k.iCH_PTZ_MoveContCap[kPtz] = 1;
        k.iCH_PTZ_ZoomContCap[kPtz] = 1;

        auto* pad = new QWidget(&tab);
        tab.addWidget(pad);
        auto* page = new QWidget(&tab);
        tab.addWidget(page);
        for (int i = 0; i < viewer::ptz::PtzPanel::kButtonCount; ++i)
            (new QLabel(pad))->setObjectName(QStringLiteral("ImgPTZ_%1").arg(i));
        (new QComboBox(pad))->setObjectName(QStringLiteral("Cmb_LensMode"));
        (new QProgressBar(pad))->setObjectName(QStringLiteral("ProgressBar_PTZ"));
        for (const char* name : { "CmbPtz_KDT", "CmbPtz_CH", "cmbPreset" })
            (new QComboBox(page))->setObjectName(QString::fromLatin1(name));
        patrolButton = new QPushButton(page);
        patrolButton->setObjectName(QStringLiteral("Cmd_Patrol"));
        panel = std::make_unique<viewer::ptz::PtzPanel>(tab, &dispatcher);
        // This fills the page's recorder list, which holds one entry after the drag test refills
        // it.
        panel->FillRecorders(Module_DB_Access::KDTList());

        // The size gives the panes real widths and heights, which the press tests multiply by 15
        // to get twips.
        grid.resize(800, 600);
        grid.setKernel(&kernel);
        // Channel codes are server * 64 + channel, so with denied set only server 0 channel 1
        // (kPtz) is refused here and at the pane control.
        grid.setPrivilege([this](int s, int c, int) { return !denied || s * 64 + c != kPtz; });
        panes = std::make_unique<viewer::live::LivePtzPanes>(grid);
        ptz = std::make_unique<viewer::ptz::PtzPaneControl>(*panel, *panes, &dispatcher);
        ptz->setPrivilege([this](int32_t channel) { return !denied || channel != kPtz; });
        ptz->setInformation([this](int32_t id) { shown.ShowInformation(id); });
        panel->setInformation([this](int32_t id) { shown.ShowInformation(id); });
        grid.setPorts({ .ptz = ptz.get(), .notices = &shown });
        grid.Forminitial();
        // The connection-check timer is stopped so it does not run while a test is going on.
        grid.Timer_ChkConnect().stop();
        // Split 4: the PTZ channel in panes 0 and 1, the plain one in pane 2.
        std::string list = std::to_string(kPtz) + "," + std::to_string(kPtz) + "," + std::to_string(kPlain);
        int32_t start = 0;
        grid.ComponentLocation(4, 0);
        grid.Video_Connect(4, start, 4, list);
        // These checks make sure panes 0 and 2 hold the channels that every test depends on.
        ASSERT_EQ(grid.lCurrentChannel(0), kPtz);
        ASSERT_EQ(grid.lCurrentChannel(2), kPlain);
    }
    void TearDown() override
    {
        Module_DB_Access::ResetGlobals();
        viewer::device::ResetDeviceGlobals();
    }
    QLabel& icon(int pane) { return grid.pane(pane).icon(IconPTZ); }
    int picture(int pane) const { return grid.pane(pane).iconPicture(IconPTZ); }
    sim::PtzRecord::Camera camera() { return device.ptz().camera(kXmlChannel); }
    // The preset page shows the PTZ channel, as after its choice.
    void showOnPage()
    {
        // Index 0 in both lists picks recorder 0 and its first PTZ channel, which is kPtz.
        tab.findChild<QComboBox*>(QStringLiteral("CmbPtz_KDT"))->setCurrentIndex(0);
        tab.findChild<QComboBox*>(QStringLiteral("CmbPtz_CH"))->setCurrentIndex(0);
    }
    // A left press on the plain pane dragged far enough to start a pane drag.
    void dragPlainPane()
    {
        // Button 1 is pressed at (300, 300) and moved 1000 units sideways, far enough to start a
        // drag of pane 2.
        grid.Video_MouseDown(2, 1, 300, 300);
        grid.Video_MouseMove(2, 1, 1300, 300);
    }

    // Members are built in declaration order, so the application exists before the widgets, and
    // control, joystick and shown exist before the dispatcher that holds them.
    QApplication& app = dv::test::qtApp(); // before any widget
    sim::SimulatedDevice device;
    platform::quillon::Quillon control;
    FakeJoystick joystick;
    Shown shown;
    viewer::ptz::PtzDispatcher dispatcher { control, joystick,
        [this](int32_t t) { shown.ShowInformation(t); } };
    QStackedWidget tab;
    QPushButton* patrolButton = nullptr;
    std::unique_ptr<viewer::ptz::PtzPanel> panel;
    viewer::live::test::FakeKernel kernel;
    viewer::live::LiveGrid grid;
    std::unique_ptr<viewer::live::LivePtzPanes> panes;
    std::unique_ptr<viewer::ptz::PtzPaneControl> ptz;
    // Switches both privilege checks together, so the grid and the pane control refuse kPtz in the
    // same way.
    bool denied = false;
};

TEST_F(PtzPaneLiveTest, ThePtzIconCyclesTargetDigitalAndPlainOnEveryPaneOfTheChannel)
{
    // The pictures are 10 for no channel, 11 for plain, 12 for the target and 18 for digital PTZ.
    EXPECT_EQ(picture(0), 11);
    Click(icon(0));
    EXPECT_EQ(panel->boundChannel(), kPtz);
    EXPECT_EQ(panel->boundPane(), 0);
    EXPECT_EQ(joystick.bound, (std::vector<int32_t> { kPtz }));
    for (int p : { 0, 1 }) { // both panes of the channel
        EXPECT_EQ(picture(p), 12) << p;
        EXPECT_EQ(grid.Video(p).Tag(), QStringLiteral("1")) << p;
        EXPECT_TRUE(grid.Video(p).bPtzMode()) << p;
        EXPECT_EQ(grid.Video(p).borderColor(), QColor(0, 0, 255)) << p;
    }
    EXPECT_EQ(picture(2), 11); // a channel without PTZ: plain
    EXPECT_EQ(picture(3), 10); // no channel

    // A second click on the target channel, even from its other pane, leaves PTZ for digital PTZ
    // and releases the joystick once.
    Click(icon(1)); // the target's icon on another pane: digital PTZ
    EXPECT_EQ(panel->boundChannel(), -1);
    EXPECT_EQ(joystick.released, 1);
    for (int p : { 0, 1 }) {
        EXPECT_EQ(picture(p), 18) << p;
        EXPECT_EQ(icon(p).toolTip(), Module_PublicFunction::GetLangText(766)) << p;
        EXPECT_TRUE(grid.Video(p).bDigitalPTZ()) << p;
        EXPECT_FALSE(grid.Video(p).bPtzMode()) << p;
        EXPECT_FALSE(grid.Video(p).borderColor()) << p;
        EXPECT_TRUE(grid.Video(p).Tag().isEmpty()) << p;
    }

    // A third click turns digital PTZ off, which brings back the plain picture and tooltip 395.
    Click(icon(0));
    EXPECT_EQ(picture(0), 11);
    EXPECT_FALSE(grid.Video(0).bDigitalPTZ());
    EXPECT_EQ(icon(0).toolTip(), Module_PublicFunction::GetLangText(395));

    // A channel without PTZ toggles digital PTZ only.
    Click(icon(2));
    EXPECT_EQ(picture(2), 18);
    EXPECT_TRUE(grid.Video(2).bDigitalPTZ());
    Click(icon(2));
    EXPECT_EQ(picture(2), 11);
    EXPECT_EQ(panel->boundChannel(), -1);
}

TEST_F(PtzPaneLiveTest, AnotherPanesIconTakesTheTargetAndTheJoystickFollows)
{
    // Giving kPlain PTZ lets pane 2's icon take over the target from pane 0.
    Module_DB_Access::KDTList()[0].bSub_CH_PTZ[kPlain] = true;
    Click(icon(0));
    Click(icon(2));
    EXPECT_EQ(panel->boundChannel(), kPlain);
    EXPECT_EQ(panel->boundPane(), 2);
    EXPECT_EQ(joystick.bound, (std::vector<int32_t> { kPtz, kPlain }));
    // The target moves by a fresh bind, with no release in between.
    EXPECT_EQ(joystick.released, 0); // nothing sent to the camera steered before
    EXPECT_EQ(picture(0), 11);
    EXPECT_TRUE(grid.Video(0).Tag().isEmpty());
    EXPECT_EQ(picture(2), 12);
    EXPECT_EQ(grid.Video(2).Tag(), QStringLiteral("1"));
}

TEST_F(PtzPaneLiveTest, WithoutThePtzRightTheIconGivesDigitalPtzOnly)
{
    // Without the right the icon only switches digital PTZ on and off, and the joystick is never
    // bound.
    denied = true;
    Click(icon(0));
    EXPECT_EQ(panel->boundChannel(), -1);
    EXPECT_EQ(picture(0), 18);
    Click(icon(0));
    EXPECT_EQ(picture(0), 11);
    EXPECT_TRUE(joystick.bound.empty());
    // An empty pane's icon does nothing.
    Click(icon(3));
    EXPECT_EQ(panel->boundChannel(), -1);
    EXPECT_EQ(picture(3), 10);
}

TEST_F(PtzPaneLiveTest, APatrolStartedOnThePageStopsWhenAPaneDragLeavesPtz)
{
    Click(icon(0));
    // The patrol is started through the page's own sender, and the test waits for the simulated
    // camera to report it running.
    viewer::ptz::PresetPage page(control);
    const auto items = page.ChooseChannel(0, kPtz, true).presets;
    ASSERT_EQ(page.PressPatrol(0, kPtz, items).patrolCaption, viewer::ptz::kTextStop);
    ASSERT_TRUE(sim::waitUntil([&] { return camera().patrol; }, 10000));
    showOnPage();
    // The caption is set to Stop to match what the page shows while a patrol runs.
    patrolButton->setText(Module_PublicFunction::GetLangText(viewer::ptz::kTextStop));

    // Dragging a pane leaves PTZ; the test expects the patrol stopped, the caption back at Start,
    // the joystick released and both page lists refilled with no choice made.
    dragPlainPane();
    ASSERT_TRUE(sim::waitUntil([&] { return !camera().patrol; }, 10000));
    EXPECT_EQ(patrolButton->text(), Module_PublicFunction::GetLangText(viewer::ptz::kTextStart));
    EXPECT_EQ(panel->boundChannel(), -1);
    EXPECT_EQ(joystick.released, 1);
    EXPECT_EQ(picture(0), 11);
    EXPECT_FALSE(grid.Video(0).borderColor());
    // The page's lists filled afresh, nothing chosen.
    auto* recorders = tab.findChild<QComboBox*>(QStringLiteral("CmbPtz_KDT"));
    auto* channels = tab.findChild<QComboBox*>(QStringLiteral("CmbPtz_CH"));
    EXPECT_EQ(recorders->count(), 1);
    EXPECT_EQ(recorders->currentIndex(), -1);
    ASSERT_EQ(channels->count(), 1); // the PTZ channels only
    // The channel list shows the recorder's channel number (2), then the name.
    EXPECT_EQ(channels->itemText(0), QStringLiteral("2:Cam1"));
    EXPECT_TRUE(shown.texts.empty());
}

TEST_F(PtzPaneLiveTest, AnOfflineXmlRecorderKeepsPtzWhenADragWouldLeaveIt)
{
    // With this device type and the recorder marked unreachable, a drag shows notice 77, and the
    // target, its picture and the joystick all stay as they were.
    Module_DB_Access::KDTList()[0].sKDT_DeviceType = "KDT856";
    Click(icon(0));
    Module_DB_Access::KDTList()[0].bKDT_Reachable = false;
    showOnPage();
    dragPlainPane();
    EXPECT_EQ(shown.texts, (std::vector<int32_t> { 77 }));
    EXPECT_EQ(panel->boundChannel(), kPtz);
    EXPECT_EQ(picture(0), 12);
    EXPECT_EQ(joystick.released, 0);
}

TEST_F(PtzPaneLiveTest, APanePressHeldWhileTheWheelZoomsLeavesEveryKindStoppedOnRelease)
{
    // The pane size is turned from pixels into twips at 15 per pixel; a press at full width and
    // half height lands on the right edge.
    const float w = static_cast<float>(grid.Video(0).width() * 15);
    const float h = static_cast<float>(grid.Video(0).height() * 15);
    grid.Video_MouseDown(0, 1, w, h / 2); // the right edge: right, continuous
    EXPECT_EQ(panel->boundChannel(), kPtz); // the press made it the target
    EXPECT_EQ(picture(0), 12);
    // Three wheel notches of 120 each zoom the target while the press is still held.
    for (int notch = 0; notch < 3; ++notch)
        grid.Video_MouseWheel(120);
    // Both have started (the wheel's own release may already have stopped the zoom again).
    const auto started = [&](int kind) {
        const auto a = camera().actions;
        return std::any_of(a.begin(), a.end(), [&](const auto& x) { return x.kind == kind && x.cont == 1; });
    };
    ASSERT_TRUE(sim::waitUntil([&] { return started(0) && started(1); }, 10000));
    // The held press keeps the move running until the release.
    EXPECT_TRUE(camera().running[0]);
    grid.Video_MouseUp(0);
    // After the release the test waits for at least two stops and then for all four running flags
    // to clear, so neither the move nor the zoom keeps going.
    ASSERT_TRUE(sim::waitUntil([&] { return camera().stops >= 2; }, 10000));
    ASSERT_TRUE(sim::waitUntil([&] { return camera().running == (std::array<bool, 4> {}); }, 10000));
    // The first action sent is the press's move: direction 2, which is right in the recorder's
    // numbering, and continuous.
    const auto first = camera().actions.front();
    EXPECT_EQ(first.command, 12289);
    EXPECT_EQ(first.direction, 2);
    EXPECT_EQ(first.cont, 1);
}

TEST_F(PtzPaneLiveTest, PressesAtThePaneEdgesMoveThatWayAtTheBarsMaximum)
{
    // With no continuous move each press sends one step action (cont 0), and nothing is left to
    // stop.
    Module_DB_Access::KDTList()[0].iCH_PTZ_MoveContCap[kPtz] = 0; // steps: one action a press
    const float w = static_cast<float>(grid.Video(0).width() * 15);
    const float h = static_cast<float>(grid.Video(0).height() * 15);
    ASSERT_GT(w, h);
    struct Row {
        float x, y;
        int direction, speed; // the XML direction
    };
    // The bottom and right rows sit 2 units inside the edge so the press lands in the pane; edges
    // move at the bar's maximum of 8, and the centre sends up at 0.
    const Row rows[] = {
        { w / 2, 0, 3, 8 }, // top: up
        { w / 2, h - 2, 4, 8 }, // bottom: down (a press lands inside the pane)
        { 0, h / 2, 1, 8 }, // left
        { w - 2, h / 2, 2, 8 }, // right
        { w / 2, h / 2, 3, 0 }, // the centre: up at speed 0
    };
    for (const Row& r : rows) {
        grid.Video_MouseDown(0, 1, r.x, r.y);
        grid.Video_MouseUp(0);
    }
    // The test waits until one action per row has arrived, then checks them in press order.
    ASSERT_TRUE(sim::waitUntil([&] { return camera().actions.size() == std::size(rows); }, 10000));
    const auto actions = camera().actions;
    for (size_t i = 0; i < std::size(rows); ++i) {
        EXPECT_EQ(actions[i].command, 12289) << i;
        EXPECT_EQ(actions[i].direction, rows[i].direction) << i;
        EXPECT_EQ(actions[i].speed, rows[i].speed) << i;
        EXPECT_EQ(actions[i].cont, 0) << i;
    }
    EXPECT_EQ(camera().stops, 0); // nothing continuous to stop
}

} // namespace
