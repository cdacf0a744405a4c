// The simulated recorder against a real transfer-channel client session in the same
// process: logins with good and bad credentials, the remote-control answers, frames of
// the chosen camera arriving in a media cache and decoding to that camera's colour, and
// the faults.
#include "tools/simulator/recorder/Recorder.h"

#include "kernel/mct/MessageCodes.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/rctl/RctlCommands.h"
#include "kernel/rctl/RctlNotify.h"
#include "kernel/vtc/VtcWire.h"
#include "kernel/vtc/tests/VtcTestRig.h"
#include "tests/support/MediaFixtures.h"
#include "tests/support/ProcessRunner.h"
#include "tests/support/TempDir.h"

#include <gtest/gtest.h>

#include <fstream>
#include <mutex>
#include <thread>

namespace simulator::recorder {
namespace {

using namespace kernel::vtc;
using namespace kernel::vtc::test;
using namespace kernel::rctl;
using namespace std::chrono_literals;

// Both channels are 160x120 at 10 frames per second. The user and password are the ones the login
// tests use, and the clips are loaded from a cache below the test binary directory.
Options smallRecorder()
{
    Options o;
    o.user = "viewer";
    o.password = "s3cret-Pass";
    ChannelOptions c;
    c.width = 160;
    c.height = 120;
    c.fps = 10;
    o.channels = { c, c }; // camera 1 red, camera 2 green
    o.mediaCache = std::filesystem::path(dv::test::binaryDir()) / "media-cache" / "simulator";
    // Gives the transfer channel 5 seconds to connect.
    o.connectTimeoutMs = 5000;
    return o;
}

// A requester module of the message framework that talks to the recorder through the
// process's transfer channel, as the remote-control client does.
struct Client {
    LibraryUser lib;
    Inbox app;
    uint16_t vtc = 0;
    // Looks up the transfer channel's module id once; every message goes there from the inbox
    // `app`.
    Client() { VTC_GetModuleID(&vtc); }

    template <class T> bool send(uint16_t code, const T& payload)
    {
        // A zero return from the framework is taken as sent.
        return kernel::mct::MCT_SendMessage(app.id, code, 0, vtc, 0, 0, &payload, sizeof payload) == 0;
    }
    VTCConnectResult connect(uint16_t port, const std::string& user, const std::string& password)
    {
        VTCConnectRecord r {};
        // Copying at most size minus 1 bytes into the zeroed record leaves each field
        // NUL-terminated.
        std::strncpy(r.host, "127.0.0.1", sizeof r.host - 1);
        std::strncpy(r.user, user.c_str(), sizeof r.user - 1);
        std::strncpy(r.password, password.c_str(), sizeof r.password - 1);
        r.port = port;
        r.controlAck = 1;
        r.dataAck = 0;
        r.requesterHandle = 0x77;
        EXPECT_TRUE(send(kernel::mct::VTC_Msg_Connect, r));
        auto m = app.wait(kernel::mct::VTC_Msg_Connect_Result, 10000ms);
        EXPECT_TRUE(m);
        // A missing answer gives result -99, so callers comparing against 0 or
        // `kLoginBadCredentials` fail visibly.
        return m ? m->as<VTCConnectResult>() : VTCConnectResult { -99, 0, 0, 0, 0 };
    }
    // Opens and starts the stream's data channel into the cache; its handle, or 0.
    uint32_t openChannel(uint16_t session, uint16_t memId, int32_t cache)
    {
        VTCOpenChannelRecord open { session, memId, uint16_t(cache), 1, 2, 0xCD };
        // Any failed step returns 0. The sequence is open, wait for its result, start, then wait
        // for the start result.
        if (!send(kernel::mct::VTC_Msg_OpenChannel, open))
            return 0;
        auto opened = app.wait(kernel::mct::VTC_Msg_OpenChannel_Result);
        if (!opened || opened->as<VTCOpenChannelResult>().code != 0)
            return 0;
        VTCChannelHandleRecord h { opened->as<VTCOpenChannelResult>().channelHandle };
        if (!send(kernel::mct::VTC_Msg_StartChannel, h))
            return 0;
        auto started = app.wait(kernel::mct::VTC_Msg_StartChannel_Result);
        // The handle is returned only when the start result code is 0.
        return started && started->as<VTCCodeHandle>().code == 0 ? h.channelHandle : 0;
    }
    std::optional<RCTL_Response> command(uint16_t session, uint16_t type, uint16_t camera, uint32_t uid = 0)
    {
        CommandArgs args;
        args.CamID = camera;
        args.UID = uid;
        auto cmd = rctl_MakeCommand(type, args);
        EXPECT_TRUE(cmd);
        const auto bytes = rctl_BuildCommand(cmd.value);
        VTCRequestRecord r {};
        // The handle carries the command type, for example 0x1000 plus the LiveStart code, and the
        // reply is checked to carry the same handle.
        r.requestHandle = 0x1000u + type;
        r.session = session;
        r.length = uint16_t(bytes.size());
        std::memcpy(r.data, bytes.data(), bytes.size());
        EXPECT_TRUE(send(kernel::mct::VTC_Msg_Request, r));
        auto m = app.wait(kernel::mct::VTC_Msg_Response, 10000ms);
        if (!m)
            return std::nullopt;
        const auto n = m->as<VTCResponseNotice>();
        EXPECT_EQ(n.requestHandle, 0x1000u + type);
        // A reply that does not parse as a remote-control response gives `nullopt`.
        auto parsed = rctl_ParseResponse(std::span<const uint8_t>(n.data, n.length));
        if (!parsed)
            return std::nullopt;
        return parsed.value;
    }
};

TEST(Recorder, RefusesAddressesOutsideLoopback)
{
    // "localhost", "::1", the wildcard and the empty string are all refused as well. The error
    // must mention "loopback", as in `start`'s message.
    for (const char* a : { "10.1.2.3", "0.0.0.0", "localhost", "::1", "" }) {
        Options o = smallRecorder();
        o.address = a;
        Recorder r(o);
        std::string error;
        EXPECT_FALSE(r.start(&error)) << a;
        EXPECT_NE(error.find("loopback"), std::string::npos) << error;
    }
    EXPECT_TRUE(isLoopbackAddress("127.0.0.5"));
    EXPECT_FALSE(isLoopbackAddress("128.0.0.1"));
}

TEST(Recorder, LoginsAreChecked)
{
    Recorder rec(smallRecorder());
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    ASSERT_NE(rec.port(), 0);
    {
        Recorder second(smallRecorder());
        // Fails on the process-wide server role while `rec` keeps running; `rec` stays usable for
        // the rest of the test.
        EXPECT_FALSE(second.start(&error)); // one per process
    }
    Client c;
    // A wrong password and a wrong user are both answered with the same bad-credentials result.
    EXPECT_EQ(c.connect(rec.port(), "viewer", "wrong").result, kLoginBadCredentials);
    EXPECT_EQ(c.connect(rec.port(), "someone", "s3cret-Pass").result, kLoginBadCredentials);
    const auto ok = c.connect(rec.port(), "viewer", "s3cret-Pass");
    EXPECT_EQ(ok.result, 0);
    // At least two refusals and one acceptance, matching the three connects above.
    EXPECT_GE(rec.stats().loginsRefused, 2u);
    EXPECT_GE(rec.stats().loginsAccepted, 1u);

    // The fault refuses even the right credentials, and can be switched off again.
    rec.setFaults(Faults { true, false, false });
    EXPECT_EQ(c.connect(rec.port(), "viewer", "s3cret-Pass").result, kLoginBadCredentials);
    rec.setFaults(Faults {});
    EXPECT_EQ(c.connect(rec.port(), "viewer", "s3cret-Pass").result, 0);
}

TEST(Recorder, AnswersTheCommandsOfALiveClient)
{
    Recorder rec(smallRecorder());
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    Client c;
    const auto conn = c.connect(rec.port(), "viewer", "s3cret-Pass");
    ASSERT_EQ(conn.result, 0);

    auto cap = c.command(conn.session, RCTL_CMD_GetCapability, 1);
    ASSERT_TRUE(cap);
    // The answer's `Result` for GetCapability is expected to be 2.
    EXPECT_EQ(cap->Result, 2);
    auto ev = c.command(conn.session, RCTL_CMD_SetEvent, 1);
    ASSERT_TRUE(ev);
    EXPECT_EQ(ev->Result, 0);
    auto bad = c.command(conn.session, RCTL_CMD_LiveStart, 3); // two cameras only
    ASSERT_TRUE(bad);
    EXPECT_EQ(bad->Result, -1);
    // The refusal names the command it refuses.
    EXPECT_EQ(bad->CMDType, RCTL_CMD_LiveStart);
    auto live = c.command(conn.session, RCTL_CMD_LiveStart, 1);
    ASSERT_TRUE(live);
    EXPECT_EQ(live->Result, 0);
    // A live start answers with a nonzero memory id and stream info; word 1 is the 160-pixel width
    // of the channel.
    EXPECT_NE(live->MemID, 0);
    EXPECT_TRUE(live->hasStreamInfo);
    EXPECT_EQ(rctl_StreamInfoWord(live->streamInfo, 0), 2u);
    EXPECT_EQ(rctl_StreamInfoWord(live->streamInfo, 1), 160u);
    auto sw = c.command(conn.session, RCTL_CMD_SwitchChannel, 2);
    ASSERT_TRUE(sw);
    EXPECT_EQ(sw->Result, 0);
    // Switching the camera keeps the same memory id, so the client's channel stays in place.
    EXPECT_EQ(sw->MemID, live->MemID);
    auto stop = c.command(conn.session, RCTL_CMD_LiveStop, 2);
    ASSERT_TRUE(stop);
    EXPECT_EQ(stop->Result, 0);
    auto audio = c.command(conn.session, RCTL_CMD_AudioPostStart, 1);
    ASSERT_TRUE(audio);
    EXPECT_EQ(audio->Result, -1); // audio post is not simulated
}

// The live log: a start once the stream's channel is answered, a switch stops the old camera
// and starts the new one, the stop command and a dropped connection end it; every event also
// reaches the callback, in the same order.
TEST(Recorder, LogsEachLiveSessionsStartAndStop)
{
    // The callback runs on recorder threads, hence the mutex around `told`.
    std::mutex lock;
    std::vector<LiveSessionEvent> told;
    Options o = smallRecorder();
    o.onLiveSession = [&](const LiveSessionEvent& e) {
        std::lock_guard lk(lock);
        told.push_back(e);
    };
    Recorder rec(o);
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    Client c;
    const auto conn = c.connect(rec.port(), "viewer", "s3cret-Pass");
    ASSERT_EQ(conn.result, 0);
    ASSERT_EQ(c.command(conn.session, RCTL_CMD_LiveStart, 1)->Result, 0);
    ASSERT_EQ(c.command(conn.session, RCTL_CMD_SwitchChannel, 2)->Result, 0);
    ASSERT_EQ(c.command(conn.session, RCTL_CMD_LiveStop, 2)->Result, 0);
    ASSERT_EQ(c.command(conn.session, RCTL_CMD_LiveStart, 1)->Result, 0);
    // Dropping the connections ends the second live start; the loop then polls for up to 10
    // seconds until all six events are logged.
    rec.dropConnections();
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (rec.liveSessions().size() < 6 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(10ms);
    const auto log = rec.liveSessions();
    struct Want {
        int camera;
        bool start;
    };
    // A start and a stop for camera 1, for camera 2 after the switch, and for camera 1 again.
    const Want want[] = { { 1, true }, { 1, false }, { 2, true }, { 2, false }, { 1, true }, { 1, false } };
    ASSERT_EQ(log.size(), std::size(want));
    for (std::size_t i = 0; i < log.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(log[i].camera, want[i].camera);
        EXPECT_EQ(log[i].start, want[i].start);
        if (i > 0)
            EXPECT_GE(log[i].monotonicMs, log[i - 1].monotonicMs);
        if (!log[i].start)
            EXPECT_EQ(log[i].stream, log[i - 1].stream); // the stop of the start before it
    }
    std::lock_guard lk(lock);
    // The callback must have seen the same events, matched one by one by their timestamps.
    ASSERT_EQ(told.size(), log.size());
    for (std::size_t i = 0; i < log.size(); ++i)
        EXPECT_EQ(told[i].monotonicMs, log[i].monotonicMs);
}

// Events go only to sessions that registered for them, as kind-2 notifications the
// remote-control client decodes.
TEST(Recorder, PushesEventsOnEventLinksOnly)
{
    Recorder rec(smallRecorder());
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    Client c;
    const auto conn = c.connect(rec.port(), "viewer", "s3cret-Pass");
    ASSERT_EQ(conn.result, 0);
    // `pushEvent` returns the number of sessions reached, 0 before any session registered with
    // SetEvent.
    EXPECT_EQ(rec.pushEvent(2, 8193, 1700000000), 0); // not registered yet
    auto ev = c.command(conn.session, RCTL_CMD_SetEvent, 1);
    ASSERT_TRUE(ev);
    EXPECT_EQ(rec.stats().eventLinks, 1u);
    EXPECT_EQ(rec.pushEvent(2, 8193, 1700000000), 1);
    // The event arrives as a data notice whose payload parses as a remote-control notification.
    auto m = c.app.wait(kernel::mct::VTC_Msg_Data, 10000ms);
    ASSERT_TRUE(m);
    const auto n = m->as<VTCDataNotice>();
    const auto note = rctl_ParseNotify(std::span<const uint8_t>(n.data, n.length));
    ASSERT_TRUE(note);
    EXPECT_EQ(note.value.kind, kNotifyRemoteEvent);
    EXPECT_EQ(note.value.event.channel, 2);
    EXPECT_EQ(note.value.event.event, 8193u);
    EXPECT_EQ(note.value.event.time, 1700000000u);
    EXPECT_EQ(rec.stats().eventsPushed, 1u);
}

TEST(Recorder, StreamsTheCamerasFramesIntoAMediaCache)
{
    using namespace kernel::media;
    // The test sets up the media pools and the cache itself. The recorder only writes into the
    // cache through the channel.
    ASSERT_EQ(MPM_Init(64, 512, 64), 0);
    const int32_t cache = MPM_Create_Media_Cache(8, 32);
    ASSERT_GT(cache, 0);
    std::vector<std::vector<uint8_t>> frames;
    std::vector<bool> keys;
    {
        Recorder rec(smallRecorder());
        std::string error;
        ASSERT_TRUE(rec.start(&error)) << error;
        Client c;
        // The reader session is registered before the stream starts.
        const int32_t reader = MPM_RegisterSession(cache, 2, kSessionReader, 1, c.app.id);
        ASSERT_GT(reader, 0);
        const auto conn = c.connect(rec.port(), "viewer", "s3cret-Pass");
        ASSERT_EQ(conn.result, 0);
        auto live = c.command(conn.session, RCTL_CMD_LiveStart, 2);
        ASSERT_TRUE(live);
        ASSERT_EQ(live->Result, 0);

        // The channel targets the test's cache with the memory id from the live answer.
        VTCChannelHandleRecord h { c.openChannel(conn.session, live->MemID, cache) };
        ASSERT_NE(h.channelHandle, 0u);

        // Up to 1000 polls spaced 10 ms apart, stopping at 12 frames.
        for (int i = 0; i < 1000 && frames.size() < 12; ++i) {
            MediaVideoFrame* f = nullptr;
            if (MPM_GetVideoFrame(reader, f) != 0 || !f) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            EXPECT_EQ(f->m_VF_pFirstBuffer->m_MB_ulStreamType, stream_type::kH264);
            std::vector<uint8_t> bytes;
            // A frame may span a chain of buffers; their used bytes together must equal the frame
            // size.
            for (MediaBuffer* b = f->m_VF_pFirstBuffer; b; b = b->m_MB_pNext)
                bytes.insert(bytes.end(), b->m_MB_pData, b->m_MB_pData + b->m_MB_ulBytesUsed);
            EXPECT_EQ(bytes.size(), f->m_VF_ulVideoFrameSize);
            keys.push_back(f->m_VF_bKeyFrame == 1);
            frames.push_back(std::move(bytes));
            MPM_PutVideoFrame(reader, f);
        }
        EXPECT_GE(rec.stats().videoFrames, frames.size());

        // Garbage frames keep arriving as frames, but their bytes are no H.264.
        Faults garbage;
        garbage.garbageFrames = true;
        rec.setFaults(garbage);
        int garbled = 0;
        for (int i = 0; i < 1000 && garbled < 3; ++i) {
            MediaVideoFrame* f = nullptr;
            if (MPM_GetVideoFrame(reader, f) != 0 || !f) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            const uint8_t* b = f->m_VF_pFirstBuffer->m_MB_pData;
            // Accepts 00 00 01 or 00 00 00 01 at the start, and any frame of fewer than 4 bytes
            // counts as garbled. Three garbled frames must arrive before the loop's 1000 polls run
            // out.
            const bool startCode
                = f->m_VF_ulVideoFrameSize >= 4 && b[0] == 0 && b[1] == 0 && (b[2] == 1 || b[3] == 1);
            garbled += startCode ? 0 : 1;
            MPM_PutVideoFrame(reader, f);
        }
        EXPECT_EQ(garbled, 3);
        // The channel is closed and the reader unregistered inside the block, before the recorder
        // is destroyed; the cache and the pools are torn down after it.
        ASSERT_TRUE(c.send(kernel::mct::VTC_Msg_CloseChannel, h));
        EXPECT_TRUE(c.app.wait(kernel::mct::VTC_Msg_CloseChannel_Result));
        MPM_UnregisterSession(reader);
    }
    MPM_Destroy_Cache(cache);
    MPM_Deinit();

    ASSERT_EQ(frames.size(), 12u);
    // The checks on the collected frames run after the recorder and the pools are gone.
    EXPECT_TRUE(keys.front()); // the stream opens at a key frame
    // What arrived decodes (ffmpeg as the independent decoder) to camera 2's green.
    dv::test::TempDir dir;
    {
        std::ofstream out(dir / "got.h264", std::ios::binary);
        // Writes the frames back to back as a raw H.264 stream, which ffmpeg decodes to one 24-bit
        // RGB picture.
        for (const auto& f : frames)
            out.write(reinterpret_cast<const char*>(f.data()), std::streamsize(f.size()));
    }
    const auto r = dv::test::runProcess(
        { "ffmpeg", "-hide_banner", "-loglevel", "error", "-f", "h264", "-i", (dir / "got.h264").string(),
            "-frames:v", "1", "-f", "rawvideo", "-pix_fmt", "rgb24", (dir / "got.rgb").string() });
    ASSERT_EQ(r.exitCode, 0) << r.output;
    const auto px = dv::test::readBytes(dir / "got.rgb");
    // One rgb24 frame is 160 * 120 * 3 = 57600 bytes.
    ASSERT_EQ(px.size(), 160u * 120u * 3u);
    // Samples row 60, column 150, at byte (60*160 + 150)*3 = 29250. Green means high G with low R
    // and low B.
    const uint8_t* p = &px[(60 * 160 + 150) * 3];
    EXPECT_LT(p[0], 60);
    EXPECT_GT(p[1], 200);
    EXPECT_LT(p[2], 60);
}

TEST(Recorder, PlaybackStreamsOnlyWhileItsGroupPlaysStampedWithTheGroupsPosition)
{
    using namespace kernel::media;
    constexpr int64_t kBase = 1'700'000'000;
    auto archive = std::make_shared<simulator::archive::Archive>();
    // Camera 1 is recorded in two spans, base to base+100 and base+200 to base+300, with a gap
    // between them.
    archive->setIntervals(1, { { kBase, kBase + 100 }, { kBase + 200, kBase + 300 } });
    const int group = archive->createGroup();
    ASSERT_GT(group, 0);
    ASSERT_TRUE(archive->addToGroup(group, { 1 }));
    ASSERT_EQ(MPM_Init(64, 512, 64), 0);
    const int32_t cache = MPM_Create_Media_Cache(8, 32);
    ASSERT_GT(cache, 0);
    std::vector<std::pair<int64_t, bool>> frames; // stamp, key
    {
        Options o = smallRecorder();
        o.archive = archive;
        Recorder rec(o);
        std::string error;
        ASSERT_TRUE(rec.start(&error)) << error;
        Client c;
        const int32_t reader = MPM_RegisterSession(cache, 2, kSessionReader, 1, c.app.id);
        ASSERT_GT(reader, 0);
        const auto conn = c.connect(rec.port(), "viewer", "s3cret-Pass");
        ASSERT_EQ(conn.result, 0);
        auto start = c.command(conn.session, RCTL_CMD_PlaybackStart, 1, uint32_t(group));
        ASSERT_TRUE(start);
        ASSERT_EQ(start->Result, 0);
        VTCChannelHandleRecord h { c.openChannel(conn.session, start->MemID, cache) };
        ASSERT_NE(h.channelHandle, 0u);
        // A playback stream whose group is not playing sends nothing, not even the first key
        // frame.
        EXPECT_EQ(rec.stats().videoFrames, 0u); // the group does not play yet

        // Play at 8 times from :95; the stream must cross the gap to :200.
        ASSERT_TRUE(archive->controlGroup(group, 2, 1, 8, kBase + 95));
        // Polls every 5 ms, up to 3000 times, until a frame stamped at base+200 or later has been
        // read.
        for (int i = 0; i < 3000 && (frames.empty() || frames.back().first < kBase + 200); ++i) {
            MediaVideoFrame* f = nullptr;
            if (MPM_GetVideoFrame(reader, f) != 0 || !f) {
                std::this_thread::sleep_for(5ms);
                continue;
            }
            // The stamp is the frame's seconds, which the recorder takes from the group's
            // position.
            frames.emplace_back(int64_t(f->m_VF_ulSec), f->m_VF_bKeyFrame == 1);
            MPM_PutVideoFrame(reader, f);
        }
        ASSERT_TRUE(c.send(kernel::mct::VTC_Msg_CloseChannel, h));
        EXPECT_TRUE(c.app.wait(kernel::mct::VTC_Msg_CloseChannel_Result));
        MPM_UnregisterSession(reader);
    }
    MPM_Destroy_Cache(cache);
    MPM_Deinit();

    ASSERT_FALSE(frames.empty());
    EXPECT_TRUE(frames.front().second); // from a key frame
    EXPECT_GE(frames.front().first, kBase + 95);
    EXPECT_GE(frames.back().first, kBase + 200);
    for (size_t i = 0; i < frames.size(); ++i) {
        const int64_t t = frames[i].first;
        // No stamp may fall in the gap from base+101 to base+199.
        EXPECT_TRUE(archive->recorded(1, t)) << t - kBase; // gaps are skipped
        if (i > 0) {
            // Stamps never go backwards across the jump over the gap.
            EXPECT_GE(t, frames[i - 1].first);
        }
    }
}

TEST(Recorder, SingleIFrameComesAsABufferTransfer)
{
    Recorder rec(smallRecorder());
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    Client c;
    const auto conn = c.connect(rec.port(), "viewer", "s3cret-Pass");
    ASSERT_EQ(conn.result, 0);
    auto r = c.command(conn.session, RCTL_CMD_SingleIFrame, 2);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->Result, 0);
    auto ann = c.app.wait(kernel::mct::VTC_Msg_BufferAnnounce);
    ASSERT_TRUE(ann);
    const auto a = ann->as<VTCBufferAnnounceNotice>();
    // The announce carries the tag and size; the client answers with a buffer of that size to copy
    // into.
    EXPECT_EQ(a.tag, 1024); // H.264, as the decoder pool names it
    ASSERT_GT(a.size, 4u);
    std::vector<uint8_t> block(a.size);
    VTCBufferAnswerRecord answer {};
    // The address of the test's own vector is passed; `block` stays alive until BufferDone
    // arrives.
    answer.bufferAddress = reinterpret_cast<uintptr_t>(block.data());
    answer.transferHandle = a.transferHandle;
    answer.cookie = 0x42;
    ASSERT_TRUE(c.send(kernel::mct::VTC_Msg_BufferAnswer, answer));
    auto done = c.app.wait(kernel::mct::VTC_Msg_BufferDone);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->as<VTCCodeHandle>().code, 0);
    // An H.264 key frame with its parameter sets in front.
    EXPECT_EQ(block[0], 0);
    EXPECT_EQ(block[1], 0);
    bool sps = false;
    for (std::size_t i = 0; i + 3 < block.size(); ++i)
        sps |= block[i] == 0 && block[i + 1] == 0 && block[i + 2] == 1 && (block[i + 3] & 0x1F) == 7;
    EXPECT_TRUE(sps);
}

TEST(Recorder, DroppedConnectionsEndTheSession)
{
    Recorder rec(smallRecorder());
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    Client c;
    const auto conn = c.connect(rec.port(), "viewer", "s3cret-Pass");
    ASSERT_EQ(conn.result, 0);
    rec.dropConnections();
    // Dropping the connections reaches the client as a session-lost error within 10 seconds.
    auto lost = c.app.wait(kernel::mct::VTC_Msg_Error, 10000ms);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->as<VTCCodeHandle>().code, vtc_code::kSessionLost);
    // The recorder takes logins again afterwards.
    EXPECT_EQ(c.connect(rec.port(), "viewer", "s3cret-Pass").result, 0);
}

TEST(Recorder, StalledRecorderAnswersNothingButKeepsTheSocket)
{
    Recorder rec(smallRecorder());
    std::string error;
    ASSERT_TRUE(rec.start(&error)) << error;
    Client c;
    const auto conn = c.connect(rec.port(), "viewer", "s3cret-Pass");
    ASSERT_EQ(conn.result, 0);
    Faults f;
    f.stall = true;
    rec.setFaults(f);
    CommandArgs args;
    args.CamID = 1;
    // The request is built without a request handle, since no response is expected.
    const auto bytes = rctl_BuildCommand(rctl_MakeCommand(RCTL_CMD_GetCapability, args).value);
    VTCRequestRecord r {};
    r.session = conn.session;
    r.length = uint16_t(bytes.size());
    std::memcpy(r.data, bytes.data(), bytes.size());
    ASSERT_TRUE(c.send(kernel::mct::VTC_Msg_Request, r));
    // No response within 600 ms, and no error either, so the session is still up.
    EXPECT_TRUE(c.app.quiet(kernel::mct::VTC_Msg_Response, 600ms));
    EXPECT_TRUE(c.app.quiet(kernel::mct::VTC_Msg_Error, 10ms)); // still connected
}

} // namespace
} // namespace simulator::recorder
