// The event pop-ups: their kernel request, the 100 ms connect step, closing, and the
// whole path from an event through event reception with a fake clock.
#include "viewer/fullscreen/PopupWindows.h"

#include "common/db/Globals.h"
#include "common/time/Clock.h"
#include "platform/tessaline/Tessaline.h"
#include "tests/support/QtApp.h"
#include "viewer/device/DeviceRecords.h"
#include "viewer/events/EventService.h"
#include "viewer/live/tests/LiveTestSupport.h"

#include <QElapsedTimer>
#include <QTest>

#include <gtest/gtest.h>

namespace viewer::fullscreen {
namespace {

using viewer::live::test::FakeKernel;
using viewer::live::test::KernelCall;

// 1500 and 3000 twips at 15 twips per pixel place the window at (100, 200). The caption numbers
// channels from one.
PopupStart startFor(int slot, int32_t channel, std::string deviceType = "KDT")
{
    PopupStart s;
    s.slot = slot;
    s.channel = channel;
    s.left_twips = 1500;
    s.top_twips = 3000;
    s.caption = "NVR1 CH" + std::to_string(channel + 1) + " door";
    s.deviceType = std::move(deviceType);
    s.address = "127.0.0.1";
    s.httpPort = 8080;
    s.videoPort = 9001;
    s.user = "admin";
    s.password = "pw";
    s.cameraId = 7;
    return s;
}

TEST(PopupRequest, KeysByTheSlotAndPutsEachPortInItsPlace)
{
    struct Case {
        int slot;
        std::string type;
        int32_t index;
        int32_t chType;
    };
    // The expected index is one more per slot: 2177 for slot 0 and 2192 for slot 15. The device
    // type "KDT" gives channel type 0, while "KDT856" and an empty type give 5.
    for (const Case& c :
        { Case { 0, "KDT", 2177, 0 }, Case { 15, "KDT856", 2192, 5 }, Case { 3, "", 2180, 5 } }) {
        const auto r = PopupRequest(startFor(c.slot, 4, c.type));
        EXPECT_EQ(r.lChannelIndex, c.index);
        EXPECT_EQ(r.lChType, c.chType);
        EXPECT_EQ(r.lHTTPPort, 8080);
        EXPECT_EQ(r.lVtcPort, 9001);
        EXPECT_EQ(r.lCameraID, 7);
        // User data is always 0, and the address goes to URL.
        EXPECT_EQ(r.lUserData, 0);
        EXPECT_EQ(r.URL, "127.0.0.1");
    }
}

class PopupWindowTest : public ::testing::Test {
protected:
    void SetUp() override { dv::test::qtApp(); }
    FakeKernel kernel;
    // Gets the kernel through a getter, so the popups always use the fixture's fake.
    PopupWindows popups { [this] { return &kernel; } };
};

TEST_F(PopupWindowTest, ConnectsAHundredMillisecondsAfterItIsHandedAChannel)
{
    QElapsedTimer since;
    since.start();
    // Only prepares the window. The checks below show it stays hidden and sends nothing to the
    // kernel until the connect delay has passed.
    popups.StartPopupVideo(startFor(2, 5));
    Form_Popup* w = popups.Window(2);
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isVisible());
    EXPECT_TRUE(kernel.calls.empty());
    EXPECT_EQ(w->windowTitle(), QString("NVR1 CH6 door"));
    EXPECT_EQ(w->pos(), QPoint(100, 200));

    ASSERT_TRUE(QTest::qWaitFor([&] { return !kernel.connectedChannels().empty(); }, 10000));
    EXPECT_GE(since.elapsed(), kPopupConnectDelay_ms);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->lCurrentChannel(), 5);
    // The existing video is disconnected before the new connect. The connection index is the popup
    // base plus the slot.
    ASSERT_EQ(kernel.calls.size(), 2u); // the old video goes first
    EXPECT_EQ(kernel.calls[0].kind, KernelCall::Disconnect);
    EXPECT_EQ(kernel.calls[1].request.lChannelIndex, kPopupConnectionBase + 2);

    // Closing hides the window, disconnects, and resets the video's channel to -1.
    popups.ClosePopup(2);
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(kernel.calls.back().kind, KernelCall::Disconnect);
    EXPECT_EQ(w->Video1().lCurrentChannel(), -1);
    // The window stays for the slot's next channel.
    popups.StartPopupVideo(startFor(2, 9));
    // The same window object is reused, so a slot never holds more than one window.
    EXPECT_EQ(popups.Window(2), w);
}

TEST_F(PopupWindowTest, ClosingBeforeTheConnectStepConnectsNothing)
{
    popups.StartPopupVideo(startFor(0, 1));
    // Closing inside the delay cancels the pending connect, so nothing connects even after three
    // delays.
    popups.ClosePopup(0);
    QTest::qWait(3 * kPopupConnectDelay_ms);
    EXPECT_TRUE(kernel.connectedChannels().empty());
}

TEST_F(PopupWindowTest, SlotsOutOfRangeAreIgnoredAndUnloadDisconnectsEveryWindow)
{
    // Slots -1 and 16, and close requests for slot 99, are ignored without creating windows.
    popups.StartPopupVideo(startFor(-1, 1));
    popups.StartPopupVideo(startFor(16, 1));
    popups.ClosePopup(99);
    EXPECT_EQ(popups.Window(16), nullptr);
    popups.StartPopupVideo(startFor(0, 1));
    popups.StartPopupVideo(startFor(1, 2));
    ASSERT_TRUE(QTest::qWaitFor([&] { return kernel.connectedChannels().size() == 2; }, 10000));
    // Unloading disconnects and deletes the windows, so Window(0) becomes null.
    popups.UnloadPopups();
    EXPECT_EQ(popups.Window(0), nullptr);
    EXPECT_EQ(kernel.calls.back().kind, KernelCall::Disconnect);
}

// From an event in system mode to the pop-up's video and back, time kept by a fake clock
// (the wall clock's jumps do not matter to it).
class PopupEventTest : public PopupWindowTest {
protected:
    void SetUp() override
    {
        PopupWindowTest::SetUp();
        Module_DB_Access::ResetGlobals();
        viewer::device::ResetDeviceGlobals();
        // Adds 17 channels, one more than there are popup slots.
        for (int32_t code = 0; code < 17; ++code)
            viewer::live::test::AddChannel(code, "cam" + std::to_string(code));
        // Lets group 0 watch every live channel, so events on these channels are allowed popups.
        Module_DB_Access::GroupList()[0].Live_all = 1;
    }
    viewer::events::EventServiceContext context()
    {
        viewer::events::EventServiceContext c;
        c.popups = [this] { return &popups; };
        c.closing = [] { return false; };
        c.popupsWanted = [] { return true; };
        c.loginGroup = [] { return int16_t { 0 }; };
        // The popup area is given in twips, at 15 per pixel of a 1920x1040 area.
        c.popupArea = [] { return viewer::events::PopupArea { 1920 * 15, 1040 * 15 }; };
        c.clock = &clock;
        return c;
    }
    common::time::FakeClock clock;
};

TEST_F(PopupEventTest, ShowsTheLiveChannelAndHidesTenSecondsAfterTheLastEvent)
{
    viewer::events::EventService s(context());
    // An event on channel 3 takes the first free slot, 0, and its title numbers the channel from
    // one (CH4).
    s.Drumvane_OnIMDetectStart(3, 1, 1, 1);
    Form_Popup* w = popups.Window(0);
    ASSERT_NE(w, nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return w->isVisible(); }, 10000));
    EXPECT_EQ(w->windowTitle(), QString("NVR1 CH4 cam3"));
    ASSERT_EQ(kernel.connectedChannels().size(), 1u);
    EXPECT_EQ(kernel.calls.back().request.lCameraID, 4);

    clock.advance(std::chrono::seconds(7));
    // A second event on the same channel at 7 s restarts the ten-second hide countdown.
    s.Drumvane_OnIMDetectStart(3, 1, 2, 1); // keeps it from now
    s.EventTimerTick();
    // Moving the wall clock back an hour changes nothing, because the countdown runs on the
    // clock's advancing time.
    clock.setWall(clock.wallNow() - std::chrono::hours(1)); // the autumn change
    clock.advance(std::chrono::milliseconds(9999));
    s.EventTimerTick();
    EXPECT_TRUE(w->isVisible());
    // Exactly 10 s after the last event the popup hides. Hiding does not reconnect, so there is
    // still one connection.
    clock.advance(std::chrono::milliseconds(1));
    s.EventTimerTick();
    EXPECT_FALSE(w->isVisible());
    EXPECT_EQ(kernel.connectedChannels().size(), 1u);
}

TEST_F(PopupEventTest, ASeventeenthChannelGetsNoPopup)
{
    viewer::events::EventService s(context());
    for (int32_t code = 0; code < 17; ++code)
        s.Drumvane_OnIMDetectStart(code, 1, 1, 1);
    for (int slot = 0; slot < kPopupCount; ++slot)
        ASSERT_NE(popups.Window(slot), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return kernel.connectedChannels().size() == 16; }, 10000));
    for (int slot = 0; slot < kPopupCount; ++slot)
        EXPECT_NE(popups.Window(slot)->lCurrentChannel(), 16);
}

} // namespace
} // namespace viewer::fullscreen
