/*
 * Checks the progress dialog in two layers. The first tests call free functions on a plain
 * ProgressBarState, with no widget, to check its ticks, captions, cancel, exit, height and
 * placement. The later tests drive the singleton dialog returned by MyProgressBar through its
 * public calls on a real Qt application. The fixture resets that singleton after each test, so
 * every widget test creates its own dialog through Module_PublicFunction::CreateProgressBar.
 */
#include "common/dialogs/ProgressBarState.h"
#include "common/dialogs/PublicFunctionProgress.h"
#include "tests/support/QtApp.h"

#include <QLabel>
#include <QMouseEvent>
#include <QProgressBar>
#include <QTest>
#include <gtest/gtest.h>

using namespace common::dialogs;

namespace {

TEST(ProgressBarState, CyclingRunsOneToMaximumAndRoundAgain)
{
    ProgressBarState s;
    ASSERT_TRUE(setCount(s, 10, "Update Database ...", true));
    EXPECT_EQ(s.value, 1);
    EXPECT_TRUE(s.timerRunning);
    // After setCount the value is 1, and tick n gives (n % 10) + 1. Tick 9 reaches 10, tick 10
    // wraps to 1, and tick 25 ends on 6, so the loop crosses the wrap twice.
    for (int n = 1; n <= 25; ++n) {
        tick(s);
        EXPECT_EQ(s.value, (n % 10) + 1) << n;
    }
    EXPECT_TRUE(s.statusText.isEmpty()) << "the status text is cleared when the bar wraps";
}

TEST(ProgressBarState, CountModeStopsTheTimerAndMovesOnlyByTheCaller)
{
    ProgressBarState s;
    setCount(s, 4, "Closing", false);
    // With the last setCount argument false (count mode), one tick must stop the timer and leave
    // the value at 1.
    tick(s);
    EXPECT_FALSE(s.timerRunning);
    EXPECT_EQ(s.value, 1);
    EXPECT_TRUE(setProgressValue(s, 3));
    // 5 is above the maximum of 4, so the call is refused and the value stays at the 3 accepted
    // before it.
    EXPECT_FALSE(setProgressValue(s, 5)) << "beyond the maximum";
    EXPECT_EQ(s.value, 3);
}

TEST(ProgressBarState, CaptionIsTitleBlankContentWithoutAccumulating)
{
    ProgressBarState s;
    setCount(s, 5, "Closing", false);
    EXPECT_EQ(s.caption, "Closing");
    // Each caption replaces the part after the title instead of adding to it, giving "Closing [4]"
    // and not "Closing [5] [4]".
    setProgressCaption(s, "[5]");
    setProgressCaption(s, "[4]");
    EXPECT_EQ(s.caption, "Closing [4]");
}

TEST(ProgressBarState, CancelIsStickyAndExitFreezesTheTicks)
{
    ProgressBarState s;
    setCount(s, 10, "t", true);
    // A second cancel must not turn the flag back off.
    cancelClicked(s);
    cancelClicked(s);
    EXPECT_TRUE(s.bCancel);
    // The test expects exit to fill the bar to its maximum of 10, stop the timer and clear loaded,
    // and a later tick must not move the value.
    setExit(s);
    EXPECT_EQ(s.value, 10);
    EXPECT_FALSE(s.timerRunning);
    EXPECT_FALSE(s.loaded);
    tick(s);
    EXPECT_EQ(s.value, 10);
    EXPECT_TRUE(s.bCancel);
}

TEST(ProgressBarState, MaximumBelowOneIsRefused)
{
    ProgressBarState s;
    // After a maximum of 0 is refused, the test expects the state to keep a maximum of 100 and
    // report loaded.
    EXPECT_FALSE(setCount(s, 0, "t", false));
    EXPECT_EQ(s.maximum, 100);
    EXPECT_TRUE(s.loaded);
}

TEST(ProgressBarState, CancelButtonSetsTheHeight)
{
    ProgressBarState s;
    // The height in twips follows the cancel label: 1275 when it is shown, 750 when it is hidden.
    setCancelVisible(s, true);
    EXPECT_EQ(s.heightTwips, 1275);
    setCancelVisible(s, false);
    EXPECT_EQ(s.heightTwips, 750);
    EXPECT_FALSE(s.cancelVisible);
}

TEST(ProgressBarState, ActivationCentresOverTheOwnerOrTheScreen)
{
    const TwipsRect owner { 3000, 1500, 12000, 9000 };
    // The 6600 by 750 dialog is centred inside the owner: left 3000 + 5400 / 2 = 5700, top 1500 +
    // 8250 / 2 = 5625.
    const auto p = activatePosition(owner, 6600, 750, 28800, 16200);
    EXPECT_DOUBLE_EQ(p.left, 3000 + (12000 - 6600) / 2.0);
    EXPECT_DOUBLE_EQ(p.top, 1500 + (9000 - 750) / 2.0);
    // Without an owner it is centred on the 28800 by 16200 screen: left 11100, top 7725.
    const auto none = activatePosition(std::nullopt, 6600, 750, 28800, 16200);
    EXPECT_DOUBLE_EQ(none.left, (28800 - 6600) / 2.0);
    EXPECT_DOUBLE_EQ(none.top, (16200 - 750) / 2.0);
    // An owner exactly as large as the dialog at the corner gives 0, 0: the screen centre instead.
    const auto corner = activatePosition(TwipsRect { 0, 0, 6600, 750 }, 6600, 750, 28800, 16200);
    EXPECT_DOUBLE_EQ(corner.left, (28800 - 6600) / 2.0);
    EXPECT_DOUBLE_EQ(corner.top, (16200 - 750) / 2.0);
}

// The constructor makes sure a Qt application exists before any widget is built. The destructor
// drops the singleton.
struct ProgressDialogTest : ::testing::Test {
    ProgressDialogTest() { dv::test::qtApp(); }
    ~ProgressDialogTest() override { MyProgressBar().reset(); }
};

TEST_F(ProgressDialogTest, CreateTwiceGivesOneInstance)
{
    EXPECT_TRUE(Module_PublicFunction::CreateProgressBar());
    auto* first = MyProgressBar().get();
    // A second create must report false and keep the same instance. A fresh dialog is hidden and
    // not loaded.
    EXPECT_FALSE(Module_PublicFunction::CreateProgressBar());
    EXPECT_EQ(MyProgressBar().get(), first);
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(first->state().loaded);
}

TEST_F(ProgressDialogTest, ShutdownWaitWithCancel)
{
    QWidget owner;
    owner.setGeometry(100, 100, 800, 600);
    owner.show();
    ASSERT_TRUE(Module_PublicFunction::CreateProgressBar());
    auto& dlg = *MyProgressBar();
    // The call sets maximum 3, title "Closing" and the owner widget, and its last argument false
    // selects count mode.
    dlg.SetCount(3, "Closing", 10, &owner, false);
    dlg.SetProgressCaption("[3]");
    dlg.SetProgressCancelVisable(true);
    dlg.show();
    EXPECT_EQ(dlg.windowTitle(), "Closing [3]");
    // The widgets are found by object name, so renaming "ProgressBar" or "lbCancel" breaks these
    // lookups.
    auto* bar = dlg.findChild<QProgressBar*>("ProgressBar");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->maximum(), 3);
    auto* cancel = dlg.findChild<QLabel*>("lbCancel");
    ASSERT_NE(cancel, nullptr);
    EXPECT_TRUE(cancel->isVisible());
    EXPECT_EQ(dlg.owner(), &owner);

    dlg.setProgressValue(2);
    dlg.SetProgressCaption("[1]");
    EXPECT_EQ(bar->value(), 2);
    EXPECT_EQ(dlg.windowTitle(), "Closing [1]");

    EXPECT_FALSE(dlg.bCancel());
    // A left press at (5, 5) inside the cancel label is sent straight to the label, without going
    // through the event loop.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), cancel->mapToGlobal(QPointF(5, 5)),
        Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(cancel, &press);
    EXPECT_TRUE(dlg.bCancel());
    EXPECT_TRUE(dlg.isVisible()) << "Cancel only sets the flag";

    // In count mode the first tick stops the timer; the bar stays where the caller put it.
    EXPECT_TRUE(QTest::qWaitFor([&] { return !dlg.state().timerRunning; }, 5000));
    EXPECT_EQ(bar->value(), 2);

    // Exit hides the dialog, fills the bar to its maximum of 3 and drops the owner.
    dlg.SetExit();
    EXPECT_FALSE(dlg.isVisible());
    EXPECT_EQ(bar->value(), 3);
    EXPECT_EQ(dlg.owner(), nullptr);
    // After the reset, the next create must build a new dialog whose cancel flag starts false.
    MyProgressBar().reset();
    EXPECT_TRUE(Module_PublicFunction::CreateProgressBar());
    EXPECT_FALSE(MyProgressBar()->bCancel()) << "the next task starts from a fresh dialog";
}

TEST_F(ProgressDialogTest, CyclingDialogTicksByItself)
{
    ASSERT_TRUE(Module_PublicFunction::CreateProgressBar());
    auto& dlg = *MyProgressBar();
    dlg.SetCount(10, "Update Database ...", 10, nullptr, true);
    dlg.show();
    // The test waits up to 10 seconds for the cycling timer to raise the value to 3 or more with
    // no caller calls.
    EXPECT_TRUE(QTest::qWaitFor([&] { return dlg.ProgressValue() >= 3; }, 10000));
    EXPECT_FALSE(dlg.findChild<QLabel*>("lbCancel")->isVisible());
    dlg.SetExit();
}

TEST_F(ProgressDialogTest, SetCountOnALoadedDialogKeepsTheShownCaption)
{
    ASSERT_TRUE(Module_PublicFunction::CreateProgressBar());
    auto& dlg = *MyProgressBar();
    dlg.SetCount(10, "first", 10, nullptr, true);
    // On a loaded dialog, SetCount changes the maximum to 5 but keeps the title "first". The title
    // "second" only shows once a caption is set.
    dlg.SetCount(5, "second", 10, nullptr, false);
    EXPECT_EQ(dlg.windowTitle(), "first");
    EXPECT_EQ(dlg.ProgressMax(), 5);
    dlg.SetProgressCaption("[2]");
    EXPECT_EQ(dlg.windowTitle(), "second [2]");
}

TEST_F(ProgressDialogTest, CancelLabelTakesItsTextFromTheTextTable)
{
    ASSERT_TRUE(Module_PublicFunction::CreateProgressBar());
    auto& dlg = *MyProgressBar();
    dlg.SetCount(1, "t", 10, nullptr, false);
    // Only checks that the label has some text, not which text.
    EXPECT_FALSE(dlg.findChild<QLabel*>("lbCancel")->text().isEmpty());
}

} // namespace
