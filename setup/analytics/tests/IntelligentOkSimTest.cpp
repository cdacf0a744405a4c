// OK of the settings form against simulated recorders on loopback: the action-list family
// reads its list first, keeps the other entries and reloads; a refused write or read changes
// nothing; the plain CGI family keeps every analytics channel's custom event on.
#include "setup/analytics/Form_IntelligentSetting.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/time/Clock.h"
#include "platform/glimmerpen/Glimmerpen.h"
#include "platform/quillon/Quillon.h"
#include "setup/analytics/tests/DrawingMouse.h"
#include "setup/analytics/tests/FakeLiveSession.h"
#include "setup/configdb/WorkingCopies.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordedMessages.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QComboBox>
#include <QMouseEvent>
#include <QTest>

#include <gtest/gtest.h>

namespace setup::analytics {
namespace {

namespace db = Module_DB_Access;
using namespace simulator::devicehttp;
using Module_PublicFunction::GetLangText;
using test::drag;
using test::mouse;

// Compares only ch, event, enable and actionGroup; any other SimAction fields are ignored.
bool sameAction(const SimAction& a, const SimAction& b)
{
    return a.ch == b.ch && a.event == b.event && a.enable == b.enable && a.actionGroup == b.actionGroup;
}

// Wires the form's ports to recording fakes. The tests then read shown messages, session
// disconnects and the number of save checks from the fixture.
class IntelligentOkSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        // Globals are reset and then given initial values, so each test starts from the same
        // configuration data.
        db::ResetGlobals();
        db::InitialSetValue();
        control.Initialize();
        ports.messages = &messages;
        ports.control = &control;
        ports.session = &session;
        ports.clock = &clock;
        ports.eventData = &eventData;
        // Counts save checks, so a test can expect one after a good OK and none after a refused
        // one.
        ports.saveCheck = [this] { ++saves; };
    }
    // Points recorder entry 0 at a new 4-channel simulated device of the given type. Channel index
    // 1 gets analytics id 1. The live list is then copied from the edit list so both agree before
    // a form opens.
    void start(const char* type)
    {
        device = std::make_unique<SimulatedDevice>(DeviceConfig {});
        SetupRecorderConfig config;
        config.deviceType = QString::fromLatin1(type);
        config.channels = 4;
        // The returned store lets tests preset and inspect the device's actions, triggers, custom
        // events and reloads.
        store = installSetupRecorderHandlers(device->state(), config);
        ASSERT_TRUE(device->start());
        auto& k = db::KDTEditList()[0];
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = device->httpPort();
        k.iKDT_VideoPort = device->sessionPort();
        k.sKDT_UserName = k.sKDT_Password = "admin";
        k.sKDT_DeviceType = type;
        k.sKDT_Name = "R1";
        k.iKDT_Num = 1;
        k.iKDT_Maxchannel = 4;
        k.bKDT_CEventSupport = true;
        for (int c = 0; c < 4; ++c) {
            k.sSub_CH_IP[std::size_t(c)] = "10.0.0." + std::to_string(c + 1);
            k.iSub_Channel[std::size_t(c)] = int16_t(c + 1);
        }
        k.lSub_CH_IntelligentID[1] = 1; // channel 2 was given analytics on the choice page
        db::KDTList() = db::KDTEditList();
    }
    // Channel 2's page with a rectangle (1400,4000)-(2800,6000) drawn in object-loss mode.
    std::unique_ptr<Form_IntelligentSetting> drawRectangle()
    {
        auto form = std::make_unique<Form_IntelligentSetting>(ports, nullptr);
        // Opens the page for recorder 0, channel index 1, which is channel 2.
        form->ChannelIntelligentSetting(0, 1);
        form->LoadFrame(1);
        form->show();
        session.status(0, 9);
        // Waits up to 5 s for the picture wait to end and the fake session to report that it is
        // showing.
        EXPECT_TRUE(QTest::qWaitFor([&] { return !form->waitingForPicture() && session.showing; }, 5000));
        form->modeCombo().setCurrentIndex(2);
        form->Cmb_IntelligentMode_Click();
        auto& video = form->drawing();
        EXPECT_TRUE(QTest::qWaitFor([&] { return video.hasPicture(); }, 5000));
        // A press at (63,120), a drag to (126,180) and a release draw the rectangle.
        // regionRowsSaved later expects it stored as (100,200)-(200,300) on a 704-wide picture.
        mouse(&video, QEvent::MouseButtonPress, QPoint(63, 120), Qt::LeftButton, Qt::LeftButton);
        mouse(&video, QEvent::MouseMove, QPoint(126, 180), Qt::NoButton, Qt::LeftButton);
        mouse(&video, QEvent::MouseButtonRelease, QPoint(126, 180), Qt::LeftButton, {});
        EXPECT_TRUE(form->state().TmpIntelligentSetting.bObjectLossEnable[1]);
        return form;
    }
    // Both entries belong to channels other than 2, so an OK on channel 2's page must leave them
    // exactly as they are.
    static std::vector<SimAction> presetActions()
    {
        SimAction camera; // channel 1's camera motion, bound to outputs
        camera.ch = 1;
        camera.event = 2001;
        camera.enable = 1;
        camera.actionGroup = 3;
        SimAction custom; // channel 3's analytics
        custom.ch = 3;
        custom.event = 3002;
        custom.enable = 1;
        custom.actionGroup = 2;
        return { camera, custom };
    }
    // Searches the region edit list for recorder 1, channel 2, with the coordinates expected from
    // the drag in drawRectangle.
    bool regionRowsSaved() const
    {
        const auto& rows = db::ObjectLossROIEditList();
        return std::any_of(rows.begin(), rows.end(), [](const auto& r) {
            return r.iServerNo == 1 && r.iChannelNo == 2 && r.lLeftTopX == 100 && r.lLeftTopY == 200
                && r.lRightBottomX == 200 && r.lRightBottomY == 300 && r.lPicWidth == 704;
        });
    }

    std::unique_ptr<SimulatedDevice> device;
    std::shared_ptr<SetupRecorderStore> store;
    dv::test::RecordedMessages messages;
    platform::quillon::Quillon control;
    test::FakeLiveSession session;
    common::time::FakeClock clock;
    // Per-recorder event records handed to the form through ports.eventData. The plain CGI test
    // marks entry 0 as answered.
    std::array<Module_XML::KDTMDData, db::kMaxKDT> eventData {};
    IntelligentFormPorts ports;
    int saves = 0;
};

TEST_F(IntelligentOkSim, TheActionListIsReadFirstKeptWholeAndReloaded)
{
    start("KDT856");
    store->setActions(presetActions());
    auto form = drawRectangle();
    form->lbOK_Click();
    EXPECT_EQ(form->result(), QDialog::Accepted);
    EXPECT_TRUE(messages.shown.empty());
    const auto actions = store->actions();
    for (const auto& kept : presetActions())
        EXPECT_TRUE(
            std::any_of(actions.begin(), actions.end(), [&](const auto& a) { return sameAction(a, kept); }))
            << kept.ch << " " << kept.event;
    // Channel 2 must gain an enabled event 3002 beside the preset entries.
    EXPECT_TRUE(std::any_of(actions.begin(), actions.end(),
        [](const auto& a) { return a.ch == 2 && a.event == 3002 && a.enable == 1; }));
    // Exactly one reload is expected, with the value 5.
    EXPECT_EQ(store->reloads(), (std::vector<int> { 5 }));
    EXPECT_TRUE(db::IntelligentSettingEditList()[0].bObjectLossEnable[1]);
    EXPECT_TRUE(regionRowsSaved());
    EXPECT_EQ(saves, 1);
    // Only session 0 is expected to be disconnected by OK.
    EXPECT_EQ(session.disconnected, (std::vector<int> { 0 }));
}

TEST_F(IntelligentOkSim, ARefusedWriteOrReadShowsTextNineAndChangesNothing)
{
    // Each of the two values is refused in turn. Globals, the save count, session numbering and
    // the device are all rebuilt, so the second pass does not see the first pass's data.
    for (const int refused : { 32775, 32777 }) {
        SCOPED_TRACE(refused);
        db::ResetGlobals();
        db::InitialSetValue();
        saves = 0;
        session.nextId = 0;
        start("KDT856");
        store->setActions(presetActions());
        store->setXmlFault(refused, XmlFault::Refuse);
        const auto rowsBefore = db::ObjectLossROIEditList().size();
        auto form = drawRectangle();
        form->lbOK_Click();
        EXPECT_EQ(form->result(), QDialog::Accepted); // OK always ends the form
        // The message prefix comes from recorder number 1 and the name R1 set in start.
        EXPECT_EQ(messages.shown, (std::vector<QString> { QStringLiteral("KDT:1.R1 ") + GetLangText(9) }));
        messages.shown.clear();
        const auto actions = store->actions();
        ASSERT_EQ(actions.size(), 2u); // a failed read sends no list
        EXPECT_TRUE(store->reloads().empty());
        EXPECT_FALSE(db::IntelligentSettingEditList()[0].bObjectLossEnable[1]);
        // The region list keeps its size, so the drawn rectangle is not added.
        EXPECT_EQ(db::ObjectLossROIEditList().size(), rowsBefore);
        EXPECT_FALSE(regionRowsSaved());
        EXPECT_EQ(saves, 0);
    }
}

TEST_F(IntelligentOkSim, APlainCgiRecorderKeepsEveryAnalyticsChannelsCustomEvent)
{
    start("KDT");
    // Channels 1 and 3 already have analytics; the poll read the recorder and left every
    // custom event 0.
    for (int c : { 0, 2 }) {
        // Ids c+2 give channel 1 id 2 and channel 3 id 4, both distinct from channel 2's id 1.
        db::KDTEditList()[0].lSub_CH_IntelligentID[std::size_t(c)] = c + 2;
        db::IntelligentSettingEditList()[0].bMotionEnable[std::size_t(c)] = true;
    }
    db::KDTList() = db::KDTEditList();
    eventData[0].bAnswered = true;
    auto form = drawRectangle();
    form->lbOK_Click();
    EXPECT_TRUE(messages.shown.empty());
    const auto events = store->customEvents();
    // Channels 1 to 3 end with custom event "1" because each has analytics after OK. Channel 4 has
    // none and stays "0".
    ASSERT_EQ(events.size(), 4u);
    EXPECT_EQ(events.at(1), QStringLiteral("1"));
    EXPECT_EQ(events.at(2), QStringLiteral("1"));
    EXPECT_EQ(events.at(3), QStringLiteral("1"));
    EXPECT_EQ(events.at(4), QStringLiteral("0"));
    EXPECT_EQ(saves, 1);
}

TEST_F(IntelligentOkSim, ACameraEventPushReadsTheTriggersFirstOrSendsNothing)
{
    start("KDT");
    store->setTrigger(1, QStringLiteral("1,2")); // channel 1's triggers, never read by the program
    // Each push opens a new form on channel 2's page, clicks grid column 6 and presses OK.
    const auto pushCameraEvent = [this] {
        auto form = std::make_unique<Form_IntelligentSetting>(ports, nullptr);
        form->ChannelIntelligentSetting(0, 1);
        form->LoadFrame(1);
        form->Grid_IntelligentCHSetting_Click(6); // channel 2's camera event on
        form->lbOK_Click();
    };
    // Unreachable: text 9 naming the recorder, nothing sent or written.
    device->stop();
    pushCameraEvent();
    EXPECT_EQ(messages.shown, (std::vector<QString> { QStringLiteral("KDT:1.R1 ") + GetLangText(9) }));
    EXPECT_FALSE(db::KDTEditList()[0].bSub_CH_Cam_MD_Enabled[1]);
    EXPECT_EQ(saves, 0);
    // Reachable: the triggers are read first, so channel 1 keeps its own.
    messages.shown.clear();
    ASSERT_TRUE(device->start());
    // The edit list takes the port reported by the restarted device.
    db::KDTEditList()[0].iKDT_HttpPort = device->httpPort();
    pushCameraEvent();
    EXPECT_TRUE(messages.shown.empty());
    const auto triggers = store->triggers();
    // Channel 1 keeps the "1,2" preset on the device, and channel 2 gets "2".
    EXPECT_EQ(triggers.at(1), QStringLiteral("1,2"));
    EXPECT_EQ(triggers.at(2), QStringLiteral("2"));
    EXPECT_TRUE(db::KDTEditList()[0].bSub_CH_Cam_MD_Enabled[1]);
    EXPECT_EQ(saves, 1);
}

} // namespace
} // namespace setup::analytics
