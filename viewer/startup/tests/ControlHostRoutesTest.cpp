// The control host's routes: reply tags, and an overview status reply travelling from a
// simulated recorder on loopback through the host loaded by the viewer's subsystems to
// the open overview window.
#include "viewer/startup/ControlHostRoutes.h"

#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/Form_COM.h"
#include "viewer/overview/Form_OverView.h"
#include "viewer/startup/ViewerSubsystems.h"

#include <QTimer>

#include <algorithm>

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

} // namespace
} // namespace viewer::startup
