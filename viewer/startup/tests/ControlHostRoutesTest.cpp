// The control host's routes: reply tags, and an overview status reply travelling from a
// simulated recorder on loopback through the host loaded by the viewer's subsystems to
// the open overview window.
#include "viewer/startup/ControlHostRoutes.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/CommandChannelHandlers.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/Form_COM.h"
#include "viewer/overview/Form_OverView.h"
#include "viewer/playback/PlaybackWindow.h"
#include "viewer/startup/ViewerSubsystems.h"

#include <QTimer>

#include <algorithm>
#include <tuple>

#include <gtest/gtest.h>

namespace viewer::startup {
namespace {

using simulator::devicehttp::HttpRequest;
using simulator::devicehttp::HttpResponse;
using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

TEST(ControlHostRoutesTest, ReplyTagsNameTheServerAndChannel)
{
    struct Case {
        const char* tag;
        bool routed;
        int16_t server, channel;
    };
    for (const Case& c : std::initializer_list<Case> { { "camstatus_overview,3-0", true, 3, 0 },
             { "camstatus_overview,15-12", true, 15, 12 }, { "camstatus_overview,3", false, 0, 0 },
             { "camstatus_overview,-1-0", false, 0, 0 }, { "camstatus_overview,x-0", false, 0, 0 },
             { "camstatus_overview,3-", false, 0, 0 }, { "camstatus_overview,99999-0", false, 0, 0 },
             { "other,3-0", false, 0, 0 }, { "", false, 0, 0 }, { "camstatus_overview", false, 0, 0 } }) {
        const auto t = ParseReplyTag(c.tag, "camstatus_overview");
        ASSERT_EQ(t.has_value(), c.routed) << c.tag;
        if (t) {
            EXPECT_EQ(t->server, c.server) << c.tag;
            EXPECT_EQ(t->channel, c.channel) << c.tag;
        }
    }
}

TEST(ControlHostRoutesTest, WithNoReceiverEverythingIsDropped)
{
    dv::test::qtApp();
    ControlHostRoutes routes;
    std::string reply = "OK\n1,2\n";
    routes.GetTransmitReturn("camstatus_overview,0-0", reply); // no overview window open
    routes.ScoutwellCtrl1_ReceiveDevice(2); // no service form yet
    EXPECT_EQ(routes.XMLParser_NotifyEvent(1, "<Event/>").lTime, -1);
}

TEST(ControlHostRoutesTest, AviAndSnapshotResultsReachThePlaybackWindow)
{
    dv::test::qtApp();
    struct Playback final : viewer::playback::PlaybackWindow {
        void OnConvertToAVIResult(int32_t id, int32_t result) override { avi.emplace_back(id, result); }
        void OnGetSnapshot(int32_t id, int32_t index, const std::string& path) override
        {
            snapshots.emplace_back(id, index, path);
        }
        std::vector<std::pair<int32_t, int32_t>> avi;
        std::vector<std::tuple<int32_t, int32_t, std::string>> snapshots;
    } playback;
    ControlHostRoutes routes;
    routes.Drumvane_OnConvertToAVIResult(1, 257); // nothing to reach yet
    routes.setPlayback(&playback);
    routes.Drumvane_OnConvertToAVIResult(7, 258);
    routes.Drumvane_OnGetSnapshot(2114, 2, "/tmp/s_2.bmp");
    EXPECT_EQ(playback.avi, (std::vector<std::pair<int32_t, int32_t>> { { 7, 258 } }));
    ASSERT_EQ(playback.snapshots.size(), 1u);
    EXPECT_EQ(std::get<0>(playback.snapshots[0]), 2114);
}

TEST(ControlHostRoutesTest, OverviewRepliesReachTheOpenOverviewThroughTheHost)
{
    dv::test::qtApp();
    Module_PublicFunction::BindCurrentLanguage(nullptr); // a start-up test may have bound it to the records
    Module_DB_Access::ResetGlobals();
    Module_PublicFunction::SetCurrentLanguage(1);
    viewer::device::ResetDeviceGlobals();
    SimulatedDevice recorder;
    ASSERT_TRUE(recorder.start());
    recorder.state().setCgiHandler("/camstatus.cgi", [](const HttpRequest&) {
        return HttpResponse { 200, "text/plain", "OK\n1,2,0,99\n" };
    });
    auto& k = Module_DB_Access::KDTList()[0];
    k.iKDT_Num = 1;
    k.sKDT_Name = "NVR1";
    k.sKDT_IP = "127.0.0.1";
    k.iKDT_HttpPort = recorder.httpPort();
    k.sKDT_UserName = "admin";
    k.sKDT_Password = "admin";
    k.sKDT_DeviceType = "KDT";
    k.iKDT_Maxchannel = 4;
    for (size_t c = 0; c < 4; ++c)
        k.sSub_CH_IP[c] = "10.0.0." + std::to_string(c + 1); // configured cameras (never contacted)
    Module_DB_Access::MaxKDTNum() = 1;
    Module_DB_Access::MaxKDTChannelCount() = 4;

    ViewerSubsystems subsystems;
    subsystems.LoadControlHost();
    ASSERT_NE(subsystems.controlHost(), nullptr);
    {
        viewer::overview::OverviewContext context;
        context.quillon = &subsystems.controlHost()->QuillonCtrl1();
        viewer::overview::Form_OverView overview(nullptr, context);
        overview.Timer_GetNVRStatus().stop(); // driven by hand
        overview.show();
        overview.Timer_GetNVRStatus_Timer();
        // The request goes out during the poll. The host's own 100 ms timer may serve the
        // reply (and empty its entry) as soon as it comes in, so the wait is for nothing
        // being left waiting, not for a finished entry still being there.
        auto& queue = viewer::device::ProXMLReturnArray();
        ASSERT_TRUE(std::any_of(queue.begin(), queue.end(), [](const auto& e) { return e.lHandle >= 0; }))
            << "the poll sent a request";
        ASSERT_TRUE(waitUntil([&] {
            return std::none_of(
                queue.begin(), queue.end(), [](const auto& e) { return e.lHandle >= 0 && !e.bDone; });
        }));
        for (int i = 0; i < 8; ++i)
            subsystems.controlHost()->Timer100_Timer();
        auto& grid = overview.Info(0);
        grid.setRow(0);
        grid.setCol(1);
        EXPECT_EQ(grid.CellBackColor(), viewer::overview::kBlue);
        grid.setCol(4);
        EXPECT_EQ(grid.CellBackColor(), viewer::overview::kRed);
    }
    subsystems.UnloadControlHost();
    EXPECT_EQ(subsystems.controlHost(), nullptr);
    subsystems.UnloadControlHost(); // once only
}

// An analytics alarm on a channel of each family goes from the host through event reception
// back to its recorder as a trigger, one per tick; the XML family's answer puts the
// recorder's time on the listed event, the plain one's reply is routed by its tag.
TEST(ControlHostRoutesTest, AnalyticsAlarmsGoBackToTheirRecordersAsTriggers)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    viewer::device::ResetDeviceGlobals();
    SimulatedDevice recorder;
    ASSERT_TRUE(recorder.start());
    simulator::devicehttp::CommandChannelData data;
    simulator::devicehttp::installCommandChannelHandlers(recorder.state(), data);
    const char* types[] = { "KDT", "KDT856" };
    for (size_t s = 0; s < 2; ++s) {
        auto& k = Module_DB_Access::KDTList()[s];
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = recorder.httpPort();
        k.sKDT_UserName = "admin";
        k.sKDT_Password = "admin";
        k.sKDT_DeviceType = types[s];
        k.bKDT_CEventSupport = true;
        k.iSub_ChannelID[2] = 3;
    }
    ViewerSubsystems subsystems;
    subsystems.LoadControlHost();
    auto* host = subsystems.controlHost();
    ASSERT_NE(host, nullptr);
    host->Drumvane_OnIMDetectStart(2, 2, 0, 4); // a threat on server 0, channel 2
    host->Drumvane_OnIMDetectStart(64 + 2, 1, 0, 5); // motion on server 1, channel 2
    EXPECT_EQ(subsystems.events().QueuedTriggers().size(), 2u);
    EXPECT_EQ(subsystems.events().NonResetEventList()[0].sType, "THREAT");
    subsystems.SendMotionTriggers();
    subsystems.SendMotionTriggers();
    EXPECT_TRUE(subsystems.events().QueuedTriggers().empty());
    auto seen = [&](const char* prefix) {
        const auto r = recorder.state().received();
        return std::count_if(r.begin(), r.end(), [&](const auto& q) { return q.target.startsWith(prefix); });
    };
    ASSERT_TRUE(waitUntil([&] {
        return seen("/event/cmstrigger.cgi?action=custom&camera=3&subtype=2002") == 1
            && seen("/xmlcmd.cgi") == 1;
    }));
    // The host's 100 ms service routes both replies; the XML one sets the event's time.
    const auto& list = viewer::device::MyCurrentEventList();
    ASSERT_TRUE(waitUntil([&] {
        host->Timer100_Timer();
        return std::any_of(list.begin(), list.end(), [&](const auto& e) {
            return e.iServer == 1 && e.iChannel == 2 && e.lTime == data.firstEventTime + 7;
        });
    }));
    ASSERT_TRUE(waitUntil([&] {
        host->Timer100_Timer();
        const auto& q = viewer::device::ProXMLReturnArray();
        return std::none_of(q.begin(), q.end(), [](const auto& e) { return e.lHandle >= 0; });
    }));
    subsystems.UnloadControlHost();
}

} // namespace
} // namespace viewer::startup
