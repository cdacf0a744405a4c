// The control's joystick members against the simulated recorder, with an SDL2 virtual
// joystick: binding a channel given to Connect, unbinding, and the event pump taking the
// joystick again when controllers come and go.
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "kernel/control/CDrumvaneCtrl.h"
#include "kernel/joystick/tests/VirtualStick.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace drumvane_nb;
using kernel::joystick::testing::VirtualStick;
using kernel::stream::testing::RecordingSink;
namespace sim = simulator::devicehttp;

// The channel number handed to Connect; only a channel given to Connect can be bound to the
// joystick, as the first test's refused channel 3 shows.
constexpr int32_t kChannel = 7;
// The camera number given to Connect; the simulated device keeps the PTZ actions it receives under
// this number, and the tests read them back with ptz->actions(kCamera).
constexpr int32_t kCamera = 6;

// Turns joystick callbacks into text lines, so a test can count them; errors16 counts the "joyerr
// 16" lines.
struct Events : _DDrumvaneEvents {
    std::vector<std::string> log;
    void OnJoyStickBtnClick(int32_t id) override { log.push_back("button " + std::to_string(id)); }
    void OnJoyStickError(int32_t code) override { log.push_back("joyerr " + std::to_string(code)); }
};

class ControlJoystickSimTest : public ::testing::Test {
protected:
    // The virtual stick is attached before the control is created, and the control's event sink is
    // set last.
    void SetUp() override
    {
        sim::coreApp();
        ASSERT_TRUE(VirtualStick::startSdl()) << SDL_GetError();
        ASSERT_TRUE(attach());
        device = std::make_unique<sim::SimulatedDevice>();
        ASSERT_TRUE(device->start());
        ptz = &device->ptz();
        ClassFactory* f = nullptr;
        ASSERT_EQ(DllGetClassObject(kDrumvaneClassId, &f), kSOk);
        control = f->CreateControl();
        ASSERT_TRUE(control);
        control->SetEventSink(&events);
    }
    // The sink is cleared before the control is released. The stick, the device and SDL's joystick
    // subsystem are then shut down in turn.
    void TearDown() override
    {
        if (control)
            control->SetEventSink(nullptr);
        control.reset();
        detach();
        device.reset();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    bool attach() { return stick.attach("AXIS 295 VIDEO SURVEILLANCE JOYSTICK"); }
    void detach() { stick.detach(); }
    // Runs the control's timer until the condition holds (bounded).
    template <typename Predicate> bool pumpUntil(Predicate done, int ms)
    {
        // Each pass runs one control tick, then sleeps 10 ms. With a predicate that never holds,
        // the call simply ticks for the whole ms budget.
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (!done() && std::chrono::steady_clock::now() < until) {
            control->OnTimer();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        // The condition is checked once more after the loop, so one that comes true at the
        // deadline still counts as success.
        return done();
    }
    std::size_t errors16() const { return std::count(events.log.begin(), events.log.end(), "joyerr 16"); }

    std::unique_ptr<sim::SimulatedDevice> device;
    sim::PtzRecord* ptz = nullptr;
    std::unique_ptr<IDrumvaneControl> control;
    Events events;
    RecordingSink pane;
    VirtualStick stick;
};

TEST_F(ControlJoystickSimTest, ABoundChannelSteersTheCameraOfItsConnect)
{
    ASSERT_EQ(control->Connect(
                  kChannel, &pane, "127.0.0.1", device->httpPort(), 9, "admin", "admin", kCamera, 0, 0),
        kConnectShown);
    // Channel 3 was never given to Connect, so the binding is refused and the getter reports -1.
    control->put_lCh_JoystickCtrl(3); // never given to Connect
    EXPECT_EQ(control->get_lCh_JoystickCtrl(), -1);
    control->put_JoyStickKDTType(0);
    control->put_JoystickMoveDirCap(8);
    control->put_JoystickMoveType(0);
    control->put_lCh_JoystickCtrl(kChannel);
    EXPECT_EQ(control->get_lCh_JoystickCtrl(), kChannel);

    // A full deflection on axis 0, held until the camera has received at least two PTZ actions,
    // then released to centre.
    stick.axis(0, SDL_JOYSTICK_AXIS_MAX);
    ASSERT_TRUE(pumpUntil([&] { return ptz->actions(kCamera).size() >= 2; }, 10000));
    stick.axis(0, 0);
    EXPECT_EQ(ptz->actions(kCamera).front().params.at(9), "2");

    control->put_lCh_JoystickCtrl(-1);
    EXPECT_EQ(control->get_lCh_JoystickCtrl(), -1);
    // Runs 300 ms of ticks so any action still under way reaches the device before the count is
    // taken.
    pumpUntil([] { return false; }, 300);
    const auto settled = ptz->actions(kCamera).size();
    stick.axis(0, SDL_JOYSTICK_AXIS_MAX);
    pumpUntil([] { return false; }, 500);
    EXPECT_EQ(ptz->actions(kCamera).size(), settled); // unbound: nothing sent
}

TEST_F(ControlJoystickSimTest, ThePumpTakesTheJoystickAgainWhenItComesBack)
{
    ASSERT_EQ(control->Connect(
                  kChannel, &pane, "127.0.0.1", device->httpPort(), 9, "admin", "admin", kCamera, 0, 0),
        kConnectShown);
    control->put_JoystickMoveType(0);
    control->put_JoystickMoveDirCap(4);
    control->put_lCh_JoystickCtrl(kChannel);
    ASSERT_EQ(control->get_lCh_JoystickCtrl(), kChannel);
    // Removing the stick must raise error 16 once; attaching it again must raise a second error 16
    // before the test moves the stick.
    detach();
    ASSERT_TRUE(pumpUntil([&] { return errors16() == 1; }, 6000));
    ASSERT_TRUE(attach());
    ASSERT_TRUE(pumpUntil([&] { return errors16() == 2; }, 6000));
    // No rebinding: the pump opened the stick again.
    stick.axis(1, SDL_JOYSTICK_AXIS_MAX); // pulled back: down
    ASSERT_TRUE(pumpUntil([&] { return !ptz->actions(kCamera).empty(); }, 5000));
    // With the direction capability set to 4, the first action's parameter 9 is expected to be
    // "4", where the 8-direction test expected "2".
    EXPECT_EQ(ptz->actions(kCamera).front().params.at(9), "4");
}

} // namespace
