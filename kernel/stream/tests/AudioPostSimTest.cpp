// Talking to the simulated recorder: the module probes the recorder's audio format in its
// media cache, opens an audio-post link and posts the PC's (silent, dummy-device) sound;
// the recorder receives it over the link's sending session. A second start adds no second
// post; stopping ends the session; a recorder that refuses is reported as such.
#include "kernel/audio/codecs/AudioCodecs.h"
#include "kernel/audio/io/AudioPost.h"
#include "kernel/mct/MessageCodes.h"
#include "kernel/mct/MessageFramework.h"
#include "kernel/stream/CRemoteProcessModule.h"
#include "kernel/stream/tests/RecordingSink.h"
#include "kernel/stream/tests/SimStreamRig.h"
#include "tests/support/ProcessRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <initializer_list>
#include <thread>

using namespace kernel::stream;
using kernel::stream::testing::RecordingSink;
using kernel::stream::testing::SimStreamRig;
namespace mct = kernel::mct;
namespace sim = simulator::recorder;
using namespace std::chrono_literals;

namespace {

// Serves the destination module until one of `codes` arrives (or the time runs out);
// the code that came, or 0.
uint16_t waitForCode(uint16_t dest, std::initializer_list<uint16_t> codes, CRemoteProcessModule& m,
    std::chrono::milliseconds limit = 20s)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (std::chrono::steady_clock::now() < end) {
        uint8_t buf[512];
        uint16_t len = sizeof buf;
        const uint16_t got = mct::MCT_ReceiveMessage(dest, nullptr, buf, &len, 50);
        if (got == mct::RCTL_Msg_State_Transferring)
            m.OnStreamStarted();
        for (uint16_t c : codes)
            if (got == c)
                return got;
    }
    return 0;
}

} // namespace

TEST(AudioPost, StartsOncePostsAndStops)
{
    sim::Options o;
    o.user = "viewer";
    o.password = "s3cret-Pass";
    sim::ChannelOptions c;
    c.width = 176;
    c.height = 144;
    c.fps = 10;
    c.audio = true;
    o.channels = { c };
    o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
    o.connectTimeoutMs = 5000;
    SimStreamRig rig(o, { .controlKey = 4, .decoders = 16, .decodeThreads = 2 });
    ASSERT_TRUE(rig.ok()) << rig.error();
    ASSERT_TRUE(rig.also(
        "AudioPost_Init", [] { return int(kernel::audio::io::AudioPost_Init()); },
        [] { kernel::audio::io::AudioPost_Deinit(); }))
        << rig.error();
    sim::Recorder& rec = rig.recorder();
    const uint16_t dest = rig.dest();
    {
        CRemoteProcessModule m;
        ASSERT_EQ(m.Create(uint16_t(dest), kStreamAudioFrames, kStreamVideoBuffers), 0);
        EXPECT_EQ(m.SetAudioPost(1), -2); // not connected
        StreamTarget t;
        t.address = rec.address();
        t.videoPort = rec.port();
        t.user = o.user;
        t.password = o.password;
        t.cameraId = 1;
        t.streamType = kStreamLive;
        t.channelCode = 0;
        ASSERT_EQ(m.Connect(t, true), kConnectDone);
        RecordingSink pane(176, 144);
        ASSERT_EQ(m.AddDisplay(&pane), 0);
        ASSERT_EQ(waitForCode(uint16_t(dest), { mct::RPM_MSG_VIDEO_START }, m), mct::RPM_MSG_VIDEO_START);

        ASSERT_EQ(m.SetAudioPost(1), 0);
        EXPECT_EQ(m.SetAudioPost(1), 0); // already posting
        int running = 0;
        for (int s = 0; s < kernel::audio::io::kAudioPostSlots; ++s) {
            kernel::audio::io::AudioPostSlotInfo info;
            if (kernel::audio::io::AudioPost_GetSlotInfo(s, info) && info.running)
                ++running;
        }
        EXPECT_EQ(running, 1);
        // The recorder takes the sound: the client reports it, and the posted frames
        // arrive over the session's data connection.
        ASSERT_EQ(
            waitForCode(uint16_t(dest), { mct::RCTL_Msg_AudioPost_OK, mct::RCTL_Msg_AudioPost_Fail }, m),
            mct::RCTL_Msg_AudioPost_OK);
        EXPECT_EQ(rec.stats().upSessions, 1u);
        sim::PostedAudio heard;
        const auto end = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < end) {
            heard = rec.postedAudio().at(0);
            if (heard.frames >= 5)
                break;
            waitForCode(uint16_t(dest), {}, m, 100ms);
        }
        ASSERT_GE(heard.frames, 5u) << "no posted sound reached the recorder";
        EXPECT_TRUE(heard.active);
        EXPECT_EQ(heard.posts, 1u);
        // The simulator's cameras speak G.711 mu-law; the post answers in kind.
        EXPECT_EQ(heard.streamType, uint32_t(kernel::audio::codecs::audio_type::kUlaw));
        EXPECT_EQ(heard.audioFormat, heard.streamType);
        // Every frame is one encoded block of the same length.
        EXPECT_GT(heard.minFrameBytes, 0u);
        EXPECT_EQ(heard.minFrameBytes, heard.maxFrameBytes);
        EXPECT_EQ(heard.bytes, heard.frames * heard.maxFrameBytes);
        EXPECT_TRUE(rec.postedAudio().at(0).frames >= heard.frames);

        EXPECT_EQ(m.SetAudioPost(0), 0);
        EXPECT_EQ(m.SetAudioPost(0), 0);
        // Stopping ends the sending session at the recorder.
        const auto stopEnd = std::chrono::steady_clock::now() + 20s;
        while (std::chrono::steady_clock::now() < stopEnd && rec.stats().upSessions != 0)
            waitForCode(uint16_t(dest), {}, m, 50ms);
        EXPECT_EQ(rec.stats().upSessions, 0u);
        EXPECT_FALSE(rec.postedAudio().at(0).active);

        // A recorder that refuses the post: the client reports the refusal.
        sim::Faults f = rec.faults();
        f.refuseAudioPost = true;
        rec.setFaults(f);
        ASSERT_EQ(m.SetAudioPost(1), 0);
        EXPECT_EQ(
            waitForCode(uint16_t(dest), { mct::RCTL_Msg_AudioPost_OK, mct::RCTL_Msg_AudioPost_Fail }, m),
            mct::RCTL_Msg_AudioPost_Fail);
        EXPECT_EQ(m.SetAudioPost(0), 0);
        EXPECT_EQ(rec.postedAudio().at(0).posts, 1u) << "the refused post was not taken";

        m.RemoveDisplay(&pane);
        m.Disconnect();
        EXPECT_EQ(m.Release(), 0);
    }
}
