// The pane tools' device requests through the control host's CGI command control against
// the simulated recorder: manual recording's stop and start documents, and the fisheye
// mode asked and set in both the XML and the command form.
#include "viewer/startup/PaneDevicesOverHost.h"

#include "common/db/Globals.h"
#include "common/devicecmd/PlaybackCommands.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/PaneToolHandlers.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/Form_COM.h"
#include "viewer/live/FisheyeModes.h"

#include <QCoreApplication>
#include <QElapsedTimer>

#include <gtest/gtest.h>

namespace viewer::startup {
namespace {

// Pumps the Qt event loop in slices of up to 20 ms so the host's network replies can arrive, for
// at most 30 s in all; the last call to done() reports the state at the end, so a condition met on
// the final pass still counts.
bool WaitUntil(const std::function<bool()>& done)
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < 30000 && !done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace

TEST(PaneDevicesOverHost, ManualRecordingAndFisheyeReachTheRecorder)
{
    dv::test::qtApp();
    Module_DB_Access::ResetGlobals();
    simulator::devicehttp::SimulatedDevice device;
    ASSERT_TRUE(device.start());
    auto record = simulator::devicehttp::installPaneToolHandlers(device.state());
    auto& kdt = Module_DB_Access::KDTList()[0];
    kdt.sKDT_IP = "127.0.0.1";
    kdt.iKDT_HttpPort = device.httpPort();
    kdt.sKDT_UserName = "admin";
    kdt.sKDT_Password = "admin";
    auto host = std::make_unique<viewer::device::Form_COM>();
    std::vector<std::pair<int, std::string>> lists;
    PaneDevicesOverHost devices([&] { return host.get(); },
        [&](int server, const std::string& channels) { lists.emplace_back(server, channels); });

    // Online follows the record's reachable flag: false until bKDT_Reachable is set on slot 0, and
    // false for slot 16, whose record the test never filled.
    EXPECT_FALSE(devices.Online(0));
    kdt.bKDT_Reachable = true;
    EXPECT_TRUE(devices.Online(0));
    EXPECT_FALSE(devices.Online(16));

    // The start document must show up as one keep-alive for camera 5 before the stop is sent; the
    // stop counts as arrived once recording(5) turns false.
    devices.PostActionXml(0, Module_XML::Compose_ManualRecord_XML(0, "5", true));
    ASSERT_TRUE(WaitUntil([&] { return record->keepAlives(5) == 1; }));
    devices.PostActionXml(0, Module_XML::Compose_ManualRecord_XML(0, "5", false));
    ASSERT_TRUE(WaitUntil([&] { return !record->recording(5); }));
    // No request goes out here: the server and channel list go only to the callback given at
    // construction, which records exactly this one pair.
    devices.SetManualRecordList(2, "1,4");
    EXPECT_EQ(lists, (std::vector<std::pair<int, std::string>> { { 2, "1,4" } }));

    // The XML question for channel 1 is answered "quad" by the pane-tool handlers; the set is then
    // checked twice, once as XML on channel 1 and once in the command form with code 25 on channel
    // 3, which RunCommand6 then reads back.
    EXPECT_EQ(
        Module_XML::Load_GetFishEyeMode(devices.AskActionXml(0, viewer::live::GetFishEyeModeXml(1))), "quad");
    devices.PostActionXml(0, viewer::live::SetFishEyeModeXml(1, "panorama"));
    ASSERT_TRUE(WaitUntil([&] { return record->fisheyeMode(1) == "panorama"; }));
    devices.SendCommand6(0, 3, 25, "double");
    ASSERT_TRUE(WaitUntil([&] { return record->fisheyeMode(3) == "double"; }));
    EXPECT_EQ(devices.RunCommand6(0, 3, 25), "double");
    // The host is released before the globals are reset, so it is gone before the records it reads
    // are cleared.
    host.reset();
    Module_DB_Access::ResetGlobals();
}

} // namespace viewer::startup
