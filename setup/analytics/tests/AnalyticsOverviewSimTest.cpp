// The analytics overview against simulated recorders on loopback: the status poll of every
// recorder in one tick, and a removal that keeps the other channels' custom events.
#include "setup/analytics/AnalyticsOverviewPage.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "setup/configdb/WorkingCopies.h"
#include "tests/support/QtApp.h"
#include "tests/support/RecordedMessages.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QTest>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>

namespace setup::analytics {
namespace {

namespace db = Module_DB_Access;
using namespace simulator::devicehttp;

// A running simulated recorder plus the handler store installed on it; through the store a test
// sets triggers and reads back the custom events the page pushed.
struct SimRecorder {
    std::unique_ptr<SimulatedDevice> device;
    std::shared_ptr<SetupRecorderStore> store;
};

class AnalyticsOverviewSim : public ::testing::Test {
protected:
    // Each test starts from reset database globals. The ports give the page the recorded messages,
    // the member protocol control and a save counter, which the removal tests expect to reach
    // exactly 1.
    void SetUp() override
    {
        dv::test::qtApp();
        db::ResetGlobals();
        db::InitialSetValue();
        control.Initialize();
        ports.messages = &messages;
        ports.control = [this] { return &control; };
        ports.saveCheck = [this] { ++saves; };
    }
    // A recorder of `type` in slot `slot`, channels 1 and 2 with cameras.
    SimRecorder add(int slot, const char* type)
    {
        SimRecorder r;
        r.device = std::make_unique<SimulatedDevice>(DeviceConfig {});
        SetupRecorderConfig config;
        config.deviceType = QString::fromLatin1(type);
        config.channels = 2;
        // Handlers are installed on the device state before the device starts; place then points
        // the database slot at the simulator's loopback port.
        r.store = installSetupRecorderHandlers(r.device->state(), config);
        EXPECT_TRUE(r.device->start());
        place(slot, type, r.device->httpPort());
        return r;
    }
    void place(int slot, const char* type, int port)
    {
        auto& k = db::KDTEditList()[static_cast<size_t>(slot)];
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = port;
        k.sKDT_UserName = k.sKDT_Password = "admin";
        k.sKDT_DeviceType = type;
        // Name R<slot+1> and number slot+1 give slot 0 with type KDT the prefix "KDT:1.R1 " that
        // the unreadable-recorder test expects.
        k.sKDT_Name = "R" + std::to_string(slot + 1);
        k.iKDT_Num = static_cast<int16_t>(slot + 1);
        k.iKDT_Maxchannel = 2;
        k.bKDT_CEventSupport = true;
        // Both channels get a camera address and channel numbers 1 and 2, matching Maxchannel 2.
        for (int c = 0; c < 2; ++c) {
            k.sSub_CH_IP[static_cast<size_t>(c)] = "10.0.0." + std::to_string(c + 1);
            k.iSub_Channel[static_cast<size_t>(c)] = static_cast<int16_t>(c + 1);
        }
    }
    void withAnalytics(int slot, int c)
    {
        // Channel c gets intelligent ID c+1, so c = 0 gives 1 and c = 1 gives 2; a removal later
        // sets it back to -1.
        db::KDTEditList()[static_cast<size_t>(slot)].lSub_CH_IntelligentID[static_cast<size_t>(c)] = c + 1;
        db::IntelligentSettingEditList()[static_cast<size_t>(slot)].bMotionEnable[static_cast<size_t>(c)]
            = true;
    }
    void pollOnce(AnalyticsOverviewPage& page)
    {
        page.OpenIntelligentOverViewFrame();
        // Opening starts a poll; the event loop runs until the poll ends, for up to 60 s.
        ASSERT_TRUE(QTest::qWaitFor([&] { return !page.polling(); }, 60000));
    }

    // Built with kAnswerYes; the texts the page shows collect in `shown`.
    dv::test::RecordedMessages messages { common::login::kAnswerYes };
    platform::quillon::Quillon control;
    AnalyticsPorts ports;
    int saves = 0;
};

TEST_F(AnalyticsOverviewSim, SixteenRecordersArePolledInOneTick)
{
    std::vector<SimRecorder> recorders;
    for (int slot = 0; slot < 16; ++slot)
        recorders.push_back(add(slot, slot % 2 == 0 ? "KDT" : "KDT856"));
    for (int slot = 0; slot < 16; slot += 2)
        recorders[static_cast<size_t>(slot)].store->setTrigger(2, QStringLiteral("1,2"));
    AnalyticsOverviewPage page(ports, nullptr);
    page.OpenIntelligentOverViewFrame();
    ASSERT_TRUE(page.polling());
    const auto start = std::chrono::steady_clock::now();
    // The timer slot is called directly, so the whole poll of 16 recorders has to end inside this
    // one call, as polling() is false right after.
    page.Timer_GetMDStatus_Timer(); // one tick
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(page.polling());
    EXPECT_EQ(page.poll().done(), 16);
    for (int slot = 0; slot < 16; ++slot) {
        // Records are indexed by slot; the even slots report state 3 at index 1 for the trigger
        // set on channel 2.
        const auto& record = ports.status->records[static_cast<size_t>(slot)];
        EXPECT_TRUE(record.bAnswered) << slot;
        if (slot % 2 == 0)
            EXPECT_EQ(record.iTriggerState[1], 3) << slot;
    }
    // The duration is only recorded as the test property poll_ms, not checked.
    RecordProperty(
        "poll_ms", static_cast<int>(std::chrono::duration_cast<std::chrono::milliseconds>(took).count()));
    // A second visit only redraws until a recorder is saved.
    page.OpenIntelligentOverViewFrame();
    EXPECT_FALSE(page.polling());
}

TEST_F(AnalyticsOverviewSim, RemovingOneChannelKeepsTheOtherChannelsCustomEvent)
{
    SimRecorder plain = add(0, "KDT");
    withAnalytics(0, 0);
    withAnalytics(0, 1);
    AnalyticsOverviewPage page(ports, nullptr);
    pollOnce(page);
    // The removal re-reads the recorder, pushes its custom events and saves once.
    page.RemoveIntelligent(0, 0);
    const auto events = plain.store->customEvents();
    ASSERT_EQ(events.count(1), 1u);
    ASSERT_EQ(events.count(2), 1u);
    // Entry 1 now reads "0", while entry 2 keeps "1".
    EXPECT_EQ(events.at(1), QStringLiteral("0"));
    EXPECT_EQ(events.at(2), QStringLiteral("1"));
    EXPECT_TRUE(messages.shown.empty());
    EXPECT_EQ(db::KDTEditList()[0].lSub_CH_IntelligentID[0], -1);
    EXPECT_EQ(saves, 1);
}

TEST_F(AnalyticsOverviewSim, AnUnreadableRecorderGetsNoPushAndTheRemovalGoesOn)
{
    SimRecorder plain = add(0, "KDT");
    withAnalytics(0, 0);
    withAnalytics(0, 1);
    // Stopped before the page exists, so both the poll and the removal find it unreachable.
    plain.device->stop(); // down for the poll and the re-read
    AnalyticsOverviewPage page(ports, nullptr);
    pollOnce(page);
    // The unreachable recorder still counts as done, so the poll ends.
    EXPECT_EQ(page.poll().done(), 1);
    page.RemoveIntelligent(0, 0);
    EXPECT_TRUE(plain.store->customEvents().empty());
    ASSERT_EQ(messages.shown.size(), 1u);
    // One message, starting with the recorder's type, number and name and ending with language
    // text 9.
    EXPECT_TRUE(messages.shown[0].startsWith(QStringLiteral("KDT:1.R1 ")));
    EXPECT_TRUE(messages.shown[0].endsWith(Module_PublicFunction::GetLangText(9)));
    EXPECT_EQ(db::KDTEditList()[0].lSub_CH_IntelligentID[0], -1);
    // The local removal still happens: ID -1, motion off and one save.
    EXPECT_FALSE(db::IntelligentSettingEditList()[0].bMotionEnable[0]);
    EXPECT_EQ(saves, 1);
}

} // namespace
} // namespace setup::analytics
