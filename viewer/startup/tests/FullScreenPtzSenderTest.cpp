// The full-screen windows' PTZ port over the viewer's sender, against the simulated recorder:
// a click above a pane's centre, the wheel, the release, an unreachable recorder.
#include "viewer/startup/FullScreenPtzSender.h"
#include "viewer/startup/PtzCommandRelay.h"

#include "common/db/Globals.h"
#include "common/devicecmd/PtzCommandMap.h"
#include "platform/quillon/Quillon.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/ptz/PtzDispatcher.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace sim = simulator::devicehttp;

namespace {

struct FakeJoystick : viewer::ptz::PtzJoystickKernel {
    std::vector<int32_t> channels;
    void Bind(const viewer::ptz::JoystickBinding& b) override { channels.push_back(b.channel); }
    void Release() override { }
};

constexpr int kServer = 1;
constexpr int kChannel = 3;
constexpr int32_t kCode = kServer * 64 + kChannel;

class FullScreenPtzSenderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        sim::coreApp();
        viewer::device::ResetDeviceGlobals();
        ASSERT_TRUE(device.start());
        auto& k = Module_DB_Access::KDTList()[kServer];
        k = {};
        k.sKDT_DeviceType = "OrlaqPro";
        k.sKDT_IP = "127.0.0.1";
        k.iKDT_HttpPort = device.httpPort();
        k.sKDT_UserName = "admin";
        k.sKDT_Password = "admin";
        k.iCH_PTZ_MoveContCap[kChannel] = 1;
        k.iCH_PTZ_ZoomContCap[kChannel] = 1;
        k.sCH_PTZ_PanTilt_Range[kChannel] = "8";
        k.bKDT_Reachable = true;
    }
    void TearDown() override
    {
        Module_DB_Access::KDTList()[kServer] = {};
        viewer::device::ResetDeviceGlobals();
    }
    sim::PtzRecord::Camera camera() { return device.ptz().camera(kChannel + 1); }
    // The starts (1) and stops (2) of the pan (0) and the zoom (1), in the order received.
    using Run = std::pair<int, int>;
    std::vector<Run> runs()
    {
        std::vector<Run> out;
        for (const auto& a : camera().actions)
            if (a.kind >= 0 && a.cont != 0)
                out.emplace_back(a.kind, a.cont);
        return out;
    }

    sim::SimulatedDevice device;
    platform::quillon::Quillon control;
    FakeJoystick joystick;
    std::vector<int32_t> shown;
    viewer::ptz::PtzDispatcher dispatcher { control, joystick, [this](int32_t t) { shown.push_back(t); } };
    viewer::startup::PtzCommandRelay relay { [this] { return &dispatcher; } };
    viewer::startup::FullScreenPtzSender sender { relay };
};

TEST_F(FullScreenPtzSenderTest, AClickAboveCentreMovesUpTheWheelZoomsAndTheReleaseStopsEveryKind)
{
    // 900 twips above the centre of a 320 x 240 pane: up at half speed.
    viewer::fullscreen::PtzStep step;
    ASSERT_TRUE(viewer::fullscreen::PtzClickStep(320, 240, 2400, 900, step));
    ASSERT_EQ(step, (viewer::fullscreen::PtzStep { 0, 5 }));
    sender.Select(kCode);
    sender.Move(kCode, step.action, step.speed);
    sender.Zoom(kCode, true);
    // The wheel's own release stops its zoom; the held click keeps the pan.
    ASSERT_TRUE(sim::waitUntil([&] { return camera().stops == 1; }, 10000));
    EXPECT_EQ(runs(), (std::vector<Run> { { 0, 1 }, { 1, 1 }, { 1, 2 } }));
    EXPECT_TRUE(camera().running[0]);
    sender.Zoom(kCode, false);
    ASSERT_TRUE(sim::waitUntil([&] { return runs().size() == 4; }, 10000));
    EXPECT_EQ(runs().back(), (Run { 1, 1 }));
    sender.Stop(kCode); // the button released over the pane
    // Pan and zoom stop, whether the wheel's release came before the button's or not.
    ASSERT_TRUE(sim::waitUntil([&] { return camera().stops == 3; }, 10000));
    EXPECT_EQ(camera().running, (std::array<bool, 4> {}));
    auto last = runs();
    ASSERT_EQ(last.size(), 6u);
    std::sort(last.begin() + 4, last.end());
    EXPECT_EQ(last[4], (Run { 0, 2 }));
    EXPECT_EQ(last[5], (Run { 1, 2 }));

    const auto& map = devicecmd::PtzCommandMap();
    const auto actions = camera().actions;
    ASSERT_EQ(actions.size(), 6u);
    EXPECT_EQ(actions[0].command, map[devicecmd::PtzUp].xmlCommand);
    EXPECT_EQ(actions[0].direction, map[devicecmd::PtzUp].xmlDirection);
    EXPECT_EQ(actions[0].speed, 5);
    EXPECT_EQ(actions[0].cont, 1);
    EXPECT_EQ(actions[1].command, map[devicecmd::PtzZoomIn].xmlCommand);
    EXPECT_EQ(actions[1].direction, map[devicecmd::PtzZoomIn].xmlDirection);
    EXPECT_EQ(actions[3].direction, map[devicecmd::PtzZoomOut].xmlDirection);
    EXPECT_EQ(viewer::device::ContinuousPtzFlags(), (std::array<bool, 4> {}));
    EXPECT_EQ(joystick.channels.front(), kCode); // the click bound the joystick first
    EXPECT_TRUE(shown.empty());
}

TEST_F(FullScreenPtzSenderTest, AnUnreachableRecorderIsToldAndSentNothing)
{
    Module_DB_Access::KDTList()[kServer].bKDT_Reachable = false;
    sender.Move(kCode, 0, 5);
    EXPECT_EQ(shown, (std::vector<int32_t> { viewer::ptz::PtzDispatcher::kTextNotConnected }));
    sender.Move(kCode, 8, 5); // no move of a full-screen click
    sender.Stop(kCode);
    sim::waitUntil([] { return false; }, 300);
    EXPECT_TRUE(camera().actions.empty());
    EXPECT_EQ(camera().stops, 0);
}

TEST_F(FullScreenPtzSenderTest, ADualLensCameraIsNotAskedForItsViewFromAFullScreenPane)
{
    auto& k = Module_DB_Access::KDTList()[kServer];
    k.sKDT_DeviceType = "KDT";
    k.iSub_CH_Brand[kChannel] = 20; // dual lens
    sender.Select(kCode);
    EXPECT_EQ(joystick.channels, (std::vector<int32_t> { kCode }));
    EXPECT_TRUE(device.state().received().empty());
    // The main viewer's pad, which shows the view, still asks.
    dispatcher.SetJoystick(kCode, {});
    EXPECT_EQ(device.state().received().size(), 1u);
}

TEST_F(FullScreenPtzSenderTest, NoSenderLoadedSendsNothing)
{
    viewer::startup::PtzCommandRelay none { [] { return nullptr; } };
    viewer::startup::FullScreenPtzSender idle { none };
    idle.Select(kCode);
    idle.Move(kCode, 0, 5);
    idle.Zoom(kCode, true);
    idle.Stop(kCode);
    sim::waitUntil([] { return false; }, 100);
    EXPECT_TRUE(camera().actions.empty());
    EXPECT_TRUE(joystick.channels.empty());
}

} // namespace
