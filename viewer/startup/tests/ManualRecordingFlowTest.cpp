// Manual recording from a pane to the simulated recorders: the pane tools' lists go through
// the device port to the keep-alive, which starts an XML recorder's channel at once and
// repeats every 10 s of the clock; clicks on another family's pane leave it running; the
// second click on the pane stops it.
#include "viewer/startup/PaneDevicesOverHost.h"

#include "common/db/Globals.h"
#include "common/time/Clock.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/PaneToolHandlers.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/device/Form_COM.h"
#include "viewer/events/EventService.h"
#include "viewer/live/LiveGrid.h"
#include "viewer/live/PaneToolsService.h"
#include "viewer/live/SnapshotSession.h"
#include "viewer/live/tests/LiveTestSupport.h"

#include <QTimer>

#include <gtest/gtest.h>

namespace viewer::startup {
namespace {

using simulator::devicehttp::SimulatedDevice;
using simulator::devicehttp::waitUntil;

int ManualRecordRequests(SimulatedDevice& device)
{
    int n = 0;
    for (const auto& r : device.state().received())
        n += r.target.startsWith("/system/manualrecord.cgi") ? 1 : 0;
    return n;
}

} // namespace

TEST(ManualRecordingFlow, XmlRecorderKeptAliveEveryTenSecondsUntilTheSecondClick)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    viewer::device::ResetDeviceGlobals();
    SimulatedDevice xmlRecorder;
    SimulatedDevice cgiRecorder;
    ASSERT_TRUE(xmlRecorder.start());
    ASSERT_TRUE(cgiRecorder.start());
    auto record = simulator::devicehttp::installPaneToolHandlers(xmlRecorder.state());
    viewer::live::test::AddChannel(4, "", "OrlaqPro"); // recorder 1, camera 5
    viewer::live::test::AddChannel(64 + 2, "", "KDT"); // recorder 2, camera 3
    auto& list = Module_DB_Access::KDTList();
    for (size_t s : { 0u, 1u }) {
        list[s].iKDT_HttpPort = (s == 0 ? xmlRecorder : cgiRecorder).httpPort();
        list[s].sKDT_UserName = "admin";
        list[s].sKDT_Password = "admin";
        list[s].bKDT_Reachable = true;
    }

    auto host = std::make_unique<viewer::device::Form_COM>();
    common::time::FakeClock clock;
    viewer::events::EventServiceContext ec;
    ec.quillon = [&]() -> platform::quillon::Quillon* { return &host->QuillonCtrl1(); };
    ec.clock = &clock;
    viewer::events::EventService events(ec);
    PaneDevicesOverHost devices([&] { return host.get(); },
        [&](int server, const std::string& channels) { events.SetManualRecordList(server, channels); });

    viewer::live::test::FakeKernel kernel;
    viewer::live::LiveGrid grid;
    grid.resize(800, 600);
    grid.setKernel(&kernel);
    grid.setPrivilege([](int, int, int) { return true; });
    dv::test::TempDir app;
    viewer::live::SnapshotSession snapshots(clock, app.path());
    viewer::live::PaneToolsService tools(grid, devices, snapshots);
    viewer::live::LiveGridPorts ports;
    ports.paneTools = &tools;
    grid.setPorts(ports);
    grid.Forminitial();
    grid.Timer_ChkConnect().stop();
    int32_t none = 0;
    grid.Video_Connect(4, none, 4, "4,66");
    grid.ComponentLocation(4, 0);
    grid.Timer_ChkConnect_Timer();
    grid.Timer_ChkConnect_Timer();

    // The click starts the channel at once, before any keep-alive tick.
    tools.IconClick(0, viewer::live::IconManualRec);
    ASSERT_TRUE(waitUntil([&] { return record->keepAlives(5) == 1; }));
    EXPECT_TRUE(record->recording(5));

    clock.advance(std::chrono::milliseconds(9999));
    events.ManualRecordKeepAlive();
    clock.advance(std::chrono::milliseconds(1));
    events.ManualRecordKeepAlive();
    ASSERT_TRUE(waitUntil([&] { return record->keepAlives(5) >= 2; }));
    EXPECT_EQ(record->keepAlives(5), 2); // nothing at 9.999 s

    // The other recorder's pane starts and stops its own recording; the XML one goes on.
    tools.IconClick(1, viewer::live::IconManualRec);
    ASSERT_TRUE(waitUntil([&] { return ManualRecordRequests(cgiRecorder) >= 1; }));
    tools.IconClick(1, viewer::live::IconManualRec);
    EXPECT_EQ(tools.manualRecordLists().ManualRecCHList(0), "5");
    clock.advance(std::chrono::seconds(10));
    events.ManualRecordKeepAlive();
    ASSERT_TRUE(waitUntil([&] { return record->keepAlives(5) >= 3; }));
    EXPECT_TRUE(record->recording(5));

    // The second click on the pane stops it.
    tools.IconClick(0, viewer::live::IconManualRec);
    ASSERT_TRUE(waitUntil([&] { return !record->recording(5); }));
    EXPECT_EQ(tools.manualRecordLists().ManualRecCHList(0), "");

    host.reset();
    Module_DB_Access::ResetGlobals();
}

} // namespace viewer::startup
