// The process-wide client against the simulated recorder on loopback: real sessions,
// real commands, real frames of ffmpeg-made video in the media cache. Every wait is
// bounded and ends as soon as what it waits for has come.
#include "kernel/mct/MessageFramework.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/rctl/RctlClient.h"
#include "kernel/rctl/RctlNotify.h"
#include "kernel/rctl/RctlSingleIFrame.h"
#include "kernel/vtc/tests/VtcTestRig.h"
#include "tools/simulator/media/MediaSource.h"
#include "tools/simulator/recorder/Recorder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace kernel::rctl;
using namespace kernel::mct;
using namespace std::chrono_literals;
namespace sim = simulator;
namespace km = kernel::media;

namespace {

using kernel::vtc::test::Inbox;

sim::recorder::Options recorderOptions()
{
    sim::recorder::Options o;
    sim::recorder::ChannelOptions h264;
    h264.codec = sim::media::VideoCodec::H264;
    sim::recorder::ChannelOptions mpeg4;
    mpeg4.codec = sim::media::VideoCodec::Mpeg4;
    o.channels = { h264, mpeg4 };
    o.keepAliveSeconds = 1;
    return o;
}

struct ReadFrame {
    bool key = false;
    uint32_t streamType = 0;
    std::vector<uint8_t> bytes;
};

// The recorder first, so that the transfer channel starts with both roles; then the
// client, a media cache and a reader of its video side.
class RctlClientSim : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string error;
        ASSERT_TRUE(rec.start(&error)) << error;
        ASSERT_EQ(RCTL_Init(4, 16, 490), 0);
        inbox.emplace();
        requester.emplace();
        cache = km::MPM_Create_Media_Cache(64, 256);
        ASSERT_GT(cache, 0);
        reader = km::MPM_RegisterSession(cache, km::kOrientedMayLose, km::kSessionReader, 0, requester->id);
        ASSERT_GT(reader, 0);
    }
    void TearDown() override
    {
        if (reader > 0)
            km::MPM_UnregisterSession(reader);
        if (cache > 0)
            km::MPM_Destroy_Cache(cache);
        requester.reset();
        inbox.reset();
        EXPECT_EQ(RCTL_Shutdown(), 0);
        EXPECT_EQ(RCTL_Shutdown(), -1);
        rec.stop();
    }

    int32_t openLive(uint16_t camera, const char* password = "admin")
    {
        const int32_t id = RCTL_ConnectHost("127.0.0.1", rec.port(), "admin", password, 1, 0, 1);
        EXPECT_GT(id, 0);
        EXPECT_EQ(RCTL_SetDestModuleID(id, inbox->id, 0x5150), 0);
        EXPECT_EQ(RCTL_Live_Start(id, camera, cache), 0);
        return id;
    }

    int32_t notified(uint16_t code, std::chrono::milliseconds timeout = 10s)
    {
        auto m = inbox->wait(code, timeout);
        if (!m)
            return INT32_MIN;
        const auto n = rctl_ParseNotifyMsg(code, m->payload);
        EXPECT_TRUE(n.ok());
        EXPECT_EQ(n.value.UserData, 0x5150u);
        return n.value.Result;
    }

    // Up to `count` frames, or fewer when none comes for a while.
    std::vector<ReadFrame> readFrames(std::size_t count)
    {
        std::vector<ReadFrame> out;
        const auto deadline = std::chrono::steady_clock::now() + 10s;
        while (out.size() < count && std::chrono::steady_clock::now() < deadline) {
            km::MediaVideoFrame* f = nullptr;
            if (km::MPM_GetVideoFrame(reader, f) != 0 || !f) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            ReadFrame r;
            r.key = f->m_VF_bKeyFrame == 1;
            r.streamType = f->m_VF_pFirstBuffer ? f->m_VF_pFirstBuffer->m_MB_ulStreamType : 0;
            for (km::MediaBuffer* b = f->m_VF_pFirstBuffer; b; b = b->m_MB_pNext)
                r.bytes.insert(r.bytes.end(), b->m_MB_pData, b->m_MB_pData + b->m_MB_ulBytesUsed);
            km::MPM_PutVideoFrame(reader, f);
            out.push_back(std::move(r));
        }
        return out;
    }

    void drainFrames()
    {
        km::MediaVideoFrame* f = nullptr;
        while (km::MPM_GetVideoFrame(reader, f) == 0 && f)
            km::MPM_PutVideoFrame(reader, f);
    }

    // Each frame is one of the clip's frames, byte for byte, with the clip's key flag.
    void expectFramesOf(const std::vector<ReadFrame>& frames, sim::media::VideoCodec codec, int channel)
    {
        sim::media::ClipParams wanted;
        wanted.codec = codec;
        wanted.channel = channel;
        const auto clip = sim::media::loadClip(wanted, sim::media::defaultCacheDir());
        ASSERT_TRUE(clip.has_value());
        ASSERT_FALSE(frames.empty());
        EXPECT_TRUE(frames.front().key);
        for (const ReadFrame& f : frames) {
            EXPECT_EQ(f.streamType, sim::media::streamTypeOf(codec));
            bool found = false;
            for (const auto& c : clip->video)
                if (c.bytes == f.bytes) {
                    EXPECT_EQ(c.key, f.key);
                    found = true;
                    break;
                }
            EXPECT_TRUE(found) << "a frame that is not the clip's, " << f.bytes.size() << " bytes";
        }
    }

    sim::recorder::Recorder rec { recorderOptions() };
    std::optional<Inbox> inbox;
    std::optional<Inbox> requester;
    int32_t cache = 0;
    int32_t reader = 0;
};

} // namespace

TEST_F(RctlClientSim, LiveStreamSwitchAndSingleIFrame)
{
    const int32_t id = openLive(1);
    EXPECT_EQ(notified(RCTL_Msg_State_Connected), 0);
    EXPECT_EQ(notified(RCTL_Msg_State_Transferring), 0);
    EXPECT_EQ(RCTL_GetStatus(id), RCTL_STATE_TRANSFERRING);
    const auto h264 = readFrames(30);
    EXPECT_EQ(h264.size(), 30u);
    expectFramesOf(h264, sim::media::VideoCodec::H264, 1);

    // Another camera of a running live stream is a switch on the same memory channel.
    ASSERT_EQ(RCTL_Live_Start(id, 2, cache), 0);
    EXPECT_EQ(notified(RCTL_Msg_State_Transferring), 0);
    EXPECT_EQ(rec.stats().lastCommand, RCTL_CMD_SwitchChannel);
    // Frames of the first camera may still be queued: read on until the new codec shows.
    std::vector<ReadFrame> mpeg4;
    for (int round = 0; round < 20 && mpeg4.size() < 10; ++round)
        for (auto& f : readFrames(10))
            if (f.streamType == km::stream_type::kMpeg4 || !mpeg4.empty())
                mpeg4.push_back(std::move(f));
    EXPECT_GE(mpeg4.size(), 10u);
    expectFramesOf(mpeg4, sim::media::VideoCodec::Mpeg4, 2);

    // One I-frame of camera 1 over the same link.
    RCTL_SIFRequest q;
    q.HostID = uint16_t(id);
    q.camera = 1;
    q.timeB = 1234;
    q.userData = 99;
    ASSERT_EQ(MCT_SendMessage(
                  requester->id, MCTL_GetSingleIFrame_Request_Msg, 0, RCTL_GetModuleID(), 0, 0, &q, sizeof q),
        0);
    const auto announced = requester->wait(MCTL_GetSingleIFrame_Response_Msg, 10s);
    ASSERT_TRUE(announced.has_value());
    const auto a = announced->as<RCTL_SIFResponse>();
    ASSERT_EQ(a.result, 0);
    EXPECT_EQ(a.userData, 99u);
    EXPECT_EQ(a.linkRef, uint32_t(id));
    ASSERT_GT(a.size, 0u);
    std::vector<uint8_t> buffer(a.size);
    RCTL_SIFBufferRequest b;
    b.bufferAddress = uint64_t(reinterpret_cast<uintptr_t>(buffer.data()));
    b.transferHandle = a.transferHandle;
    b.linkRef = a.linkRef;
    ASSERT_EQ(MCT_SendMessage(requester->id, MCTL_GetSingleIFrame_Buffer_Request_Msg, 0, RCTL_GetModuleID(),
                  0, 0, &b, sizeof b),
        0);
    const auto done = requester->wait(MCTL_GetSingleIFrame_Buffer_Response_Msg, 10s);
    ASSERT_TRUE(done.has_value());
    EXPECT_EQ(done->as<RCTL_SIFBufferResponse>().result, 0);
    EXPECT_EQ(done->as<RCTL_SIFBufferResponse>().userData, 99u);
    sim::media::ClipParams wanted;
    const auto clip = sim::media::loadClip(wanted, sim::media::defaultCacheDir());
    ASSERT_TRUE(clip.has_value());
    EXPECT_EQ(buffer, clip->video.front().bytes);
    EXPECT_EQ(RCTL_GetStatus(id), RCTL_STATE_TRANSFERRING); // the link did not move

    // Release: the owner is told once, the record goes back to the free list.
    const int32_t freeBefore = RCTL_GetFreeConnCount();
    ASSERT_EQ(RCTL_DisConnectHost(id), 0);
    EXPECT_EQ(notified(RCTL_Msg_State_Disconnected), kReasonClosed);
    for (int i = 0; i < 500 && RCTL_GetStatus(id) != 0; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(RCTL_GetStatus(id), 0);
    EXPECT_EQ(RCTL_GetFreeConnCount(), freeBefore + 1);
}

TEST_F(RctlClientSim, RefusedLoginIsReportedAndRetried)
{
    sim::recorder::Faults f;
    f.refuseLogins = true;
    rec.setFaults(f);
    const int32_t id = openLive(1);
    const int32_t first = notified(RCTL_Msg_State_Disconnected);
    EXPECT_NE(first, INT32_MIN);
    EXPECT_NE(first, 0);
    EXPECT_NE(first, kReasonClientTimeout);
    // It tries again after the back-off, and is refused again.
    EXPECT_EQ(notified(RCTL_Msg_State_Disconnected), first);
    EXPECT_GE(rec.stats().loginsRefused, 2u);
    // Once the recorder takes the login the link comes up by itself.
    rec.setFaults({});
    EXPECT_EQ(notified(RCTL_Msg_State_Connected), 0);
    EXPECT_EQ(notified(RCTL_Msg_State_Transferring), 0);
    (void)id;
}

TEST_F(RctlClientSim, DroppedConnectionIsRebuilt)
{
    const int32_t id = openLive(1);
    ASSERT_EQ(notified(RCTL_Msg_State_Transferring), 0);
    rec.dropConnections();
    const int32_t reason = notified(RCTL_Msg_State_Disconnected);
    EXPECT_NE(reason, INT32_MIN);
    EXPECT_NE(reason, kReasonClosed);
    EXPECT_EQ(notified(RCTL_Msg_State_Connected), 0);
    EXPECT_EQ(notified(RCTL_Msg_State_Transferring), 0);
    EXPECT_EQ(RCTL_GetStatus(id), RCTL_STATE_TRANSFERRING);
    drainFrames();
    EXPECT_FALSE(readFrames(5).empty());
}

TEST_F(RctlClientSim, StalledRecorderIsDroppedAndRebuilt)
{
    const int32_t id = openLive(1);
    ASSERT_EQ(notified(RCTL_Msg_State_Transferring), 0);
    sim::recorder::Faults f;
    f.stall = true;
    rec.setFaults(f);
    // The channel finds the session silent and reports it lost.
    const int32_t reason = notified(RCTL_Msg_State_Disconnected, 60s);
    EXPECT_NE(reason, INT32_MIN);
    rec.setFaults({});
    EXPECT_EQ(notified(RCTL_Msg_State_Transferring, 30s), 0);
    EXPECT_EQ(RCTL_GetStatus(id), RCTL_STATE_TRANSFERRING);
}

TEST_F(RctlClientSim, GarbageFramesDoNotStopTheLink)
{
    const int32_t id = openLive(1);
    ASSERT_EQ(notified(RCTL_Msg_State_Transferring), 0);
    sim::recorder::Faults f;
    f.garbageFrames = true;
    rec.setFaults(f);
    drainFrames();
    const auto frames = readFrames(20);
    EXPECT_FALSE(frames.empty());
    for (const auto& fr : frames)
        EXPECT_EQ(fr.streamType, km::stream_type::kH264);
    EXPECT_EQ(RCTL_GetStatus(id), RCTL_STATE_TRANSFERRING);
    rec.setFaults({});
    ASSERT_EQ(RCTL_Play_Stop(id), 0);
    // Stopped: the link walks down, rebuilds its session and rests without a stream.
    for (int i = 0; i < 1000 && RCTL_GetStatus(id) != RCTL_STATE_CONNECTED; ++i)
        std::this_thread::sleep_for(10ms);
    EXPECT_EQ(RCTL_GetStatus(id), RCTL_STATE_CONNECTED);
}

TEST_F(RctlClientSim, SwitchAnsweredDuringTeardownStopsTheStreamingCamera)
{
    const int32_t id = openLive(1);
    ASSERT_EQ(notified(RCTL_Msg_State_Transferring), 0);
    // A recorder slow to answer a switch: the owner lets go of the link meanwhile.
    sim::recorder::Faults f;
    f.switchAnswerDelayMs = 400;
    rec.setFaults(f);
    ASSERT_EQ(RCTL_Live_Start(id, 2, cache), 0);
    for (int i = 0; i < 1000 && RCTL_GetStatus(id) != RCTL_STATE_SWITCHING; ++i)
        std::this_thread::sleep_for(2ms);
    ASSERT_EQ(RCTL_GetStatus(id), RCTL_STATE_SWITCHING);
    ASSERT_EQ(RCTL_Play_Stop(id), 0);
    ASSERT_EQ(RCTL_DisConnectHost(id), 0);
    // The switch is answered, then the link walks down: its stop names camera 2, which the
    // recorder streams since the switch.
    EXPECT_EQ(notified(RCTL_Msg_State_Disconnected), kReasonClosed);
    const auto stats = rec.stats();
    EXPECT_EQ(stats.lastCommand, RCTL_CMD_LiveStop);
    EXPECT_EQ(stats.lastStopCamera, 2);
}
