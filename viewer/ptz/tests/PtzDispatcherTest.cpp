// The dispatcher against the simulated recorder on both routes: a pane press held while
// the wheel zooms, then released; wheel notches and the control's handles; an offline XML
// recorder; the joystick binding.
#include "viewer/ptz/PtzDispatcher.h"
#include "common/db/Globals.h"
#include "platform/quillon/Quillon.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/ptz/tests/PtzTestRecorders.h"

#include <gtest/gtest.h>

#include <QTimer>

namespace sim = simulator::devicehttp;
using viewer::ptz::JoystickBinding;

namespace {

struct FakeJoystick : viewer::ptz::PtzJoystickKernel {
    std::vector<JoystickBinding> bound;
    int released = 0;
    void Bind(const JoystickBinding& b) override { bound.push_back(b); }
    void Release() override { ++released; }
};

constexpr int kXml = 0; // server slots
constexpr int kCommand = 1;
constexpr int kChannel = 2; // channel index on both
constexpr int kCamera = 9; // the command route's camera id
constexpr int kContinuousParam[] = { 27, 28 }; // command 6: continuous pan-tilt, zoom

class PtzDispatcherTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::coreApp();
        viewer::device::ResetDeviceGlobals();
        ASSERT_TRUE(device.start());
        viewer::ptz::test::PointPtzRecorders(kXml, kCommand, device.httpPort(), kChannel, kCamera);
        for (int s : { kXml, kCommand }) {
            auto& k = Module_DB_Access::KDTList()[static_cast<size_t>(s)];
            k.iCH_PTZ_MoveContCap[kChannel] = 1;
            k.iCH_PTZ_ZoomContCap[kChannel] = 1;
            k.sCH_PTZ_PanTilt_Range[kChannel] = "4";
        }
    }
    void TearDown() override
    {
        Module_DB_Access::KDTList()[kXml] = {};
        Module_DB_Access::KDTList()[kCommand] = {};
        viewer::device::ResetDeviceGlobals();
    }
    static int32_t code(int server) { return server * 64 + kChannel; }
    sim::PtzRecord::Camera camera(int server)
    {
        return device.ptz().camera(server == kXml ? kChannel + 1 : kCamera);
    }
    // What an action does to the pan (0) and the zoom (1): start 1, stop 2, on either route.
    using Run = std::pair<int, int>;
    static std::vector<Run> runs(const std::vector<sim::PtzAction>& actions)
    {
        std::vector<Run> out;
        for (const auto& a : actions) {
            if (a.route == sim::PtzAction::Route::Xml) {
                if (a.kind >= 0 && a.cont != 0)
                    out.emplace_back(a.kind, a.cont);
                continue;
            }
            for (int kind : { 0, 1 })
                if (const auto it = a.params.find(kContinuousParam[kind]); it != a.params.end())
                    out.emplace_back(kind, it->second == "1" ? 1 : 2);
        }
        return out;
    }
    void pump(int ms)
    {
        sim::waitUntil([] { return false; }, ms);
    }

    sim::SimulatedDevice device;
    platform::quillon::Quillon control;
    FakeJoystick joystick;
    std::vector<int32_t> shown;
    viewer::ptz::PtzDispatcher dispatcher { control, joystick, [this](int32_t t) { shown.push_back(t); } };
    viewer::ptz::PtzWindowView view;
};

TEST_F(PtzDispatcherTest, APressHeldWhileTheWheelZoomsLeavesEverythingStoppedOnRelease)
{
    for (int server : { kXml, kCommand }) {
        dispatcher.GetPTZ_Act(3, code(server), 6, view); // press: right, continuous
        for (int notch = 0; notch < 3; ++notch)
            dispatcher.WheelZoom(code(server), 120, 6, view);
        // The notches' release stops the zoom only: the press still holds the pan.
        ASSERT_TRUE(sim::waitUntil([&] { return camera(server).stops == 1; }, 10000)) << server;
        EXPECT_EQ(runs(camera(server).actions),
            (std::vector<Run> { { 0, 1 }, { 1, 1 }, { 1, 1 }, { 1, 1 }, { 1, 2 } }))
            << server;
        EXPECT_TRUE(camera(server).running[0]);
        EXPECT_FALSE(camera(server).running[1]);
        dispatcher.StopContinuousPTZ(code(server)); // release of the pane
        ASSERT_TRUE(sim::waitUntil([&] { return camera(server).stops == 2; }, 10000)) << server;
        const auto c = camera(server);
        EXPECT_EQ(runs(c.actions).back(), (Run { 0, 2 })) << server;
        EXPECT_EQ(c.running, (std::array<bool, 4> {})) << server;
        EXPECT_EQ(viewer::device::ContinuousPtzFlags(), (std::array<bool, 4> {}));
    }
    const auto xml = camera(kXml).actions;
    EXPECT_EQ(xml.front().command, 12289);
    EXPECT_EQ(xml.front().direction, 2);
    EXPECT_EQ(xml.front().cont, 1);
}

TEST_F(PtzDispatcherTest, TwoThousandWheelNotchesLeaveFewHandles)
{
    // At a hand's pace: the next notch once the control has caught up with the last ones,
    // each well within the release. A loaded machine may take longer than the real release
    // to catch up, so the release waits here until the hand has stopped.
    auto* release = dispatcher.findChild<QTimer*>("wheelRelease");
    ASSERT_NE(release, nullptr);
    release->setInterval(600000);
    for (int notch = 0; notch < 2000; ++notch) {
        dispatcher.WheelZoom(code(kCommand), notch % 2 == 0 ? 0 : 120, 4, view);
        ASSERT_TRUE(sim::waitUntil([&] { return control.heldHandles() < 20; }, 10000)) << notch;
    }
    EXPECT_EQ(camera(kCommand).stops, 0);
    release->setInterval(viewer::ptz::PtzDispatcher::kWheelReleaseMs); // restarts it from now
    ASSERT_TRUE(sim::waitUntil([&] { return camera(kCommand).stops == 1; }, 120000));
    ASSERT_TRUE(sim::waitUntil([&] { return control.heldHandles() < 10; }, 20000));
    EXPECT_EQ(camera(kCommand).actions.size(), 2001u);
    EXPECT_FALSE(camera(kCommand).running[1]);
}

TEST_F(PtzDispatcherTest, AnOfflineXmlRecorderIsToldAndNotSent)
{
    Module_DB_Access::KDTList()[kXml].bKDT_Reachable = false;
    Module_DB_Access::KDTList()[kCommand].bKDT_Reachable = false;
    dispatcher.GetPTZ_Act(19, code(kXml), 5, view);
    EXPECT_EQ(shown, (std::vector<int32_t> { 77 }));
    EXPECT_TRUE(joystick.bound.empty());
    dispatcher.GetPTZ_Act(8, code(kCommand), 5, view); // a command recorder is sent anyway
    ASSERT_TRUE(sim::waitUntil([&] { return camera(kCommand).actions.size() == 1; }, 10000));
    EXPECT_EQ(camera(kCommand).actions[0].params, (std::map<int, std::string> { { 8, "5" }, { 9, "0" } }));
    pump(100);
    EXPECT_TRUE(camera(kXml).actions.empty());
    dispatcher.GetPTZ_Act(0, -1, 5, view);
    EXPECT_EQ(joystick.bound.size(), 1u);
}

TEST_F(PtzDispatcherTest, TheJoystickFollowsTheChannelSteeredLast)
{
    auto& kdt = Module_DB_Access::KDTList();
    kdt[kXml].sKDT_DeviceType = "KDT856";
    Module_DB_Access::KDTProList()[kXml].sCH_Pro_LensMode[kChannel] = "both";
    EXPECT_EQ(dispatcher.SetJoystick(code(kXml), view), "both");
    ASSERT_EQ(joystick.bound.size(), 1u);
    EXPECT_EQ(joystick.bound[0].kdtType, 1);
    EXPECT_EQ(joystick.bound[0].moveDirCap, 4);
    EXPECT_EQ(joystick.bound[0].moveType, 1);
    EXPECT_EQ(joystick.bound[0].channel, code(kXml));

    kdt[kCommand].sCH_PTZ_PanTilt_Range[kChannel] = "";
    kdt[kCommand].iCH_PTZ_MoveContCap[kChannel] = 0;
    dispatcher.GetPTZ_Act(2, code(kCommand), 3, view);
    ASSERT_EQ(joystick.bound.size(), 2u);
    EXPECT_EQ(joystick.bound[1].kdtType, 0);
    EXPECT_EQ(joystick.bound[1].moveDirCap, 8); // no range: all eight, not the previous channel's
    EXPECT_EQ(joystick.bound[1].moveType, 0);
    EXPECT_EQ(joystick.bound[1].channel, code(kCommand));
    EXPECT_FALSE(joystick.bound[1].displayMode);
    Module_DB_Access::KDTProList()[kXml] = {};
}

} // namespace
