// The road of a live picture against the simulated recorder, through the real
// remote-control client, transfer channel, media cache and decode threads: a module
// connects a camera, its pane gets that camera's colour, the status follows the stream,
// a stalled recorder is found as video loss, and a dropped connection heals itself.
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/stream/CRemoteProcessModule.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "kernel/stream/tests/SimStreamRig.h"
#include "tests/support/ProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace kernel::stream;
using kernel::stream::testing::RecordingSink;
using kernel::stream::testing::SimStreamRig;
namespace mct = kernel::mct;
namespace sim = simulator::recorder;
using namespace std::chrono_literals;

namespace {

std::atomic<int64_t> g_steadyNs { 0 };
int64_t fakeSteady()
{
    return g_steadyNs.load();
}
int64_t steadyIn(std::chrono::seconds ahead)
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::chrono::steady_clock::now().time_since_epoch() + ahead)
        .count();
}

sim::Options recorderOptions()
{
    sim::Options o;
    o.user = "viewer";
    o.password = "s3cret-Pass";
    sim::ChannelOptions c;
    c.width = 352;
    c.height = 240;
    c.fps = 25;
    o.channels = { c, c }; // camera 1 red, camera 2 green
    o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
    o.connectTimeoutMs = 5000;
    return o;
}

// What the control does on the road, as far as this test needs it: the client's and the
// module's messages move the module's state.
class Pump {
public:
    Pump(uint16_t dest, CRemoteProcessModule& m)
        : dest_(dest)
        , m_(m)
    {
    }

    // Serves messages until `done` holds or the time runs out.
    bool until(const std::function<bool()>& done, std::chrono::milliseconds limit = 20s)
    {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (std::chrono::steady_clock::now() < end) {
            if (done())
                return true;
            uint8_t buf[512];
            uint16_t len = sizeof buf;
            const uint16_t code = mct::MCT_ReceiveMessage(dest_, nullptr, buf, &len, 50);
            switch (code) {
            case mct::RCTL_Msg_State_Transferring:
                m_.OnStreamStarted();
                ++transferring;
                break;
            case mct::RCTL_Msg_State_Disconnected:
                m_.OnStreamStopped();
                ++disconnected;
                break;
            case mct::RPM_MSG_VIDEO_START:
                ++videoStarts;
                break;
            default:
                break;
            }
        }
        return done();
    }

    int transferring = 0;
    int disconnected = 0;
    int videoStarts = 0;

private:
    uint16_t dest_;
    CRemoteProcessModule& m_;
};

} // namespace

TEST(LiveStream, PicturesStatusVideoLossAndReconnect)
{
    SimStreamRig rig(recorderOptions());
    ASSERT_TRUE(rig.ok()) << rig.error();
    sim::Recorder& rec = rig.recorder();
    const uint16_t dest = rig.dest();
    {
        CRemoteProcessModule m;
        ASSERT_EQ(m.Create(uint16_t(dest), kStreamAudioFrames, kStreamVideoBuffers), 0);
        m.setSteadyClock(&fakeSteady);
        Pump pump(uint16_t(dest), m);

        StreamTarget t;
        t.address = rec.address();
        t.videoPort = rec.port();
        t.user = "viewer";
        t.password = "s3cret-Pass";
        t.cameraId = 2;
        t.streamType = kStreamLive;
        t.channelCode = 1;
        ASSERT_EQ(m.Connect(t, true), kConnectDone);
        EXPECT_EQ(m.GetMediaStatus(), kMediaConnectedNoStream);
        RecordingSink pane(704, 480);
        ASSERT_EQ(m.AddDisplay(&pane), 0);

        ASSERT_TRUE(pump.until([&] { return pump.transferring > 0; })) << "stream never started";
        // Running: no picture reported yet, or already the first (the decode thread may be
        // quicker than this one).
        const int32_t running = m.GetMediaStatus();
        EXPECT_TRUE(running == kMediaStreamNoPicture || running == kMediaPicturesArriving) << running;
        ASSERT_TRUE(pump.until([&] { return pump.videoStarts > 0 && pane.picturesSeen() >= 5; }));
        EXPECT_EQ(m.GetMediaStatus(), kMediaPicturesArriving);
        auto bgr = pane.centre(); // camera 2: green
        EXPECT_LE(bgr[0], 40);
        EXPECT_GE(bgr[1], 100);
        EXPECT_LE(bgr[2], 40);
        EXPECT_EQ(pane.lastWidth(), 352);

        // The recorder stalls. The window with pictures ends fine; frames already under way
        // may fill a window or two more, then a window without pictures is video loss.
        rec.setFaults(sim::Faults { false, true, false });
        g_steadyNs = steadyIn(4s);
        EXPECT_EQ(m.CheckStreamActivity(), kActivityFine);
        int32_t activity = kActivityFine;
        for (int window = 0; window < 40 && activity == kActivityFine; ++window) {
            pump.until([] { return false; }, 250ms);
            g_steadyNs = steadyIn(4s);
            activity = m.CheckStreamActivity();
        }
        ASSERT_EQ(activity, kActivityLost);
        EXPECT_EQ(m.GetMediaStatus(), kMediaVideoLost);
        rec.setFaults(sim::Faults {});
        const int before = pane.picturesSeen();
        ASSERT_TRUE(pump.until([&] { return pane.picturesSeen() > before + 3; }));
        g_steadyNs = steadyIn(4s);
        EXPECT_EQ(m.CheckStreamActivity(), kActivityBack);
        EXPECT_EQ(m.GetMediaStatus(), kMediaPicturesArriving);

        // The connection drops: the client builds it up again and pictures return.
        rec.dropConnections();
        ASSERT_TRUE(pump.until([&] { return pump.disconnected > 0; })) << "drop not reported";
        const int starts = pump.videoStarts;
        const int transfers = pump.transferring;
        const int seen = pane.picturesSeen();
        ASSERT_TRUE(pump.until(
            [&] {
                return pump.transferring > transfers && pump.videoStarts > starts
                    && pane.picturesSeen() > seen + 5;
            },
            40s))
            << "pictures did not return";
        EXPECT_EQ(m.GetMediaStatus(), kMediaPicturesArriving);

        m.RemoveDisplay(&pane);
        m.Disconnect();
        EXPECT_EQ(m.Release(), 0);
    }
}
