// The analytics settings form end to end: regions drawn with the mouse on a recorder's channel,
// OK's push to the simulated recorder, the set-up program's save into the database, and the
// kernel's settings reader; reopening the form loads what was saved.
#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/time/Clock.h"
#include "kernel/analytics/settings/SettingsStore.h"
#include "platform/glimmerpen/Glimmerpen.h"
#include "platform/quillon/Quillon.h"
#include "platform/zephyrix/Zephyrix.h"
#include "setup/analytics/Form_IntelligentSetting.h"
#include "setup/analytics/ZephyrixLiveSession.h"
#include "setup/analytics/tests/DrawingMouse.h"
#include "setup/analytics/tests/FakeLiveSession.h"
#include "setup/configdb/SaveSteps.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/configdb/tests/WriterFixture.h"
#include "setup/shell/SaveRoutine.h"
#include "tests/support/PictureColour.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordedMessages.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "tools/simulator/media/MediaSource.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>

#include <gtest/gtest.h>

#include <chrono>

namespace {

namespace db = Module_DB_Access;
namespace st = kernel::analytics::settings;
using namespace setup::analytics;
using namespace simulator::devicehttp;
using setup::analytics::test::drag;
using setup::analytics::test::mouse;

// The XML command ids the device received, in order.
std::vector<int> commandIds(const DeviceState& state)
{
    // Static, so the pattern is compiled once. Each command yields the digits of its first CMD ID
    // attribute, and commands without one are skipped.
    static const QRegularExpression id(QStringLiteral("CMD ID=\"(\\d+)\""));
    std::vector<int> out;
    for (const auto& r : state.received())
        if (const auto m = id.match(QString::fromUtf8(r.xmlCommand)); m.hasMatch())
            out.push_back(m.captured(1).toInt());
    return out;
}

// Starts a simulated four-channel KDT856 recorder with the set-up handlers and points recorder
// slot 0 at its ports. It also wires the form's ports to recorded messages, a fake clock, a fake
// live session and the save routine. OK on the form therefore writes real tables in the fixture's
// folder, which readKernel reads back.
class AnalyticsSettingsEndToEnd : public configdbtest::WriterFixture {
protected:
    void SetUp() override
    {
        // The Qt application must exist before any form widget is built.
        dv::test::qtApp();
        configdbtest::WriterFixture::SetUp();
        db::ResetAnalyticsGlobals();
        device = std::make_unique<SimulatedDevice>(DeviceConfig {});
        SetupRecorderConfig config;
        config.deviceType = QStringLiteral("KDT856");
        config.channels = 4;
        // The returned store records the actions and reloads the recorder received, which the
        // tests inspect.
        store = installSetupRecorderHandlers(device->state(), config);
        // Must succeed before the HTTP and session ports below are read.
        ASSERT_TRUE(device->start());
        auto& k = db::KDTList()[0];
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = device->httpPort();
        k.iKDT_VideoPort = device->sessionPort();
        k.sKDT_UserName = k.sKDT_Password = "admin";
        k.sKDT_DeviceType = "KDT856";
        k.sKDT_Name = "R1";
        k.iKDT_Num = 1;
        k.iKDT_Maxchannel = 4;
        // Every channel gets an address and a channel number from 1 to 4.
        for (int c = 0; c < 4; ++c) {
            k.sSub_CH_IP[std::size_t(c)] = "10.0.0." + std::to_string(c + 1);
            k.iSub_Channel[std::size_t(c)] = int16_t(c + 1);
        }
        k.lSub_CH_IntelligentID[1] = 5; // channel 2: the tables' channel 5
        db::InitialSetValue();
        // Registers the database save steps that saveCheck later runs.
        setup::configdb::AddSaveSteps(save, {});
        control.Initialize();
        ports.messages = &messages;
        ports.control = &control;
        ports.session = &session;
        ports.clock = &clock;
        ports.eventData = &eventData;
        // The form's OK reaches the database only through this callback.
        ports.saveCheck = [this] { save.SaveCheck(); };
    }
    void TearDown() override
    {
        st::CONFMGR_CloseDatabase();
        configdbtest::WriterFixture::TearDown();
    }
    // A new form on channel 2's page, its picture shown, in trigger mode `mode`.
    std::unique_ptr<Form_IntelligentSetting> open(AnalyticsTriggerMode mode)
    {
        auto form = std::make_unique<Form_IntelligentSetting>(ports, nullptr);
        // Recorder slot 0, channel index 1, which is channel 2.
        form->ChannelIntelligentSetting(0, 1);
        form->LoadFrame(1);
        form->show();
        // The fake session reports status 9 on the form's connection, then the wait needs both the
        // end of the picture wait and a picture, for up to 5 seconds.
        session.status(form->sessionWait().connectionId, 9);
        EXPECT_TRUE(QTest::qWaitFor(
            [&] { return !form->waitingForPicture() && form->drawing().hasPicture(); }, 5000));
        choose(*form, mode);
        return form;
    }
    static void choose(Form_IntelligentSetting& form, AnalyticsTriggerMode mode)
    {
        // The combo index is taken directly from the mode's enum value. The click handler is
        // called by hand, then the picture is awaited again.
        form.modeCombo().setCurrentIndex(int(mode));
        form.Cmb_IntelligentMode_Click();
        EXPECT_TRUE(
            QTest::qWaitFor([&] { return !form.waitingForPicture() && form.drawing().hasPicture(); }, 5000));
    }
    void readKernel()
    {
        // Each kernel getter returns 1 on success. Sixteen rows are prepared per table; the tests
        // read index 4, the row of analytics id 5 given to channel 2 in SetUp.
        ASSERT_EQ(st::CONFMGR_OpenDatabase(folder().string()), 1);
        motion.assign(16, {});
        objectLoss.assign(16, {});
        tripwire.assign(16, {});
        ASSERT_EQ(st::CONFMGR_GetMotionROI(motion), 1);
        ASSERT_EQ(st::CONFMGR_GetObjectLossROI(objectLoss), 1);
        ASSERT_EQ(st::CONFMGR_GetTripwireLine(tripwire), 1);
        st::CONFMGR_CloseDatabase();
    }

    std::unique_ptr<SimulatedDevice> device;
    std::shared_ptr<SetupRecorderStore> store;
    setup::shell::SaveRoutine save;
    dv::test::RecordedMessages messages;
    platform::quillon::Quillon control;
    test::FakeLiveSession session;
    common::time::FakeClock clock;
    // One event record per recorder slot, handed to the form through its ports.
    std::array<Module_XML::KDTMDData, db::kMaxKDT> eventData {};
    IntelligentFormPorts ports;
    std::vector<st::ITLMotionROIRow> motion;
    std::vector<st::ITLObjectLossROIRow> objectLoss;
    std::vector<st::ITLTripwireLineRow> tripwire;
};

TEST_F(AnalyticsSettingsEndToEnd, DrawnRegionsReachTheRecorderTheDatabaseAndTheKernel)
{
    {
        auto form = open(AnalyticsTriggerMode::ObjectLoss);
        drag(&form->drawing(), QPoint(63, 120), QPoint(126, 180)); // (1400,4000)-(2800,6000)
        form->lbOK_Click();
    }
    // No message was shown, so every OK step succeeded.
    EXPECT_TRUE(messages.shown.empty());
    const auto actions = store->actions();
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(),
        [](const auto& a) { return a.ch == 2 && a.event == 3002 && a.enable == 1; }));
    // One reload was sent, for analytics id 5.
    EXPECT_EQ(store->reloads(), (std::vector<int> { 5 }));
    EXPECT_EQ(commandIds(device->state()), (std::vector<int> { 32777, 32775, 40963 })); // read first
    readKernel();
    EXPECT_EQ(objectLoss[4].ID[0], 1);
    EXPECT_EQ(objectLoss[4].Width[0], 704);
    EXPECT_EQ(objectLoss[4].Height[0], 480);
    // Drawing coordinates divide by 14 across and by 20 down at 704 by 480: 1400/14 = 100, 4000/20
    // = 200, 2800/14 = 200 and 6000/20 = 300.
    EXPECT_EQ(objectLoss[4].LeftTop[0], (std::array<int32_t, 2> { 100, 200 }));
    EXPECT_EQ(objectLoss[4].RightBottom[0], (std::array<int32_t, 2> { 200, 300 }));
    // The object-loss enable flag for channel index 1 of slot 0 is set in the settings list.
    EXPECT_TRUE(db::IntelligentSettingList()[0].bObjectLossEnable[1]);

    // Reopened: the rectangle is loaded; a second one, a mask cell and a turned line are added.
    QString lines;
    {
        auto form = open(AnalyticsTriggerMode::ObjectLoss);
        auto& video = form->drawing();
        // The reopened form shows the stored rectangle in drawing coordinates again, without
        // brackets.
        EXPECT_EQ(video.Rectangles(), QStringLiteral("1400,4000,2800,6000"));
        drag(&video, QPoint(225, 150), QPoint(315, 240)); // (5000,5000)-(7000,8000)
        EXPECT_EQ(video.RectangleCount(), 2);
        choose(*form, AnalyticsTriggerMode::Motion);
        // A single click at (7, 6) marks the first cell of the motion grid's top row.
        mouse(&video, QEvent::MouseButtonPress, QPoint(7, 6), Qt::LeftButton, Qt::LeftButton);
        mouse(&video, QEvent::MouseButtonRelease, QPoint(7, 6), Qt::LeftButton, {});
        choose(*form, AnalyticsTriggerMode::Tripwire);
        drag(&video, QPoint(0, 60), QPoint(441, 60)); // (0,2000)-(9800,2000): whole pixels at 704
        // A double click on the line's middle turns it. The kernel check below accepts any
        // direction from 1 to 3, so no single value is assumed.
        mouse(&video, QEvent::MouseButtonDblClick, QPoint(220, 60), Qt::LeftButton, Qt::LeftButton);
        // Kept so the third opening can compare the reloaded lines with what was drawn.
        lines = video.Lines();
        ASSERT_FALSE(lines.isEmpty());
        form->lbOK_Click();
    }
    EXPECT_TRUE(messages.shown.empty());
    readKernel();
    EXPECT_EQ(objectLoss[4].LeftTop[0], (std::array<int32_t, 2> { 100, 200 }));
    EXPECT_EQ(objectLoss[4].RightBottom[0], (std::array<int32_t, 2> { 200, 300 }));
    EXPECT_EQ(objectLoss[4].ID[1], 2);
    // The first rectangle is unchanged and the new one gets ID 2. Its bottom right is 7000/14 =
    // 500 and 8000/20 = 400.
    EXPECT_EQ(objectLoss[4].LeftTop[1], (std::array<int32_t, 2> { 357, 250 })); // 5000 / 14, 5000 / 20
    EXPECT_EQ(objectLoss[4].RightBottom[1], (std::array<int32_t, 2> { 500, 400 }));
    // Only the clicked cell is set among the 32 cells of row 0.
    EXPECT_STREQ(motion[4].Rows[0].data(), ("1" + std::string(31, '0')).c_str());
    EXPECT_EQ(motion[4].Width, 704);
    EXPECT_EQ(tripwire[4].ID[0], 1);
    EXPECT_GE(tripwire[4].Direction[0], 1);
    EXPECT_LE(tripwire[4].Direction[0], 3);

    // Reopened once more: the line and the mask come back as drawn.
    auto form = open(AnalyticsTriggerMode::Tripwire);
    EXPECT_EQ(form->drawing().Lines(), lines);
    choose(*form, AnalyticsTriggerMode::Motion);
    EXPECT_TRUE(
        form->drawing().MotionMask().startsWith(QStringLiteral("1") + QString(31, QLatin1Char('0')) + ","));
    form->lbCancel_Click();
}

// The same over the recorder's own protocol session: the live picture of channel 2 on the
// drawing control while another session holds id 0, and every session closed at the end.
TEST_F(AnalyticsSettingsEndToEnd, TheLivePictureComesOverThePagesOwnSession)
{
    // Here the form uses a real protocol client instead of the fake session.
    platform::zephyrix::Zephyrix zephyrix;
    std::vector<int16_t> hostTable; // the control host's service statuses
    ZephyrixLiveSession live(zephyrix, &hostTable);
    ports.session = &live;
    const auto& video = device->state().sessionVideo();
    // Another session takes id 0 first.
    const int other = zephyrix.Connect(QStringLiteral("127.0.0.1"), device->sessionPort(),
        QStringLiteral("admin"), QStringLiteral("admin"), QStringLiteral("Tarvex"), 0);
    ASSERT_EQ(other, 0);

    const auto start = std::chrono::steady_clock::now();
    auto form = std::make_unique<Form_IntelligentSetting>(ports, nullptr);
    form->ChannelIntelligentSetting(0, 1);
    form->LoadFrame(1);
    form->show();
    EXPECT_EQ(form->sessionWait().connectionId, 1);
    EXPECT_EQ(hostTable, (std::vector<int16_t> { -1, 0 })); // an entry for the page's session
    const auto green = simulator::media::channelColour(2);
    auto& drawing = form->drawing();
    // Samples an 8 by 8 block at (228, 152) of the grabbed drawing and compares its mean with the
    // simulator's colour for channel 2.
    const auto shown = [&] {
        if (!drawing.hasPicture())
            return false;
        const QImage centre = drawing.grab().toImage().copy(QRect(228, 152, 8, 8));
        return dv::test::NearColour(dv::test::MeanColour(centre), green.r, green.g, green.b);
    };
    ASSERT_TRUE(QTest::qWaitFor(shown, 10000));
    // Reports the time to the first picture as a test property; nothing is asserted on it.
    RecordProperty("picture_ms",
        int(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start)
                .count()));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->waitingForPicture(); }, 10000));
    // The drawing reports the stream size as 704 by 480.
    EXPECT_EQ(live.VideoSize(drawing), QStringLiteral("704,480"));
    // Channel 1 is never attached while channel 2 is, so the page asked for its own channel.
    EXPECT_EQ(video.counters().attaches.count(1), 0u);
    EXPECT_GE(video.counters().attaches.at(2), 1);

    choose(*form, AnalyticsTriggerMode::ObjectLoss);
    drag(&drawing, QPoint(63, 120), QPoint(126, 180));
    form->lbOK_Click();
    EXPECT_TRUE(messages.shown.empty());
    // The same three commands are sent as with the fake session.
    EXPECT_EQ(commandIds(device->state()), (std::vector<int> { 32777, 32775, 40963 }));
    readKernel();
    EXPECT_EQ(objectLoss[4].LeftTop[0], (std::array<int32_t, 2> { 100, 200 }));
    EXPECT_EQ(objectLoss[4].RightBottom[0], (std::array<int32_t, 2> { 200, 300 }));
    // Closing the form and the other session must leave no open or attached video and no session.
    form.reset();
    zephyrix.Disconnect(other);
    ASSERT_TRUE(QTest::qWaitFor([&] { return video.counters().open() == 0; }, 10000));
    EXPECT_EQ(video.counters().attachedNow(), 0);
    EXPECT_EQ(zephyrix.sessionCount(), 0);
}

// A channel the recorder refuses to show: the motion mode waits its five seconds for the
// picture, still loads the mask, and reports text 75.
TEST_F(AnalyticsSettingsEndToEnd, ARefusedChannelEndsTheMotionWaitWithTextSeventyFive)
{
    platform::zephyrix::Zephyrix zephyrix;
    ZephyrixLiveSession live(zephyrix);
    ports.session = &live;
    SessionFaults faults;
    // The recorder refuses channel 2's video, which is the form's channel.
    faults.refusedChannels = { 2 };
    device->state().sessionVideo().setFaults(faults);
    auto form = std::make_unique<Form_IntelligentSetting>(ports, nullptr);
    form->ChannelIntelligentSetting(0, 1);
    form->LoadFrame(1);
    form->show();
    ASSERT_TRUE(QTest::qWaitFor([&] { return form->waitingForPicture(); }, 10000));
    // The drawing's video state reaches -1 while the form is still waiting, and no message is
    // shown yet.
    ASSERT_TRUE(QTest::qWaitFor([&] { return live.VideoState(form->drawing()) == -1; }, 10000));
    EXPECT_TRUE(messages.shown.empty());
    // Advancing the fake clock 5100 ms takes it past the five-second wait.
    clock.advance(std::chrono::milliseconds(5100));
    ASSERT_TRUE(QTest::qWaitFor([&] { return !form->waitingForPicture(); }, 10000));
    EXPECT_EQ(messages.shown, (std::vector<QString> { Module_PublicFunction::GetLangText(75) }));
    // The drawing is still in motion-grid mode after the refusal.
    EXPECT_EQ(form->drawing().drawing().drawMode, platform::glimmerpen::DrawMode::MotionGrid);
    form->lbCancel_Click();
    form.reset();
    ASSERT_TRUE(
        QTest::qWaitFor([&] { return device->state().sessionVideo().counters().open() == 0; }, 10000));
}

} // namespace
