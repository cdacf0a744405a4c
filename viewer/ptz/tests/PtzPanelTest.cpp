// The panel's pad on its built controls: a press reaches the PTZ sender with the bound
// channel and the bar's speed, the release stops, the speed buttons step the bar only.
#include "viewer/ptz/PtzPanel.h"

#include "common/db/Globals.h"
#include "tests/support/QtApp.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QStackedWidget>
#include <QTest>

namespace {

using viewer::ptz::PtzWindowView;

// One port call as the test sees it; fields a call does not carry stay at -1, and the defaulted ==
// compares all four.
struct Call {
    std::string what;
    int32_t channel = -1;
    int16_t action = -1, speed = -1;
    bool operator==(const Call&) const = default;
};

// Logs every command the panel sends, in order, with the pad button's index as the action.
struct RecordingPort : viewer::ptz::PtzCommandPort {
    std::vector<Call> calls;
    void GetPTZ_Act(int16_t index, int32_t channel, int16_t speed, const PtzWindowView&) override
    {
        calls.push_back({ "act", channel, index, speed });
    }
    void StopContinuousPTZ(int32_t channel) override { calls.push_back({ "stop", channel }); }
    void WheelZoom(int32_t channel, int, int16_t speed, const PtzWindowView&) override
    {
        calls.push_back({ "wheel", channel, -1, speed });
    }
    std::string SetJoystick(int32_t channel, const PtzWindowView&) override
    {
        calls.push_back({ "joystick", channel });
        return {};
    }
    void ReleaseJoystick() override { calls.push_back({ "release" }); }
};

// Recorder 2, channel 5 (2 * 64 + 5 = 133), which matches the speed range set on KDTList()[2] at
// index 5.
constexpr int32_t kCode = 2 * 64 + 5;

class PtzPanelTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* pad = new QWidget(&tab);
        tab.addWidget(pad);
        tab.addWidget(new QWidget(&tab));
        // The buttons sit 30 apart at 28 wide, so each QTest press at a label's centre hits only
        // that label.
        for (int i = 0; i < viewer::ptz::PtzPanel::kButtonCount; ++i) {
            auto* b = new QLabel(pad);
            b->setObjectName(QStringLiteral("ImgPTZ_%1").arg(i));
            b->setGeometry(i * 30, 0, 28, 28);
        }
        for (const char* name : { "CmbPtz_KDT", "CmbPtz_CH", "Cmb_LensMode" })
            (new QComboBox(pad))->setObjectName(QString::fromLatin1(name));
        (new QProgressBar(pad))->setObjectName(QStringLiteral("ProgressBar_PTZ"));
        Module_DB_Access::KDTList()[2].sCH_PTZ_Speed_Range[5] = "1,8";
        // The tab is shown so that QTest presses and the hover moves reach the labels.
        tab.show();
    }
    void TearDown() override { Module_DB_Access::KDTList()[2] = {}; }
    QLabel* button(int i) { return tab.findChild<QLabel*>(QStringLiteral("ImgPTZ_%1").arg(i)); }

    QApplication& app = dv::test::qtApp(); // before any widget
    QStackedWidget tab;
    RecordingPort port;
};

TEST_F(PtzPanelTest, APadPressReachesTheSenderAndItsReleaseStops)
{
    viewer::ptz::PtzPanel panel(tab, &port);
    std::vector<int32_t> shown;
    panel.setInformation([&](int32_t id) { shown.push_back(id); });
    // Before any Bind a press only shows notice 140, and it is shown again after Release, which
    // makes two notices in total.
    QTest::mousePress(button(3), Qt::LeftButton); // nothing bound: told, nothing sent
    QTest::mouseRelease(button(3), Qt::LeftButton);
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(shown, (std::vector<int32_t> { 140 }));

    panel.Bind(kCode, 0);
    // Button 17 moves the bar from 4 to 5 and sends nothing; its release still sends a stop, and
    // every later act goes at speed 5.
    QTest::mousePress(button(17), Qt::LeftButton); // the bar: 1..8 at 4, one step up
    QTest::mouseRelease(button(17), Qt::LeftButton); // a release anywhere on the pad stops
    QTest::mousePress(button(3), Qt::LeftButton);
    QTest::mouseRelease(button(3), Qt::LeftButton);
    QTest::mousePress(button(9), Qt::RightButton); // any button
    panel.StopContinuousPTZ(kCode); // the grid's pane release
    EXPECT_EQ(port.calls,
        (std::vector<Call> { { "joystick", kCode }, { "stop", kCode }, { "act", kCode, 3, 5 },
            { "stop", kCode }, { "act", kCode, 9, 5 }, { "stop", kCode } }));
    EXPECT_EQ(tab.findChild<QProgressBar*>()->value(), 5);
    EXPECT_EQ(tab.findChild<QProgressBar*>()->maximum(), 8);

    port.calls.clear();
    // Release itself makes no port call, and after it a stop for channel -1 sends nothing either.
    panel.Release();
    QTest::mousePress(button(0), Qt::LeftButton);
    panel.StopContinuousPTZ(-1); // a release over an empty pane
    EXPECT_TRUE(port.calls.empty());
    EXPECT_EQ(shown.size(), 2u);
}

TEST_F(PtzPanelTest, APanePressTargetsItsChannelAndSteersTheWheelZoomsIt)
{
    viewer::ptz::PtzPanel panel(tab, &port);
    tab.setCurrentIndex(1);
    panel.PaneWheel(120); // no target: nothing
    // A pane of 4800 x 3600 twips: its top edge is up at the bar's maximum (8).
    panel.PanePress(4, kCode, 4800, 3600, 2400, 0);
    // Here dx is 1200 and the half height is 1800, so 8 x 1200 / 1800 = 5.33 becomes speed 5 going
    // right.
    panel.PanePress(4, kCode, 4800, 3600, 3600, 1800); // 1200 right: 8 x 1200 / 1800
    // The wheel uses the bar's own value, 4 on the 1..8 bar, and no button index.
    panel.PaneWheel(-120);
    EXPECT_EQ(port.calls,
        (std::vector<Call> { { "act", kCode, 0, 8 }, { "act", kCode, 3, 5 }, { "wheel", kCode, -1, 4 } }));
    EXPECT_EQ(panel.boundChannel(), kCode);
    EXPECT_EQ(panel.boundPane(), 4);
    EXPECT_EQ(tab.currentIndex(), 0); // the pad shown
}

// Sends a move with no button held straight to w, which is how the panel sees hover.
void MoveOver(QWidget* w)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(2, 2), w->mapToGlobal(QPointF(2, 2)), Qt::NoButton,
        Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

TEST_F(PtzPanelTest, WithoutThePtzRightThePadRefusesAndTheButtonUnderThePointerLightsUp)
{
    viewer::ptz::PtzPanel panel(tab, &port);
    std::vector<int32_t> shown;
    panel.setInformation([&](int32_t id) { shown.push_back(id); });
    panel.setPrivilege([](int32_t channel) { return channel != kCode; });
    panel.Bind(kCode, 0);
    port.calls.clear();
    QTest::mousePress(button(3), Qt::LeftButton);
    // A refused press sends nothing and leaves the bar at its middle value of 4.
    QTest::mousePress(button(17), Qt::LeftButton); // the bar does not move either
    EXPECT_EQ(shown, (std::vector<int32_t> { 139, 139 }));
    EXPECT_EQ(tab.findChild<QProgressBar*>()->value(), 4);
    EXPECT_TRUE(port.calls.empty());

    // Rest pictures are 2i + 1 and hover pictures 2i + 2, so button 3 goes from 7 to 8 and button
    // 5 from 11 to 12.
    EXPECT_EQ(panel.buttonPicture(3), 7);
    MoveOver(button(3));
    EXPECT_EQ(panel.buttonPicture(3), 8);
    MoveOver(button(5));
    EXPECT_EQ(panel.buttonPicture(3), 7);
    EXPECT_EQ(panel.buttonPicture(5), 12);
    MoveOver(tab.widget(0)); // the pad's background: every button at rest
    EXPECT_EQ(panel.buttonPicture(5), 11);
}

TEST_F(PtzPanelTest, AFisheyeTargetGetsItsLensesAndAPickedLensRebindsTheJoystick)
{
    auto& k = Module_DB_Access::KDTList()[2];
    k.sSub_CH_MD_FishEyeModeList[5] = "quad:4,0,0";
    viewer::ptz::PtzPanel panel(tab, &port);
    std::vector<std::string> lenses { "1", "2", "3", "4" };
    int asked = 0;
    // The lens callback is counted to show that a pane press asks for lenses once and that
    // SetFishEyeSupport asks again.
    panel.setFisheyeLenses([&](int32_t channel) {
        ++asked;
        return channel == kCode ? lenses : std::vector<std::string> {};
    });
    auto* lens = tab.findChild<QComboBox*>(QStringLiteral("Cmb_LensMode"));
    panel.PanePress(0, kCode, 4800, 3600, 2400, 0);
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(lens->count(), 4);
    EXPECT_EQ(lens->currentText(), QStringLiteral("1"));
    EXPECT_FALSE(lens->isHidden());
    // The one call is the move's act: a pane press fills the lenses but does not bind the
    // joystick.
    EXPECT_EQ(port.calls.size(), 1u); // the move only: a press does not bind the joystick

    port.calls.clear();
    lenses = { "2", "3" }; // the view mode changed
    // Asking again refills the list with two lenses and rebinds the joystick for the target.
    panel.SetFishEyeSupport();
    EXPECT_EQ(lens->count(), 2);
    EXPECT_EQ(port.calls, (std::vector<Call> { { "joystick", kCode } }));
    emit lens->activated(1); // the operator picks a lens
    EXPECT_EQ(port.calls.size(), 2u);

    // Release hides the lens list; after that neither a refresh nor a lens pick sends anything.
    panel.Release();
    EXPECT_TRUE(lens->isHidden());
    port.calls.clear();
    panel.SetFishEyeSupport(); // no target: nothing
    emit lens->activated(0);
    EXPECT_TRUE(port.calls.empty());
}

TEST_F(PtzPanelTest, WithoutASenderThePadSendsNothing)
{
    // With no sender the pad still records the binding, and presses and releases go nowhere.
    viewer::ptz::PtzPanel panel(tab, nullptr);
    panel.Bind(kCode, 0);
    QTest::mousePress(button(0), Qt::LeftButton);
    QTest::mouseRelease(button(0), Qt::LeftButton);
    EXPECT_EQ(panel.boundChannel(), kCode);
}

} // namespace
