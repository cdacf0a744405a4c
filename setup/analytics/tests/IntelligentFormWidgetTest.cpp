// The settings form's widget over a fake protocol control and a fake clock: the session wait
// keyed by the page's own session, text 76 after 20 s while the window still takes clicks,
// Esc and close running Cancel, and a rectangle drawn with the mouse stored in pixels.
#include "setup/analytics/Form_IntelligentSetting.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/time/Clock.h"
#include "platform/flexgrid/FlexGrid.h"
#include "platform/glimmerpen/Glimmerpen.h"
#include "setup/analytics/settings/ChannelSettings.h"
#include "setup/analytics/tests/DrawingMouse.h"
#include "setup/analytics/tests/FakeLiveSession.h"
#include "setup/configdb/WorkingCopies.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordedMessages.h"

#include <QApplication>
#include <QComboBox>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <functional>

namespace setup::analytics {
namespace {

namespace db = Module_DB_Access;
using namespace std::chrono_literals;
using Module_PublicFunction::GetLangText;
using test::drag;
using test::mouse;

class IntelligentFormWidget : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        db::ResetGlobals();
        db::InitialSetValue();
        auto& k = db::KDTEditList()[0];
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = 8080;
        k.iKDT_VideoPort = 9000;
        k.sKDT_DeviceType = "KDT856";
        k.iKDT_Maxchannel = 4;
        for (int c = 0; c < 4; ++c) {
            k.sSub_CH_IP[std::size_t(c)] = "10.0.0." + std::to_string(c + 1);
            k.iSub_Channel[std::size_t(c)] = int16_t(c + 1);
        }
        ports.messages = &messages;
        ports.session = &session;
        ports.clock = &clock;
        ports.eventData = &eventData;
        ports.saveCheck = [this] { ++saves; };
    }
    // Opens channel 2 of recorder 1 on a shown form.
    std::unique_ptr<Form_IntelligentSetting> openChannel()
    {
        auto form = std::make_unique<Form_IntelligentSetting>(ports, nullptr);
        form->ChannelIntelligentSetting(0, 1);
        form->LoadFrame(1);
        form->show();
        return form;
    }
    // The page's timer ticks on real time; the fake clock decides what the ticks see.
    static void ticks() { QTest::qWait(350); }

    dv::test::RecordedMessages messages;
    test::FakeLiveSession session;
    common::time::FakeClock clock;
    std::array<Module_XML::KDTMDData, db::kMaxKDT> eventData {};
    IntelligentFormPorts ports;
    int saves = 0;
};

TEST_F(IntelligentFormWidget, ThePageWaitsForItsOwnSessionWhenAnotherHoldsIdZero)
{
    session.nextId = 1; // id 0 belongs to someone else
    auto form = openChannel();
    ASSERT_EQ(session.connects.size(), 1u);
    EXPECT_EQ(session.connects[0].port, 9000); // the video port and flag 0 for this family
    EXPECT_EQ(session.connects[0].flag, 0);
    EXPECT_EQ(session.connects[0].application, QStringLiteral("Tarvex"));
    session.status(0, 9); // the other session's status is not the page's
    ticks();
    EXPECT_TRUE(session.attached.empty());
    session.status(1, 9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !session.attached.empty(); }, 5000));
    EXPECT_EQ(session.attached[0], (std::pair<int, int> { 1, 2 }));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->waitingForPicture(); }, 5000));
    EXPECT_EQ(form->state().iDrawKind, AnalyticsDrawKind::Motion);
    EXPECT_EQ(form->drawing().drawing().drawMode, platform::glimmerpen::DrawMode::MotionGrid);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(IntelligentFormWidget, TextSeventySixAfterTwentySecondsWhileTheWindowTakesClicks)
{
    auto form = openChannel();
    clock.advance(19s);
    ticks();
    EXPECT_TRUE(messages.shown.empty());
    // The window still works while it waits: a sensitivity chosen is stored.
    form->sensitivityCombo().setCurrentIndex(0);
    EXPECT_EQ(form->state().TmpIntelligentSetting.lMotionSensitivity[1], 30);
    bool otherTimerRan = false;
    QTimer::singleShot(0, [&] { otherTimerRan = true; });
    clock.advance(2s);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 5000));
    EXPECT_TRUE(otherTimerRan);
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(76) }));
    EXPECT_TRUE(form->isVisible());
    EXPECT_TRUE(session.attached.empty());
    ticks();
    EXPECT_EQ(messages.shown.size(), 1u); // the wait ended with its message
}

TEST_F(IntelligentFormWidget, ARefusedConnectShowsSeventySixAtOnce)
{
    session.refuse = true;
    auto form = openChannel();
    EXPECT_EQ(messages.shown, (std::vector<QString> { GetLangText(76) }));
    EXPECT_EQ(form->sessionWait().connectionId, -1);
    EXPECT_NE(form->cursor().shape(), Qt::WaitCursor);
}

TEST_F(IntelligentFormWidget, EscAndCloseRunCancel)
{
    const std::vector<std::pair<const char*, std::function<void(Form_IntelligentSetting&)>>> ways {
        { "Esc", [](Form_IntelligentSetting& f) { QTest::keyClick(&f, Qt::Key_Escape); } },
        { "close", [](Form_IntelligentSetting& f) { f.close(); } },
        { "Cancel", [](Form_IntelligentSetting& f) { f.lbCancel_Click(); } },
    };
    for (const auto& [name, way] : ways) {
        session.disconnected.clear();
        session.nextId = 4;
        auto form = openChannel();
        session.status(4, 9);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !form->waitingForPicture() && session.showing; }, 5000));
        form->Grid_IntelligentCHSetting_Click(4); // object loss on, in the copies only
        ASSERT_TRUE(form->state().TmpIntelligentSetting.bObjectLossEnable[1]);
        way(*form);
        EXPECT_EQ(form->result(), QDialog::Rejected) << name;
        EXPECT_FALSE(form->isVisible()) << name;
        EXPECT_EQ(session.disconnected, (std::vector<int> { 4 })) << name;
        EXPECT_FALSE(db::IntelligentSettingEditList()[0].bObjectLossEnable[1]) << name;
        EXPECT_EQ(db::KDTEditList()[0].lSub_CH_IntelligentID[1], 0) << name;
        EXPECT_EQ(saves, 0) << name;
        form.reset();
        EXPECT_EQ(session.disconnected.size(), 1u) << name; // closed once
    }
}

TEST_F(IntelligentFormWidget, OkWithNoRecorderToChooseActsAsCancel)
{
    db::KDTEditList()[0].sKDT_DeviceType = "OrlaqPro";
    db::KDTEditList()[1] = db::KDTEditList()[0];
    const auto before = db::KDTEditList();
    Form_IntelligentSetting form(ports, nullptr);
    form.AddIntelligent();
    form.LoadFrame(0);
    EXPECT_EQ(form.nvrCombo().count(), 0);
    form.lbOK_Click();
    EXPECT_EQ(form.result(), QDialog::Rejected);
    EXPECT_EQ(saves, 0);
    EXPECT_EQ(db::KDTEditList()[0].sKDT_IP, before[0].sKDT_IP);
    EXPECT_FALSE(db::KDTEditList()[0].bModified);
    EXPECT_TRUE(session.connects.empty()); // page 0 opens no session
}

TEST_F(IntelligentFormWidget, TheChoicePageListsChannelsWithoutAnalyticsAndSwitchesTheirBoxes)
{
    db::KDTEditList()[0].lSub_CH_IntelligentID[0] = 3; // changed on page 1, not listed
    Form_IntelligentSetting form(ports, nullptr);
    form.AddIntelligent();
    form.LoadFrame(0);
    ASSERT_EQ(form.nvrCombo().count(), 1);
    auto& grid = form.choiceGrid();
    ASSERT_EQ(grid.Rows(), 4); // header and channels 2 to 4
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("2"));
    form.Grid_IntelligentChList_Click(1, 5); // object loss of channel 2
    EXPECT_TRUE(form.state().TmpIntelligentSetting.bObjectLossEnable[1]);
    EXPECT_EQ(form.state().TmpKDT.lSub_CH_IntelligentID[1], 1);
    EXPECT_EQ(grid.Rows(), 4); // the row stays while the form is open
    form.Grid_IntelligentChList_Click(1, 5);
    EXPECT_EQ(form.state().TmpKDT.lSub_CH_IntelligentID[1], -1); // given back on this page
}

TEST_F(IntelligentFormWidget, ARectangleDrawnWithTheMouseIsStoredInPixelsAndChecksItsBox)
{
    auto form = openChannel();
    session.status(0, 9);
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return form->drawing().hasPicture() && !form->waitingForPicture(); }, 5000));
    form->modeCombo().setCurrentIndex(2); // Object Loss
    form->Cmb_IntelligentMode_Click();
    EXPECT_EQ(form->state().iDrawKind, AnalyticsDrawKind::ObjectLoss);
    EXPECT_EQ(session.connects.size(), 1u); // the ready session is kept
    auto& video = form->drawing();
    ASSERT_TRUE(QTest::qWaitFor([&] { return video.hasPicture(); }, 5000)); // attached again
    ASSERT_EQ(video.width(), 450);
    ASSERT_EQ(video.height(), 300);
    // (1400,4000)-(2800,6000) in control units.
    drag(&video, QPoint(63, 120), QPoint(126, 180));
    const auto& rows = form->state().TmpOBLossROI;
    const auto mine = std::find_if(rows.begin(), rows.end(), [](const auto& r) { return r.iServerNo == 1; });
    ASSERT_NE(mine, rows.end());
    EXPECT_EQ(mine->iChannelNo, 2);
    EXPECT_EQ(mine->iRegionID, 1);
    EXPECT_EQ(mine->lPicWidth, 704);
    EXPECT_EQ(mine->lPicHeight, 480);
    EXPECT_EQ(mine->lLeftTopX, 100);
    EXPECT_EQ(mine->lLeftTopY, 200);
    EXPECT_EQ(mine->lRightBottomX, 200);
    EXPECT_EQ(mine->lRightBottomY, 300);
    EXPECT_TRUE(form->state().TmpIntelligentSetting.bObjectLossEnable[1]);
    EXPECT_TRUE(SettingsBoxChecked(form->state(), 4));
    // Reloading the mode shows what was captured.
    form->Cmb_IntelligentMode_Click();
    EXPECT_EQ(video.RectangleCount(), 1);
    EXPECT_EQ(video.Rectangles(), QStringLiteral("1400,4000,2800,6000"));
    // "Clear All" empties the channel's rectangles; the mode stays on.
    form->lbROIOperation_Click();
    EXPECT_EQ(video.RectangleCount(), 0);
    EXPECT_TRUE(std::none_of(rows.begin(), rows.end(), [](const auto& r) { return r.iServerNo == 1; }));
    EXPECT_TRUE(form->state().TmpIntelligentSetting.bObjectLossEnable[1]);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(IntelligentFormWidget, TheMotionWaitForThePictureKeepsPaintingTakesNoInputAndEndsAfterFiveSeconds)
{
    session.pictures = false; // the channel never shows a picture
    auto form = openChannel();
    session.status(0, 9);
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->waitingForPicture(); }, 5000));
    EXPECT_FALSE(form->drawing().isEnabled()); // no input while it waits
    bool painted = false;
    QTimer::singleShot(0, [&] { painted = true; }); // the event loop runs meanwhile
    clock.advance(std::chrono::milliseconds(4900));
    ticks();
    EXPECT_TRUE(painted);
    EXPECT_TRUE(form->waitingForPicture());
    clock.advance(std::chrono::milliseconds(200));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->waitingForPicture(); }, 5000));
    EXPECT_TRUE(form->drawing().isEnabled());
    // The last answer was "awaited" (0), not a failure: the mask is loaded without text 75.
    EXPECT_EQ(form->drawing().drawing().drawMode, platform::glimmerpen::DrawMode::MotionGrid);
    EXPECT_TRUE(messages.shown.empty());
}

TEST_F(IntelligentFormWidget, EachOpeningBuildsANewFormThatEscCloses)
{
    std::vector<int> listed;
    for (int opening = 0; opening < 2; ++opening) {
        QTimer::singleShot(0, [&] {
            auto* form = qobject_cast<Form_IntelligentSetting*>(QApplication::activeModalWidget());
            ASSERT_NE(form, nullptr);
            listed.push_back(form->nvrCombo().count());
            form->Grid_IntelligentChList_Click(1, 3);
            QTest::keyClick(form, Qt::Key_Escape);
        });
        RunIntelligentSettings(ports, nullptr, kAddSettings, kAddSettings);
    }
    EXPECT_EQ(listed, (std::vector<int> { 1, 1 })); // the recorder list starts empty each time
    EXPECT_FALSE(db::IntelligentSettingEditList()[0].bMotionEnable[0]);
    EXPECT_EQ(saves, 0);
}

TEST_F(IntelligentFormWidget, OkWithoutAChangeSendsNothingYetWritesBackSavesAndCloses)
{
    auto form = openChannel(); // no command control: any push would fail
    form->sensitivityCombo().setCurrentIndex(2);
    form->lbOK_Click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(db::IntelligentSettingEditList()[0].lMotionSensitivity[1], 80);
    EXPECT_TRUE(db::IntelligentSettingEditList()[0].bChanged[1]);
    EXPECT_EQ(saves, 1);
    EXPECT_EQ(session.disconnected, (std::vector<int> { 0 }));
}

} // namespace
} // namespace setup::analytics
