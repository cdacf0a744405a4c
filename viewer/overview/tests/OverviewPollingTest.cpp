// The overview polls two simulated recorders on loopback through the control host, shows
// their channel statuses, sends nothing new while a request is still waiting, and marks a
// recorder that stops answering as unknown. The poll timer is driven directly.
#include "common/time/Clock.h"
#include "viewer/overview/Form_OverView.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/Form_COM.h"
#include "viewer/device/ServiceForm.h"

#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>

namespace viewer::overview {
namespace {

using simulator::devicehttp::HttpRequest;
using simulator::devicehttp::HttpResponse;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

// Routes tagged replies as the service form does.
struct Service : device::ServiceForm {
    void Drumvane_OnIMDetectStart(int32_t, int32_t, int64_t, int32_t) override { }
    void Drumvane_OnGetEventPictureResult(int32_t, const std::string&, int32_t, int32_t) override { }
    void Drumvane_OnGetSnapshot(int32_t, int32_t, const std::string&) override { }
    void Drumvane_OnConvertToAVIResult(int32_t, int32_t) override { }
    void Drumvane_OnRemoteHostEvent(
        int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t, int32_t) override
    {
    }
    void Live_Zephyrix_OnNotifyEvent(int32_t, const std::string&) override { }
    device::CurrentEventRec XMLParser_NotifyEvent(int32_t, const std::string&) override { return {}; }
    void ScoutwellCtrl1_ReceiveDevice(int32_t) override { }
    void GetTransmitReturn(const std::string& tag, std::string& reply) override
    {
        const auto comma = tag.find(',');
        const auto dash = tag.find('-');
        if (tag.substr(0, comma) == "camstatus_overview")
            RouteOverviewReply(
                static_cast<int16_t>(std::stoi(tag.substr(comma + 1, dash - comma - 1))), 0, reply);
    }
    void SetProEventSnapshotState(int16_t) override { }
};

int camstatusCount(SimulatedDevice& d)
{
    int n = 0;
    for (const auto& r : d.state().received())
        if (r.target.startsWith("/camstatus.cgi"))
            ++n;
    return n;
}

// Holds the recorders' replies until opened, so that a test can act while requests are
// known to be still waiting. Each recorder answers on a thread of its own; the hold is
// bounded so that a failed test never hangs a recorder.
class ReplyGate {
public:
    void pass()
    {
        std::unique_lock lock(mutex_);
        ++arrived_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(10), [this] { return open_; });
    }
    void open()
    {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }
    int arrived()
    {
        std::lock_guard lock(mutex_);
        return arrived_;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int arrived_ = 0;
    bool open_ = false;
};

class OverviewPollingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        dv::test::qtApp();
        Module_PublicFunction::SetCurrentLanguage(1);
        Module_DB_Access::ResetGlobals();
        device::ResetDeviceGlobals();
        for (auto* d : { &a, &b })
            ASSERT_TRUE(d->start());
        a.state().setCgiHandler("/camstatus.cgi", [this](const HttpRequest&) {
            gate.pass();
            return HttpResponse { 200, "text/plain", "OK\n1,2,0,99\n" };
        });
        b.state().setCgiHandler("/camstatus.cgi", [this](const HttpRequest&) {
            gate.pass();
            return HttpResponse { 200, "text/plain", "OK\n5,1\n" };
        });
        auto& kdt = Module_DB_Access::KDTList();
        const std::array<SimulatedDevice*, 2> devices { &a, &b };
        for (size_t s = 0; s < 2; ++s) {
            auto& k = kdt[s];
            k.iKDT_Num = static_cast<int16_t>(s + 1);
            k.sKDT_Name = "NVR" + std::to_string(s + 1);
            k.sKDT_IP = "127.0.0.1";
            k.iKDT_HttpPort = devices[s]->httpPort();
            k.sKDT_UserName = "admin";
            k.sKDT_Password = "admin";
            k.sKDT_DeviceType = "KDT";
            k.iKDT_Maxchannel = 4;
            for (size_t c = 0; c < 4; ++c)
                k.sSub_CH_IP[c] = "10.0.0." + std::to_string(c + 1);
        }
        Module_DB_Access::MaxKDTNum() = 2;
        Module_DB_Access::MaxKDTChannelCount() = 4;
        host = std::make_unique<device::Form_COM>();
        host->setServiceForm(&service);
        host->setClock(clock);
        OverviewContext ctx;
        ctx.quillon = &host->QuillonCtrl1();
        ctx.clock = &clock;
        overview = std::make_unique<Form_OverView>(nullptr, ctx);
        overview->Timer_GetNVRStatus().stop(); // driven by hand
        overview->show();
    }
    void TearDown() override
    {
        gate.open();
        overview.reset();
        host.reset();
    }

    // Every queued request completed, then served by the control host one per tick.
    void serveReplies()
    {
        auto& q = device::ProXMLReturnArray();
        ASSERT_TRUE(waitUntil([&] {
            for (const auto& e : q)
                if (e.lHandle >= 0 && !e.bDone)
                    return false;
            return true;
        }));
        for (int i = 0; i < 8; ++i)
            host->Timer100_Timer();
    }
    OleColor colour(int row, int col)
    {
        auto& g = overview->Info(0);
        g.setRow(row);
        g.setCol(col);
        return g.CellBackColor();
    }

    common::time::FakeClock clock;
    ReplyGate gate; // outlives the recorders that use it
    SimulatedDevice a, b;
    Service service;
    std::unique_ptr<device::Form_COM> host;
    std::unique_ptr<Form_OverView> overview;
};

TEST_F(OverviewPollingTest, PollsShowsAndMarksARecorderThatStopsAnswering)
{
    auto& g = overview->Info(0);
    ASSERT_EQ(g.Rows(), 2);
    ASSERT_EQ(g.Cols(), 5);
    EXPECT_EQ(g.TextMatrix(1, 0), "2");
    EXPECT_EQ(g.TextMatrix(0, 3), "3");
    EXPECT_EQ(overview->Info(1).TextMatrix(9, 3), "-");

    overview->Timer_GetNVRStatus_Timer();
    EXPECT_EQ(overview->Timer_GetNVRStatus().interval(), kPollInterval_ms);
    // Both recorders hold their replies until the gate opens.
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 2; }));
    // The first requests still wait in the control host's queue: no second ones.
    overview->Timer_GetNVRStatus_Timer();
    gate.open();
    serveReplies();
    EXPECT_EQ(camstatusCount(a), 1);
    EXPECT_EQ(camstatusCount(b), 1);

    EXPECT_EQ(colour(0, 1), kBlue);
    EXPECT_EQ(colour(0, 2), kGreen);
    EXPECT_EQ(colour(0, 3), kWhite);
    EXPECT_EQ(colour(0, 4), kRed);
    EXPECT_EQ(colour(1, 1), kYellow);
    EXPECT_EQ(colour(1, 2), kBlue);

    // A click on recorder 1, channel 2 shows its details and status.
    g.setRow(0);
    g.setCol(2);
    g.setRowSel(0);
    g.setColSel(2);
    overview->Info_Click(0);
    EXPECT_EQ(overview->iSelectKDT(), 0);
    EXPECT_EQ(overview->iSelectCH(), 1);
    EXPECT_EQ(overview->Info(1).TextMatrix(1, 1), "1 - NVR1");
    EXPECT_EQ(overview->Info(1).TextMatrix(9, 3), "Recording");

    // Recorder 2 stops answering; recorder 1 goes on.
    b.stop();
    for (int pass = 0; pass < kStaleAfterPolls; ++pass) {
        overview->Timer_GetNVRStatus_Timer();
        serveReplies();
    }
    EXPECT_EQ(colour(1, 1), kUnknown);
    EXPECT_EQ(colour(1, 2), kUnknown);
    EXPECT_EQ(colour(0, 1), kBlue);
    EXPECT_EQ(colour(0, 4), kRed);
    EXPECT_GE(camstatusCount(a), 1 + kStaleAfterPolls);

    g.setRow(1);
    g.setCol(1);
    g.setRowSel(1);
    g.setColSel(1);
    overview->Info_Click(0);
    EXPECT_EQ(overview->Info(1).TextMatrix(9, 3), Module_PublicFunction::GetLangText(kTextUnknown));

    // A click on the recorder-number column changes nothing.
    g.setColSel(0);
    overview->Info_Click(0);
    EXPECT_EQ(overview->iSelectKDT(), 1);
}

TEST_F(OverviewPollingTest, ARequestWaitingWhileTheWallClockIsSetIsNeitherDroppedNorSentAgain)
{
    overview->Timer_GetNVRStatus_Timer();
    ASSERT_TRUE(waitUntil([&] { return gate.arrived() == 2; }));
    host->Timer100_Timer(); // the host starts watching the waiting requests
    clock.setWall(clock.wallNow() + std::chrono::hours(1));
    host->Timer100_Timer();
    overview->Timer_GetNVRStatus_Timer();
    gate.open();
    serveReplies();
    EXPECT_EQ(camstatusCount(a), 1);
    EXPECT_EQ(camstatusCount(b), 1);
    EXPECT_EQ(colour(0, 1), kBlue);
    EXPECT_EQ(colour(1, 1), kYellow);
}

TEST_F(OverviewPollingTest, ClosingStopsThePolling)
{
    OverviewContext ctx;
    ctx.quillon = &host->QuillonCtrl1();
    ctx.closing = [] { return true; };
    Form_OverView closing(nullptr, ctx);
    closing.Timer_GetNVRStatus_Timer();
    EXPECT_FALSE(closing.Timer_GetNVRStatus().isActive());
    for (const auto& e : device::ProXMLReturnArray())
        EXPECT_LT(e.lHandle, 0);
}

} // namespace
} // namespace viewer::overview
