// The drawing control shows a recorder channel's live picture through the protocol control.
#include "platform/glimmerpen/Glimmerpen.h"
#include "platform/zephyrix/Zephyrix.h"
#include "tests/support/PictureColour.h"
#include "tests/support/QtApp.h"
#include "tools/simulator/devicehttp/LoopbackTestSupport.h"
#include "tools/simulator/devicehttp/SimulatedDevice.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {

using platform::glimmerpen::Glimmerpen;
using platform::zephyrix::Zephyrix;
using simulator::devicehttp::waitUntil;

// The device is simulated in-process, and the control connects to its session port over loopback.
TEST(GlimmerpenLive, AChannelsColourFillsTheControlAndLeavesWithTheSession)
{
    dv::test::qtApp();
    simulator::devicehttp::SimulatedDevice device;
    ASSERT_TRUE(device.start());
    Zephyrix control;
    QSignalSpy service(&control, &Zephyrix::OnNotifyServiceStatus);
    const int id = control.Connect(QStringLiteral("127.0.0.1"), device.sessionPort(), QStringLiteral("admin"),
        QStringLiteral("admin"), QStringLiteral("Tarvex"), 0);
    ASSERT_TRUE(waitUntil([&] {
        // The second argument of the service-status signal carries the status; the test goes on
        // only once it reaches kReady.
        return !service.isEmpty() && service.last().at(1).toInt() == platform::zephyrix::status::kReady;
    }));

    Glimmerpen pen;
    // The control is 352×240 while the reported video size is 704,480, so the picture has to be
    // scaled down to fill the control.
    pen.resize(352, 240);
    ASSERT_EQ(control.AttachVideo(pen, id, 2, 0), 0);
    ASSERT_TRUE(waitUntil([&] { return pen.hasPicture(); }));
    EXPECT_EQ(control.VideoState(pen), 1);
    EXPECT_EQ(control.VideoSize(pen), QStringLiteral("704,480"));
    // The mean colour of the grabbed control should be close to pure green (0, 255, 0), which
    // holds only when the picture covers the whole control.
    EXPECT_TRUE(dv::test::NearColour(dv::test::MeanColour(pen.grab().toImage()), 0, 255, 0));

    EXPECT_EQ(control.Disconnect(id), 0);
    EXPECT_FALSE(pen.hasPicture()); // no edits without a live picture
    // The simulated device closes its session video after the disconnect, so its count of open
    // video streams falls back to zero.
    EXPECT_TRUE(waitUntil([&] { return device.state().sessionVideo().counters().open() == 0; }));
}

} // namespace
