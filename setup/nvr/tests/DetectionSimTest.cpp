// Detection and batch detection of simulated recorders, each on its own loopback port.
#include "setup/nvr/BatchDetection.h"
#include "setup/nvr/ChannelList.h"
#include "setup/nvr/NetworkSearch.h"
#include "setup/nvr/RecorderDetection.h"

#include "common/analyticsdb/AnalyticsRecords.h"
#include "common/emapdb/EMap.h"
#include "common/lang/LangText.h"
#include "platform/quillon/Quillon.h"
#include "platform/scoutwell/Scoutwell.h"
#include "platform/scoutwell/SsdpSearch.h"
#include "setup/configdb/WorkingCopies.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SetupRecorder.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QElapsedTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

namespace db = Module_DB_Access;
using namespace simulator::devicehttp;
using setup::nvr::NVRCandidate;

// Converts a language text to std::string so that status rows, which hold std::string, can be
// compared directly with texts looked up by id.
std::string Text(int id)
{
    return Module_PublicFunction::GetLangText(id).toStdString();
}

// One simulated recorder with cameras on its first `cameras` channels.
struct SimRecorder {
    explicit SimRecorder(SetupRecorderConfig config, int cameras, const char* prefix = "cam")
        : device(DeviceConfig {})
    {
        store = installSetupRecorderHandlers(device.state(), config);
        for (int n = 1; n <= cameras; ++n) {
            SimChannel c;
            c.used = true;
            c.name = QStringLiteral("%1 %2").arg(QString::fromLatin1(prefix)).arg(n);
            c.ip = QStringLiteral("10.0.0.%1").arg(n);
            c.user = QStringLiteral("%1-user").arg(QString::fromLatin1(prefix));
            c.password = QStringLiteral("%1-secret").arg(QString::fromLatin1(prefix));
            store->setChannel(n, c);
        }
    }
    bool start() { return device.start(); }
    NVRCandidate candidate(std::string name = "Gate") const
    {
        NVRCandidate c;
        c.sName = std::move(name);
        c.sIP = "127.0.0.1";
        c.lHttpPort = device.httpPort();
        return c;
    }
    SimulatedDevice device;
    std::shared_ptr<SetupRecorderStore> store;
};

// The device type and video port 7070 come back as sKDT_DeviceType and iKDT_VideoPort. `channels`
// becomes iKDT_Maxchannel, while iKDT_ValidCH counts only the channels given cameras.
SetupRecorderConfig kdtRecorder(int channels = 4)
{
    SetupRecorderConfig c;
    c.deviceType = QStringLiteral("KDT");
    c.channels = channels;
    c.videoPort = 7070;
    return c;
}

class DetectionSim : public ::testing::Test {
protected:
    // Resets the database, e-map and analytics globals before InitialSetValue. Tests that loop
    // over cases call SetUp again, so each case starts from fresh working copies and slot 0 is
    // free.
    void SetUp() override
    {
        coreApp();
        db::ResetGlobals();
        db::ResetEMapGlobals();
        db::ResetAnalyticsGlobals();
        db::InitialSetValue();
        control.Initialize();
    }
    // Runs the wizard's batch over the candidates; the status texts come back.
    std::vector<std::string> batch(std::vector<NVRCandidate> candidates, int32_t timeout_s = 60)
    {
        // Bundles the control, the account book, a fixed pair of strings and the time-out in
        // seconds. The faults test passes 2 so that stalls end quickly.
        setup::nvr::BatchPorts ports { control, book, { "kovel", "kovel" }, timeout_s };
        // StatusRows gives one row per candidate and BatchDetect fills the statuses in place, so
        // the returned texts follow candidate order.
        std::vector<setup::nvr::DetectStatusRow> rows = setup::nvr::StatusRows(candidates);
        setup::nvr::BatchDetect(ports, candidates, rows);
        std::vector<std::string> statuses;
        for (const auto& r : rows)
            statuses.push_back(r.status);
        return statuses;
    }

    platform::quillon::Quillon control;
    // A single admin/admin account; tests replace the book before calling batch when they need
    // other accounts.
    std::vector<db::NVRAccountInfo> book { { "admin", "admin" } };
};

TEST_F(DetectionSim, TheAccountBookIsTriedInOrderAndTheRightAccountIsStored)
{
    SimRecorder rec(kdtRecorder(), 2);
    ASSERT_TRUE(rec.start());
    // The failing account comes first, so detection must move past it to the second account.
    book = { { "wrong", "guess" }, { "admin", "admin" } };

    EXPECT_EQ(batch({ rec.candidate() }), std::vector { Text(297) });

    // The device's login log shows the accounts in book order, and the wrong one was tried before
    // the one that was stored.
    EXPECT_EQ(loginAccounts(rec.device.state()), (std::vector<QString> { "wrong", "admin" }));
    // The first detected recorder lands in slot 0 and is numbered 1.
    const auto& kdt = db::KDTEditList()[0];
    EXPECT_TRUE(kdt.bModified);
    EXPECT_EQ(kdt.iKDT_Num, 1);
    EXPECT_EQ(kdt.sKDT_Name, "Gate");
    EXPECT_EQ(kdt.sKDT_UserName, "admin");
    EXPECT_EQ(kdt.sKDT_Password, "admin");
    EXPECT_EQ(kdt.sKDT_DeviceType, "KDT");
    EXPECT_EQ(kdt.iKDT_VideoPort, 7070);
    EXPECT_EQ(kdt.iKDT_Maxchannel, 4);
    // Two of the four channels have cameras, so ValidCH is 2 while Maxchannel keeps the config's
    // 4.
    EXPECT_EQ(kdt.iKDT_ValidCH, 2);
    EXPECT_EQ(kdt.iKDT_TimeZoneNum, 21); // command 25's result 4
    EXPECT_EQ(kdt.sSub_CH_Name[1], "cam 2");
    EXPECT_EQ(kdt.sSub_CH_VideoFormat[0], "H.264");
    // Index 2 is channel 3, which has no camera, so its address stays empty.
    EXPECT_TRUE(kdt.sSub_CH_IP[2].empty());
    EXPECT_EQ(kdt.iCH_GOP[0], 30); // the channel's image group
    // A new recorder: its e-map node, icons under it and analytics defaults.
    const auto& nodes = db::EMapGroupEditList();
    ASSERT_FALSE(nodes.empty());
    EXPECT_EQ(nodes.back().iMap_Type, 2);
    EXPECT_EQ(nodes.back().iMap_ID, 1);
    EXPECT_EQ(nodes.back().sName, "Gate");
    EXPECT_TRUE(nodes.back().bChanged);
    EXPECT_EQ(db::EMapIconEditList()[0].iconSlots[1].sParent, "Gate");
    EXPECT_EQ(db::EMapIconEditList()[0].iconSlots[3].sParent, "");
    EXPECT_EQ(db::IntelligentSettingEditList()[0].lTripwireSensitivity[5], 80);
    EXPECT_TRUE(db::IntelligentSettingEditList()[0].bChanged[5]);
}

TEST_F(DetectionSim, AnEmptyBookOrAWrongAccountGetsText44)
{
    SimRecorder rec(kdtRecorder(), 2);
    ASSERT_TRUE(rec.start());
    book = {};
    // With no accounts at all, detection ends with the same text as a wrong login.
    EXPECT_EQ(batch({ rec.candidate() }), std::vector { Text(44) });
    book = { { "wrong", "guess" } };
    EXPECT_EQ(batch({ rec.candidate() }), std::vector { Text(44) });
    // After both failed attempts slot 0 still has no address, so a refused login writes nothing.
    EXPECT_TRUE(db::KDTEditList()[0].sKDT_IP.empty());
}

// A failed candidate writes nothing and leaves its slot to the next one.
TEST_F(DetectionSim, FaultsGetTheirTextsAndChangeNothing)
{
    // Each case has a label for the trace, a fault applied to the bad recorder, that recorder's
    // camera count, and the status text it must get.
    struct Case {
        const char* what;
        std::function<void(SimRecorder&)> fault;
        int cameras;
        std::string text;
    };
    // A stalled login gives text 221, zero cameras gives 719, and a refused video port or channels
    // refused from 2 on both give the error text for code -111.
    const std::vector<Case> cases = {
        { "stalled login", [](SimRecorder& r) { r.store->setDetectionFaults({ .stallLogin = true }); }, 2,
            Text(221) },
        { "no camera", [](SimRecorder&) {}, 0, Text(719) },
        { "video port refused",
            [](SimRecorder& r) { r.store->setDetectionFaults({ .refuseVideoPort = true }); }, 2,
            Module_PublicFunction::GetErrorCodeText(-111).toStdString() },
        { "channel 2 refused",
            [](SimRecorder& r) { r.store->setDetectionFaults({ .refuseChannelFrom = 2 }); }, 2,
            Module_PublicFunction::GetErrorCodeText(-111).toStdString() },
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Re-running SetUp per case clears whatever the previous case's good recorder wrote into
        // slot 0.
        SetUp();
        SimRecorder bad(kdtRecorder(), c.cameras, "bad");
        SimRecorder good(kdtRecorder(), 1, "good");
        ASSERT_TRUE(bad.start());
        ASSERT_TRUE(good.start());
        // The fault is set after both devices start and before detection, and only on the bad
        // recorder.
        c.fault(bad);
        const auto nodes = db::EMapGroupEditList().size();

        // The bad candidate goes first with a 2-second time-out. The good one must still succeed
        // afterwards and take slot 0, not slot 1.
        const auto statuses = batch({ bad.candidate("Bad"), good.candidate("Good") }, 2);

        ASSERT_EQ(statuses.size(), 2u);
        EXPECT_EQ(statuses[0], c.text);
        EXPECT_EQ(statuses[1], Text(297));
        // The good one took slot 0; nothing of the bad one is anywhere.
        EXPECT_EQ(db::KDTEditList()[0].sKDT_Name, "Good");
        EXPECT_EQ(db::KDTEditList()[0].sSub_CH_Password[0], "good-secret");
        EXPECT_TRUE(db::KDTEditList()[1].sKDT_IP.empty());
        EXPECT_TRUE(db::KDTEditList()[1].sSub_CH_IP[0].empty());
        EXPECT_FALSE(db::KDTEditList()[1].bModified);
        // Exactly one new e-map node per case, the good recorder's, so the failed one added none.
        EXPECT_EQ(db::EMapGroupEditList().size(), nodes + 1);
    }
}

TEST_F(DetectionSim, ADuplicateAndTheChannelLimitAreRefused)
{
    SimRecorder rec(kdtRecorder(), 2);
    ASSERT_TRUE(rec.start());
    // The second candidate has the same address and port under another name and is refused with
    // text 78.
    EXPECT_EQ(batch({ rec.candidate(), rec.candidate("Again") }), (std::vector { Text(297), Text(78) }));

    // 256 channels with an address over the other slots: nothing more is taken.
    db::InitialSetValue();
    // Slots 1 to 4 get a recorder address and every channel entry an address, so they count as
    // used channels. Slot 0 is still free, yet detection is refused with text 716 followed by
    // "(256)".
    for (int s = 1; s < 5; ++s) {
        auto& k = db::KDTEditList()[s];
        k.sKDT_IP = "10.1.0." + std::to_string(s);
        for (auto& ip : k.sSub_CH_IP)
            ip = "10.2.0.1";
    }
    EXPECT_EQ(batch({ rec.candidate() }), std::vector { Text(716) + "(256)" });
    // The refused recorder leaves slot 0 empty.
    EXPECT_TRUE(db::KDTEditList()[0].sKDT_IP.empty());
}

TEST_F(DetectionSim, AnXmlRecorderIsReadWithOneChannelCommandAndItsServiceInformation)
{
    SetupRecorderConfig config;
    // Type KDT856 with command version "2.0" is read differently: the time zone comes back as 32
    // here against 21 for the plain KDT recorder.
    config.deviceType = QStringLiteral("KDT856");
    config.channels = 4;
    config.cmdVersion = QStringLiteral("2.0");
    SimRecorder rec(config, 3);
    ASSERT_TRUE(rec.start());

    EXPECT_EQ(batch({ rec.candidate() }), std::vector { Text(297) });

    const auto& kdt = db::KDTEditList()[0];
    EXPECT_EQ(kdt.sKDT_DeviceType, "KDT856");
    EXPECT_EQ(kdt.iKDT_ValidCH, 3);
    EXPECT_EQ(kdt.sSub_CH_Password[2], "cam-secret");
    EXPECT_EQ(kdt.iKDT_TimeZoneNum, 32);
    EXPECT_TRUE(kdt.bKDT_N_EventSupport);
    EXPECT_FALSE(kdt.bKDT_Pro20Support);
    // No pro model is stored for the first channel of this recorder.
    EXPECT_EQ(db::KDTProEditList()[0].sCH_Pro_Model[0], "");
}

// A 24582 reply that refuses, or an empty one, is no channel list: text 7, nothing kept.
TEST_F(DetectionSim, ARefusedOrEmptyChannelListEndsTheDetection)
{
    // Both faults are run on the same channel-list command. SetUp is rerun each time so the second
    // fault starts from empty slots.
    for (const XmlFault fault : { XmlFault::Refuse, XmlFault::Empty }) {
        SetUp();
        SetupRecorderConfig config;
        config.deviceType = QStringLiteral("KDT856");
        SimRecorder rec(config, 2);
        ASSERT_TRUE(rec.start());
        // The fault is set after start and only affects command 24582.
        rec.store->setXmlFault(24582, fault);
        EXPECT_EQ(batch({ rec.candidate() }), std::vector { Text(7) });
        EXPECT_TRUE(db::KDTEditList()[0].sKDT_IP.empty());
        EXPECT_TRUE(db::KDTEditList()[0].sSub_CH_IP[0].empty());
    }
}

// The next detection reads into fresh records: a recorder whose cameras lack an account
// does not inherit the one read before it.
TEST_F(DetectionSim, OneRecordersCameraAccountsNeverReachTheNext)
{
    SimRecorder first(kdtRecorder(), 2, "first");
    SimRecorder second(kdtRecorder(), 2, "second");
    // Copies the store's entry at index 1, clears its account, and writes it back as channel 2.
    auto channel = second.store->channels()[1];
    channel.user.clear();
    channel.password.clear();
    second.store->setChannel(2, channel);
    ASSERT_TRUE(first.start());
    ASSERT_TRUE(second.start());

    EXPECT_EQ(batch({ first.candidate("First"), second.candidate("Second") }),
        (std::vector { Text(297), Text(297) }));
    // The first recorder's channel 2 keeps its own password.
    EXPECT_EQ(db::KDTEditList()[0].sSub_CH_Password[1], "first-secret");
    // The second recorder's channel 2 has neither user nor password, so nothing carried over from
    // the first read.
    EXPECT_EQ(db::KDTEditList()[1].sSub_CH_Password[1], "");
    EXPECT_EQ(db::KDTEditList()[1].sSub_CH_UserName[1], "");
}

TEST_F(DetectionSim, ARecorderThatStallsAfterTheChannelListEndsWithinOneTimeOut)
{
    // All 16 channels have cameras, so a stall in the parameter stage would otherwise repeat for
    // many requests.
    SimRecorder rec(kdtRecorder(16), 16);
    ASSERT_TRUE(rec.start());
    rec.store->setDetectionFaults({ .stallParameters = true });
    constexpr int32_t kTimeout_s = 2;
    QElapsedTimer clock;
    clock.start();
    const auto statuses = batch({ rec.candidate() }, kTimeout_s);
    // One time-out, then every later request is skipped (bounded with room for a slow machine).
    EXPECT_LT(clock.elapsed(), 2 * kTimeout_s * 1000 - 500);
    // The stall ends with the error text for code -163, and the recorder is not stored.
    EXPECT_EQ(statuses, std::vector { Module_PublicFunction::GetErrorCodeText(-163).toStdString() });
    EXPECT_TRUE(db::KDTEditList()[0].sKDT_IP.empty());
    // Counts requests whose line contains "/param.cgi"; only one must reach the device, so none is
    // sent after the first stall.
    int parameterReads = 0;
    for (const auto& r : rec.device.state().requestLog())
        parameterReads += r.requestLine.contains("/param.cgi") ? 1 : 0;
    EXPECT_EQ(parameterReads, 1);
}

// A 16-channel recorder costs 16 channel commands and two parameter groups per channel;
// the time is printed, not asserted (speed belongs to the benchmarks).
TEST_F(DetectionSim, ASixteenChannelRecorderIsDetectedWithABoundedNumberOfRequests)
{
    SimRecorder rec(kdtRecorder(16), 16);
    ASSERT_TRUE(rec.start());
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(batch({ rec.candidate() }), std::vector { Text(297) });
    std::printf("16-channel detection: %lld ms\n", static_cast<long long>(clock.elapsed()));
    EXPECT_EQ(db::KDTEditList()[0].iKDT_ValidCH, 16);
    // Responses with status 401 are not counted.
    size_t answered = 0; // the client's probes without credentials left out
    for (const auto& r : rec.device.state().requestLog())
        answered += r.status == 401 ? 0 : 1;
    // The bound is 53: four single requests, 16 channel commands, 32 parameter-group requests (two
    // per channel) and one more.
    EXPECT_LE(answered, 1u + 1 + 1 + 1 + 16 + 2 * 16 + 1);
}

} // namespace

namespace {

// Three recorders answer the search from their own loopback addresses; the one already in
// the working table is marked and cannot be ticked.
TEST(NetworkSearchSim, ThreeRecordersFoundOneAlreadyConfigured)
{
    coreApp();
    db::ResetGlobals();
    std::vector<std::unique_ptr<SimulatedDevice>> devices;
    for (int i = 0; i < 3; ++i) {
        DeviceConfig c;
        c.address = QHostAddress(QStringLiteral("127.0.0.%1").arg(2 + i));
        c.ssdp = true;
        c.ssdpAddress = c.address;
        c.name = QStringLiteral("NVR-%1").arg(i + 1);
        devices.push_back(std::make_unique<SimulatedDevice>(c));
        ASSERT_TRUE(devices.back()->start());
    }
    platform::scoutwell::Scoutwell search;
    // An MX of 1 second keeps the search wait short.
    search.setMxSeconds(1);
    std::vector<platform::scoutwell::SearchTarget> targets;
    // Each device's own address and SSDP port become a search target.
    for (const auto& d : devices)
        targets.push_back({ d->state().config().address, d->ssdpPort() });
    search.setSearchTargets(targets);
    // Slot 4 takes the second device's address and HTTP port, so that device shows as already
    // configured.
    db::KDTEditList()[4].sKDT_IP = "127.0.0.3";
    db::KDTEditList()[4].iKDT_HttpPort = devices[1]->httpPort();

    auto found = setup::nvr::SearchRecorders(search);
    ASSERT_EQ(found.size(), 3u);
    // Sorting by address puts the rows in order .2, .3, .4, which makes row 1 the configured
    // device.
    std::ranges::sort(found, {}, &setup::nvr::FoundDevice::address);
    EXPECT_EQ(found[0].name, "NVR-1");
    auto list = setup::nvr::BuildSearchList(found, db::KDTEditList());
    EXPECT_EQ(list.rows[1].tick, setup::nvr::Tick::Configured);
    // Clicking a configured row leaves it configured, and select-all ticks only the other two,
    // giving two candidates.
    setup::nvr::ClickRow(list, 1, db::KDTEditList());
    EXPECT_EQ(list.rows[1].tick, setup::nvr::Tick::Configured);
    setup::nvr::SelectAll(list, true, db::KDTEditList());
    EXPECT_EQ(setup::nvr::CandidatesFromSearch(list).size(), 2u);
}

} // namespace
