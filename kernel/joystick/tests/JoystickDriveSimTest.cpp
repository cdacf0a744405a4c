// The joystick PTZ driver end to end: an SDL2 virtual joystick with a known name, the
// driver and the PTZ-over-CGI client, and the simulated recorder's PTZ record.
#include "kernel/joystick/PtzJoystickDriver.h"
#include "kernel/joystick/tests/VirtualStick.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <optional>
#include <thread>

namespace j = kernel::joystick;
namespace mct = kernel::mct;
namespace sim = simulator::devicehttp;
using namespace std::chrono;

namespace {

// The name the virtual stick is attached under; with only a stick of another name attached, reopen
// returns -1, so the driver opens by this name.
constexpr const char* kStickName = "CH PRODUCTS IP DESKTOP CONTROLLER";
// The recorder channel the driver is bound to; every check reads this channel's PTZ record.
constexpr int kCamera = 4;

// Polls every 5 ms until the predicate holds or the deadline passes, then asks once more, so a
// condition met at the deadline still counts.
template <typename Predicate> bool waitFor(Predicate done, int ms = 10000)
{
    const auto until = steady_clock::now() + milliseconds(ms);
    while (!done() && steady_clock::now() < until)
        std::this_thread::sleep_for(milliseconds(5));
    return done();
}

using kernel::joystick::testing::VirtualStick;

struct Report {
    uint16_t code = 0;
    uint32_t value = 0; // the error code, or the button index
};

class JoystickDriveSimTest : public ::testing::Test {
protected:
    // The stick is attached before the driver is made, since a driver lists the controllers when
    // made; reopen must then find it and return 0.
    void SetUp() override
    {
        sim::coreApp();
        ASSERT_TRUE(VirtualStick::startSdl()) << SDL_GetError();
        mct::MCT_InitLibrary();
        mct::MCT_Init();
        const int id = mct::MCT_RegisterModule(mct::MCT_CLASS_CONTROL, 0);
        ASSERT_GT(id, 0);
        owner = static_cast<uint16_t>(id);
        device = std::make_unique<sim::SimulatedDevice>();
        ASSERT_TRUE(device->start());
        ptz = &device->ptz();
        ASSERT_EQ(client.start(), 0);
        ASSERT_TRUE(stick.attach(kStickName)) << SDL_GetError();
        driver = j::PtzJoystickController::PTZC_Initial(owner, client, j::makeSdlJoystickSource(), clock);
        ASSERT_TRUE(driver);
        ASSERT_EQ(driver->PTZC_ReopenJoystick(), 0);
        // Reports are sent under the two message codes nextReport tells apart, instead of the
        // driver's own defaults.
        driver->setReports(mct::PTZC_MSG_JOYSTICK_BUTTON, mct::PTZC_MSG_JOYSTICK_ERROR, 0);
    }
    void TearDown() override
    {
        // The driver goes first: its thread uses the client and clock and reports to the owner
        // module, so it must stop before they go.
        driver.reset();
        stick.detach();
        device.reset();
        client.stop();
        if (owner)
            mct::MCT_UnregisterModule(owner);
        mct::MCT_Deinit();
        mct::MCT_ShutdownLibrary();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    }

    // Binds the stick to the simulated recorder's camera as the control does.
    void bind(int moveType, int16_t form = 0)
    {
        driver->setDirectionMode(8);
        ASSERT_EQ(
            driver->PTZC_SetTargetDevice("127.0.0.1", device->httpPort(), "admin", "admin", kCamera), 0);
        // Form 0 sends template requests and form 1 XML commands, as PtzCgiClientSimTest shows.
        driver->setCommandForm(form);
        ASSERT_EQ(driver->PTZC_EnableJoystick(moveType), 0);
        // Enabling only requests driving; the drive thread reaches kDriving after opening the
        // session, so the tests wait for it before using the stick.
        ASSERT_TRUE(waitFor([&] { return driver->driveState() == j::kDriving; }));
    }

    std::optional<Report> nextReport(int ms)
    {
        uint8_t buffer[16] = {};
        uint16_t length = sizeof buffer;
        // The timeout is at least 1 ms so a deadline already reached still makes one short
        // receive; a code of 0 means nothing arrived.
        const uint16_t code = mct::MCT_ReceiveMessage(
            owner, nullptr, buffer, &length, static_cast<uint16_t>(std::max(ms, 1)));
        if (code == 0)
            return std::nullopt;
        Report r { code, 0 };
        // A button report carries the index as two bytes at offset 2; other reports carry a
        // four-byte value at offset 0, both read in native byte order.
        if (code == mct::PTZC_MSG_JOYSTICK_BUTTON) {
            uint16_t index = 0;
            std::memcpy(&index, buffer + 2, 2);
            r.value = index;
        } else {
            std::memcpy(&r.value, buffer, 4);
        }
        return r;
    }

    // The reports of the next `ms` milliseconds.
    std::vector<Report> reportsFor(int ms)
    {
        std::vector<Report> out;
        const auto until = steady_clock::now() + milliseconds(ms);
        while (steady_clock::now() < until) {
            const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
            if (auto r = nextReport(static_cast<int>(left)))
                out.push_back(*r);
        }
        return out;
    }

    // Skips reports of other codes or values until the wanted error arrives, or gives nothing at
    // the deadline.
    std::optional<Report> waitForError(uint32_t error, int ms)
    {
        const auto until = steady_clock::now() + milliseconds(ms);
        while (steady_clock::now() < until) {
            const auto left = duration_cast<milliseconds>(until - steady_clock::now()).count();
            auto r = nextReport(static_cast<int>(left));
            if (r && r->code == mct::PTZC_MSG_JOYSTICK_ERROR && r->value == error)
                return r;
        }
        return std::nullopt;
    }

    common::time::SystemClock clock;
    uint16_t owner = 0;
    std::unique_ptr<sim::SimulatedDevice> device;
    sim::PtzRecord* ptz = nullptr;
    j::PtzCgiClient client;
    VirtualStick stick;
    std::unique_ptr<j::PtzJoystickController> driver;
};

TEST_F(JoystickDriveSimTest, StepModeSendsFullRightAboutEveryTenthOfASecond)
{
    bind(0);
    const auto pushed = steady_clock::now();
    stick.axis(0, SDL_JOYSTICK_AXIS_MAX);
    // Twelve requests give eleven gaps, so the median is the sixth smallest.
    ASSERT_TRUE(waitFor([&] { return ptz->actions(kCamera).size() >= 12; }));
    stick.axis(0, 0);
    const auto actions = ptz->actions(kCamera);
    const auto first = duration_cast<milliseconds>(actions.front().at - pushed).count();
    std::vector<int64_t> gaps;
    for (std::size_t i = 0; i < actions.size(); ++i) {
        // In the template parameters 9 is the direction, 2 for full right, and 8 the speed, 10 at
        // full deflection.
        EXPECT_EQ(actions[i].params.at(9), "2");
        EXPECT_EQ(actions[i].params.at(8), "10");
        EXPECT_EQ(actions[i].params.count(27), 0u); // steps carry no continuous mark
        if (i > 0)
            gaps.push_back(duration_cast<milliseconds>(actions[i].at - actions[i - 1].at).count());
    }
    std::sort(gaps.begin(), gaps.end());
    const int64_t median = gaps[gaps.size() / 2];
    std::printf("first request after %lld ms; median gap %lld ms\n", static_cast<long long>(first),
        static_cast<long long>(median));
    // The stick is sampled when more than 100 ms have passed, on 10 ms passes.
    EXPECT_GE(median, 95);
    EXPECT_LE(median, 200);
    EXPECT_LE(first, 1000);
    // Released: nothing more once the last answers are in.
    std::this_thread::sleep_for(milliseconds(300));
    // After 300 ms for the last answers, any growth over the next 500 ms would be a request sent
    // after release; step mode sends no stop.
    const auto settled = ptz->actions(kCamera).size();
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(ptz->actions(kCamera).size(), settled);
}

TEST_F(JoystickDriveSimTest, NeverMoreThanFiveUnansweredWhileTheRecorderHoldsItsReplies)
{
    ptz->setHold(true);
    bind(0);
    stick.axis(0, SDL_JOYSTICK_AXIS_MAX);
    ASSERT_TRUE(waitFor([&] { return ptz->actions(kCamera).size() >= 5; }));
    // Fifteen poll periods at full deflection without a sixth request show the limit of five
    // holding.
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(ptz->actions(kCamera).size(), 5u);
    EXPECT_EQ(driver->outstandingMoves(), 5);
    // Held requests end by their 10 s time-out; then the stick drives again.
    ptz->setHold(false);
    // The 30 s bound covers the 10 s time-out; eight actions means at least three requests after
    // the held ones ended.
    ASSERT_TRUE(waitFor([&] { return ptz->actions(kCamera).size() >= 8; }, 30000));
    EXPECT_LE(driver->outstandingMoves(), 5);
}

TEST_F(JoystickDriveSimTest, ContinuousModeSendsOneStartAndOneStop)
{
    bind(1);
    stick.axis(1, SDL_JOYSTICK_AXIS_MIN); // forward: up
    // A continuous start is sent once; 800 ms more of holding must add nothing.
    ASSERT_TRUE(waitFor([&] { return ptz->actions(kCamera).size() == 1; }));
    std::this_thread::sleep_for(milliseconds(800));
    EXPECT_EQ(ptz->actions(kCamera).size(), 1u);
    stick.axis(1, 0);
    ASSERT_TRUE(waitFor([&] { return ptz->actions(kCamera).size() == 2; }));
    std::this_thread::sleep_for(milliseconds(500));
    const auto actions = ptz->actions(kCamera);
    ASSERT_EQ(actions.size(), 2u);
    EXPECT_EQ(actions[0].params.at(9), "3");
    EXPECT_EQ(actions[0].params.at(27), "1");
    // The stop carries only the continuous mark 27 set to 0; the start carried direction 3 in 9
    // and 27 set to 1.
    EXPECT_EQ(actions[1].params, (std::map<int, std::string> { { 27, "0" } }));
    const auto camera = ptz->camera(kCamera);
    // The recorder itself ended the move: its running flag is off and it counted one stop.
    EXPECT_FALSE(camera.running[0]);
    EXPECT_EQ(camera.stops, 1);
}

TEST_F(JoystickDriveSimTest, ContinuousZoomOnAnXmlRecorderStartsAgainAfterItsStop)
{
    bind(1, 1);
    for (int round = 0; round < 2; ++round) {
        // Round r ends at 2r+1 actions after the push and 2r+2 after the release; the second round
        // shows the zoom starting again after its stop.
        stick.axis(2, 16000);
        ASSERT_TRUE(
            waitFor([&] { return ptz->actions(kCamera).size() == static_cast<size_t>(2 * round + 1); }));
        stick.axis(2, 0);
        ASSERT_TRUE(
            waitFor([&] { return ptz->actions(kCamera).size() == static_cast<size_t>(2 * round + 2); }));
    }
    const auto actions = ptz->actions(kCamera);
    ASSERT_EQ(actions.size(), 4u);
    for (int i = 0; i < 4; ++i) {
        // 12290 is the XML zoom command, and cont is 1 for each start and 2 for each stop.
        EXPECT_EQ(actions[static_cast<size_t>(i)].command, 12290);
        EXPECT_EQ(actions[static_cast<size_t>(i)].cont, i % 2 == 0 ? 1 : 2);
    }
    // A positive zoom axis zooms in direction 0; a deflection of 16000 gives speed 4.
    EXPECT_EQ(actions[0].direction, 0);
    EXPECT_EQ(actions[0].speed, 4);
    EXPECT_FALSE(ptz->camera(kCamera).running[1]);
}

TEST_F(JoystickDriveSimTest, AButtonPressIsReportedOnce)
{
    bind(0);
    // Held for 150 ms, beyond one 100 ms poll period, so at least one sample sees it down; a
    // single report means one per press, not one per sample.
    stick.button(3, true);
    std::this_thread::sleep_for(milliseconds(150));
    stick.button(3, false);
    const auto reports = reportsFor(800);
    int presses = 0;
    for (const auto& r : reports) {
        if (r.code != mct::PTZC_MSG_JOYSTICK_BUTTON)
            continue;
        EXPECT_EQ(r.value, 3u);
        ++presses;
    }
    EXPECT_EQ(presses, 1);
}

TEST_F(JoystickDriveSimTest, DetachAndAttachAreReportedAndTheStickWorksAgain)
{
    bind(0);
    // The controllers are listed every 3 s, so a change is seen within about 3.1 s; the
    // bound leaves room for a loaded machine.
    const auto detached = steady_clock::now();
    stick.detach();
    // An error report with kErrorDevicesChanged marks a change in the controller list; the attach
    // below raises the same code.
    ASSERT_TRUE(waitForError(j::kErrorDevicesChanged, 6000));
    const auto seenGone = duration_cast<milliseconds>(steady_clock::now() - detached).count();
    EXPECT_EQ(driver->PTZC_ReopenJoystick(), -1); // nothing known attached
    const auto attached = steady_clock::now();
    ASSERT_TRUE(stick.attach(kStickName));
    ASSERT_TRUE(waitForError(j::kErrorDevicesChanged, 6000));
    const auto seenBack = duration_cast<milliseconds>(steady_clock::now() - attached).count();
    std::printf("detach reported after %lld ms, attach after %lld ms\n", static_cast<long long>(seenGone),
        static_cast<long long>(seenBack));
    ASSERT_EQ(driver->PTZC_ReopenJoystick(), 0);
    stick.axis(0, SDL_JOYSTICK_AXIS_MIN); // full left
    ASSERT_TRUE(waitFor([&] { return !ptz->actions(kCamera).empty(); }));
    // Direction 1 is left; the reopened stick drives the bound camera without binding again.
    EXPECT_EQ(ptz->actions(kCamera).front().params.at(9), "1");
}

TEST_F(JoystickDriveSimTest, AnUnknownJoystickIsNotOpened)
{
    VirtualStick other;
    stick.detach();
    ASSERT_TRUE(other.attach("Generic Gamepad"));
    std::this_thread::sleep_for(milliseconds(50));
    // A fresh driver lists the controllers once made.
    driver.reset();
    driver = j::PtzJoystickController::PTZC_Initial(owner, client, j::makeSdlJoystickSource(), clock);
    ASSERT_TRUE(driver);
    EXPECT_EQ(driver->PTZC_ReopenJoystick(), -1);
}

TEST_F(JoystickDriveSimTest, AnEmptyRecorderAddressReportsErrorOneAndNeverDrives)
{
    // Setting an empty host still returns 0, but opening its session fails, so the drive thread
    // reports kErrorNoSession and never drives.
    ASSERT_EQ(driver->PTZC_SetTargetDevice("", 80, "admin", "admin", kCamera), 0);
    ASSERT_EQ(driver->PTZC_EnableJoystick(0), 0);
    ASSERT_TRUE(waitForError(j::kErrorNoSession, 3000));
    // Buttons are sampled only once driving, so this press must bring no report.
    stick.button(1, true);
    const auto reports = reportsFor(600);
    EXPECT_TRUE(std::none_of(reports.begin(), reports.end(),
        [](const Report& r) { return r.code == mct::PTZC_MSG_JOYSTICK_BUTTON; }));
    // The request stays pending instead of falling back to off.
    EXPECT_EQ(driver->driveState(), j::kDriveRequested);
    EXPECT_EQ(driver->PTZC_EnableJoystick(0), -1); // already asked for
}

} // namespace
