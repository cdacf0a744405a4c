// The client role against the server role of the same module, over 127.0.0.1.
#include "VtcTestRig.h"

#include "kernel/media/MediaPoolManager.h"
#include "kernel/media/MpStream.h"
#include "kernel/memchan/FrameFormat.h"

namespace kernel::vtc::test {
namespace {

// Logs the client into the rig's own port, asking for the same acknowledgement setting on control
// and data, then waits for the recorder side's ServerSessionUp notice to learn the server's index
// for the session. If that notice never comes, serverSession stays 0, which the first test checks
// with EXPECT_NE.
struct Connected : VtcRig {
    explicit Connected(VTCSettings s = fastSettings(), uint8_t ack = 1)
        : VtcRig(s)
    {
        // With the default requester handle, the result carries 0x1234, as the first test checks;
        // the third and fourth arguments come back as controlAck and dataAck.
        result = connect("127.0.0.1", port, ack, ack);
        auto up = rec.wait(VTC_Msg_ServerSessionUp);
        if (up)
            serverSession = up->as<VTCServerSessionUpNotice>().session;
    }
    VTCConnectResult result {};
    uint16_t serverSession = 0;
};

// The recorder prepares a channel on one of its caches; the answer names the channel id the
// PC opens. No answer reads as result -1.
VTCServerOpenChannelResult prepareChannel(VtcRig& r, const VTCServerOpenChannelRecord& prep)
{
    // EXPECT rather than ASSERT because a fatal gtest assertion can only be used in a function
    // that returns void.
    EXPECT_TRUE(r.fromRec(VTC_Msg_ServerOpenChannel, prep));
    auto m = r.rec.wait(VTC_Msg_ServerOpenChannel_Result);
    EXPECT_TRUE(m) << "no answer to the prepare";
    // The fallback result of -1 lets the caller's ASSERT_EQ(result, 0) fail with a readable value
    // instead of reading an empty optional.
    return m ? m->as<VTCServerOpenChannelResult>() : VTCServerOpenChannelResult { -1, 0, 0, 0, 0 };
}

// The PC's start, stop or close of a channel and its answer; no answer reads as code -1.
VTCCodeHandle onChannel(VtcRig& r, uint16_t request, uint16_t answer, VTCChannelHandleRecord h)
{
    // Same reason as in prepareChannel: a non-void helper can only report failures through EXPECT.
    EXPECT_TRUE(r.fromApp(request, h));
    auto m = r.app.wait(answer);
    EXPECT_TRUE(m) << "no answer to " << request;
    return m ? m->as<VTCCodeHandle>() : VTCCodeHandle { -1, 0 };
}

// Thin wrappers that pair each request with its answer message type.
VTCCodeHandle startChannel(VtcRig& r, VTCChannelHandleRecord h)
{
    return onChannel(r, VTC_Msg_StartChannel, VTC_Msg_StartChannel_Result, h);
}

VTCCodeHandle closeChannel(VtcRig& r, VTCChannelHandleRecord h)
{
    return onChannel(r, VTC_Msg_CloseChannel, VTC_Msg_CloseChannel_Result, h);
}

// Stops and closes a started channel: the stop answers under the requester's handle, and the
// recorder hears of the close under its own.
void stopAndClose(VtcRig& r, VTCChannelHandleRecord h, uint32_t requesterHandle, uint32_t recorderHandle)
{
    // The stop must come before the close; the stop answer carries the requester's channel handle
    // given at open (0xCD in the video test).
    const VTCCodeHandle stopped = onChannel(r, VTC_Msg_StopChannel, VTC_Msg_StopChannel_Result, h);
    EXPECT_EQ(stopped.code, 0);
    EXPECT_EQ(stopped.handle, requesterHandle);
    EXPECT_EQ(closeChannel(r, h).code, 0);
    // The recorder's notice carries the handle it gave when preparing the channel (0x55 in the
    // video test, 0x57 in the audio test).
    auto closed = r.rec.wait(VTC_Msg_ServerChannelClosed);
    // A failed ASSERT here only leaves this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE
    // to stop the test as well.
    ASSERT_TRUE(closed);
    EXPECT_EQ(closed->as<VTCCodeHandle>().handle, recorderHandle);
}

TEST(VtcLoopback, LoginKeepsTheRequesterHandleAndNegotiatesAcknowledgements)
{
    // Runs once without and once with acknowledgements; the server is asked for the same value on
    // both connections.
    for (uint8_t ack : { 0, 1 }) {
        Connected r(fastSettings(), ack);
        ASSERT_TRUE(r.ok);
        EXPECT_NE(r.port, 0);
        EXPECT_EQ(r.result.result, 0);
        EXPECT_EQ(r.result.requesterHandle, 0x1234u);
        EXPECT_EQ(r.result.controlAck, ack);
        EXPECT_EQ(r.result.dataAck, ack);
        // A non-zero serverSession shows that the recorder side heard of the session.
        EXPECT_NE(r.serverSession, 0);
        // The extended reply allows option changes.
        VTCSetOptionRecord opt { r.result.session, 5, 0 };
        // The first change answers result 0 with the new value 5; the identical second request
        // answers 2.
        ASSERT_TRUE(r.fromApp(VTC_Msg_SetOption, opt));
        auto res = r.app.wait(VTC_Msg_SetOption_Result);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->as<VTCSetOptionResult>().result, 0);
        EXPECT_EQ(res->as<VTCSetOptionResult>().value, 5);
        ASSERT_TRUE(r.fromApp(VTC_Msg_SetOption, opt));
        res = r.app.wait(VTC_Msg_SetOption_Result);
        ASSERT_TRUE(res);
        EXPECT_EQ(res->as<VTCSetOptionResult>().result, 2); // already that value
    }
}

TEST(VtcLoopback, RequestsAndResponsesOfBothClasses)
{
    for (uint8_t ack : { 0, 1 }) {
        Connected r(fastSettings(), ack);
        ASSERT_EQ(r.result.result, 0);
        // Even rounds use Request, odd rounds Request51; they reach the recorder as ServerRequest
        // and ServerRequest2, and the answers come back as Response and Response51.
        for (int i = 0; i < 4; ++i) { // the single request record comes back every time
            const bool second = i % 2 == 1;
            VTCRequestRecord q {};
            q.requestHandle = 100 + i;
            q.cookie = 200 + i;
            q.session = r.result.session;
            // Only the first 512 bytes are filled; the notice must report 512, and data[511] must
            // equal uint8_t(511 + i), which is 0 for i = 1.
            q.length = 600; // cut to 512
            for (int k = 0; k < 512; ++k)
                q.data[k] = uint8_t(k + i);
            ASSERT_TRUE(r.fromApp(second ? VTC_Msg_Request51 : VTC_Msg_Request, q));
            auto got = r.rec.wait(second ? VTC_Msg_ServerRequest2 : VTC_Msg_ServerRequest);
            ASSERT_TRUE(got) << i;
            const auto n = got->as<VTCServerRequestNotice>();
            EXPECT_EQ(n.length, 512);
            EXPECT_EQ(n.data[511], uint8_t(511 + i));
            EXPECT_EQ(n.session, r.serverSession);
            VTCServerResponseRecord resp {};
            // The first four bytes of the response record are filled from the notice's replyKey;
            // the answer then comes back with this request's requestHandle and cookie.
            std::memcpy(&resp, &n.replyKey, 4);
            resp.length = 3;
            resp.data[0] = 'o';
            resp.data[1] = 'k';
            resp.data[2] = char('0' + i);
            ASSERT_TRUE(r.fromRec(VTC_Msg_ServerResponse, resp));
            auto answer = r.app.wait(second ? VTC_Msg_Response51 : VTC_Msg_Response);
            ASSERT_TRUE(answer) << i;
            const auto a = answer->as<VTCResponseNotice>();
            // The requester handle is the session's own (0x1234), not one from the request.
            EXPECT_EQ(a.requesterHandle, 0x1234u);
            EXPECT_EQ(a.requestHandle, 100u + i);
            EXPECT_EQ(a.cookie, 200u + i);
            EXPECT_EQ(a.length, 3);
            EXPECT_EQ(a.data[2], '0' + i);
        }
        // Data messages: more than the three records, each one given back after its
        // acknowledgement. The client's acknowledgement may reach the recorder after the
        // requester has read the message: a recorder short of records is told so and
        // sends again.
        for (int i = 0; i < 5; ++i) {
            VTCServerDataRecord d {};
            d.session = r.serverSession;
            d.length = 2;
            d.cookie = 9;
            d.data[0] = uint8_t(i);
            ASSERT_TRUE(r.fromRec(VTC_Msg_ServerData, d));
            std::optional<Msg> got;
            // Up to 100 rounds of a 50 ms wait on the requester; after each miss the recorder's
            // queue is checked for a refusal, and the message is sent again.
            for (int rounds = 0; rounds < 100 && !got; ++rounds) {
                got = r.app.wait(VTC_Msg_Data, 50ms);
                // The if-initializer yields nullopt once the message arrived, so the recorder's
                // queue is only polled after a miss.
                if (auto busy = got ? std::nullopt : r.rec.wait(VTC_Msg_Error, 5ms)) {
                    ASSERT_EQ(busy->as<VTCCodeHandle>().code, vtc_code::kServerNoDataRecord) << i;
                    ASSERT_TRUE(r.fromRec(VTC_Msg_ServerData, d));
                }
            }
            ASSERT_TRUE(got) << i;
            EXPECT_EQ(got->as<VTCDataNotice>().data[0], i);
            EXPECT_EQ(got->as<VTCDataNotice>().length, 2);
        }
        // Any refusal left unanswered by the loop above would show up here as an Error.
        EXPECT_TRUE(r.rec.quiet(VTC_Msg_Error, 200ms));
    }
}

TEST(VtcLoopback, RefusalsOfRequests)
{
    Connected r;
    ASSERT_EQ(r.result.result, 0);
    VTCRequestRecord q {};
    q.requestHandle = 77;
    q.session = 1; // not connected (free)
    // The error carries the request's own requestHandle, 77, so the requester can match it.
    ASSERT_TRUE(r.fromApp(VTC_Msg_Request, q));
    auto e = r.app.wait(VTC_Msg_Error);
    ASSERT_TRUE(e);
    EXPECT_EQ(e->as<VTCCodeHandle>().code, vtc_code::kNoSuchSession);
    EXPECT_EQ(e->as<VTCCodeHandle>().handle, 77u);
    // A payload longer than the record is dropped without an answer.
    std::vector<uint8_t> tooLong(525, 0);
    // Sent through MCT_SendMessage directly so the payload can be 525 bytes, more than the request
    // record; the send must be accepted, and the quiet check then shows no answer came.
    ASSERT_EQ(MCT_SendMessage(r.app.id, VTC_Msg_Request, 0, r.vtc, 0, 0, tooLong.data(), 525), 0);
    EXPECT_TRUE(r.app.quiet(VTC_Msg_Error, 200ms));
    // Disconnecting an unknown session answers 22 with the index.
    VTCSessionRecord d { 9, 0 };
    ASSERT_TRUE(r.fromApp(VTC_Msg_Disconnect, d));
    auto dr = r.app.wait(VTC_Msg_Disconnect_Result);
    ASSERT_TRUE(dr);
    EXPECT_EQ(dr->as<VTCCodeHandle>().code, vtc_code::kChannelNoSession);
    EXPECT_EQ(dr->as<VTCCodeHandle>().handle, 9u);
}

TEST(VtcLoopback, ChannelCarriesAVideoFrameIntoTheMediaCache)
{
    using namespace kernel::media;
    ASSERT_EQ(MPM_Init(16, 64, 16), 0);
    // A positive value is a valid cache id; it is destroyed after the rig's scope ends.
    const int32_t cache = MPM_Create_Media_Cache(4, 8);
    ASSERT_GT(cache, 0);
    {
        Connected r;
        ASSERT_EQ(r.result.result, 0);
        // The test reads, through this reader session, the frames the client writes into the
        // cache.
        const int32_t reader = MPM_RegisterSession(cache, 2, kSessionReader, 1, r.app.id);
        ASSERT_GT(reader, 0);

        // The fourth field, 0x55, comes back as the recorder's handle when the channel closes.
        const auto prepared = prepareChannel(r, { uint16_t(cache), 1, 2, 0x55, 0x66 });
        ASSERT_EQ(prepared.result, 0);
        // Prepared channel ids are 1001 or above.
        EXPECT_GE(prepared.channelId, 1001);

        // A channel id the recorder does not know is refused.
        VTCOpenChannelRecord wrong { r.result.session, uint16_t(prepared.channelId + 1), uint16_t(cache), 1,
            2, 0xAB };
        ASSERT_TRUE(r.fromApp(VTC_Msg_OpenChannel, wrong));
        auto wr = r.app.wait(VTC_Msg_OpenChannel_Result);
        ASSERT_TRUE(wr);
        EXPECT_EQ(wr->as<VTCOpenChannelResult>().code, vtc_code::kChannelRefused);
        EXPECT_EQ(wr->as<VTCOpenChannelResult>().channelHandle, 0u);

        // The refused channel's record is free by the time its answer is read.
        VTCOpenChannelRecord open { r.result.session, prepared.channelId, uint16_t(cache), 1, 2, 0xCD };
        ASSERT_TRUE(r.fromApp(VTC_Msg_OpenChannel, open));
        auto opened = r.app.wait(VTC_Msg_OpenChannel_Result);
        ASSERT_TRUE(opened);
        const auto o = opened->as<VTCOpenChannelResult>();
        ASSERT_EQ(o.code, 0);
        // The requester's handle 0xCD is echoed back; channelHandle is the module's own handle,
        // used for every later start, stop and close.
        EXPECT_EQ(o.requesterChannelHandle, 0xCDu);
        VTCChannelHandleRecord h { o.channelHandle };

        EXPECT_EQ(startChannel(r, h).code, 0);
        // Starting a channel that is already started is refused with kWrongChannelState.
        EXPECT_EQ(startChannel(r, h).code, vtc_code::kWrongChannelState);

        // One 3300-byte key frame from the recorder's side.
        std::vector<uint8_t> frame(memchan::kFrameHeaderBytes + memchan::kVideoInfoBytes);
        // The header fills the first kFrameHeaderBytes and the video info follows it; n is set to
        // the room for each part before each pack call.
        memchan::VTC_FrameHeader fh;
        fh.channelId = prepared.channelId;
        fh.type = memchan::kMsgVideoFrame;
        fh.length = memchan::kVideoInfoBytes;
        std::size_t n = memchan::kFrameHeaderBytes;
        memchan::VTC_PackFrameHeader(fh, frame, n);
        memchan::VTC_VideoInfo info;
        info.frameSize = 3300;
        info.keyFrame = 1;
        info.streamType = stream_type::kH264;
        n = memchan::kVideoInfoBytes;
        memchan::VTC_PackVideoInfo(info, std::span<uint8_t>(frame).subspan(memchan::kFrameHeaderBytes), n);
        // The 3300 payload bytes follow header and info, byte i being uint8_t(i * 7).
        for (int i = 0; i < 3300; ++i)
            frame.push_back(uint8_t(i * 7));
        // Sent from the recorder side, addressed by the prepared channel id.
        ASSERT_EQ(VTC_ServerSendMedia(prepared.channelId, frame), 0);
        MediaVideoFrame* f = nullptr;
        // Polls up to 500 times 10 ms; a non-zero return means no frame is ready yet.
        for (int i = 0; i < 500 && MPM_GetVideoFrame(reader, f) != 0; ++i)
            std::this_thread::sleep_for(10ms);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->m_VF_ulVideoFrameSize, 3300u);
        std::vector<uint8_t> got;
        // One frame's bytes may span several buffers linked by m_MB_pNext; they are joined and
        // compared with the last 3300 bytes sent, the payload without header and info.
        for (MediaBuffer* b = f->m_VF_pFirstBuffer; b; b = b->m_MB_pNext)
            got.insert(got.end(), b->m_MB_pData, b->m_MB_pData + b->m_MB_ulBytesUsed);
        EXPECT_TRUE(std::equal(got.begin(), got.end(), frame.end() - 3300));
        // Returns the frame to the pool so its buffers can be used again.
        MPM_PutVideoFrame(reader, f);
        // The acknowledgement frees the sender for the next frame.
        fh.sequence = 1;
        n = memchan::kFrameHeaderBytes;
        // Only the header is packed again with sequence 1; the info and payload after it stay as
        // they were.
        memchan::VTC_PackFrameHeader(fh, frame, n);
        kernel::base::Status s = kernel::base::kStatusBusy;
        // kStatusBusy means the previous frame is not yet acknowledged; retries for up to about 5
        // s.
        for (int i = 0; i < 500 && s == kernel::base::kStatusBusy; ++i) {
            s = VTC_ServerSendMedia(prepared.channelId, frame);
            if (s == kernel::base::kStatusBusy)
                std::this_thread::sleep_for(10ms);
        }
        EXPECT_EQ(s, 0);

        ASSERT_NO_FATAL_FAILURE(stopAndClose(r, h, 0xCD, 0x55));
        // After the close, the same handle no longer names an open channel.
        EXPECT_EQ(closeChannel(r, h).code, vtc_code::kNoOpenChannel) << "the handle is stale now";
        // The reader session is unregistered inside the scope, before the rig goes away; the cache
        // and pools are released only after that.
        MPM_UnregisterSession(reader);
    }
    MPM_Destroy_Cache(cache);
    MPM_Deinit();
}

TEST(VtcLoopback, UpSessionCarriesPostedAudioToTheRecordersCache)
{
    using namespace kernel::media;
    ASSERT_EQ(MPM_Init(64, 8, 8), 0);
    // The pools' notices reach the modules through the message framework, as in the kernel.
    MP_SetNotifySink([](uint16_t module, uint16_t code, uint32_t user) -> int32_t {
        // Forwards each notice as a message from the module to itself, with the user value as its
        // payload; a failed send reports -1.
        return MCT_SendMessage(module, code, 0, module, 0, 0, &user, sizeof user) == 0 ? 0 : -1;
    });
    const int32_t postCache = MPM_Create_Media_Cache(8, 0); // the PC's side
    const int32_t heardCache = MPM_Create_Media_Cache(8, 0); // the recorder's side
    ASSERT_GT(postCache, 0);
    ASSERT_GT(heardCache, 0);
    {
        VtcRig r(fastSettings(), 1, true, 1);
        ASSERT_TRUE(r.ok);
        VTCConnectRecord c {};
        // strncpy with size - 1 leaves the last byte of the zeroed record as the terminator.
        std::strncpy(c.host, "127.0.0.1", sizeof c.host - 1);
        std::strncpy(c.user, "abc", sizeof c.user - 1);
        std::strncpy(c.password, "xyz", sizeof c.password - 1);
        c.port = r.port;
        c.controlAck = c.dataAck = 1;
        c.requesterHandle = 0x42;
        // up = 1 makes this a sending session; the recorder's ServerSessionUp notice must report
        // it.
        c.up = 1;
        c.transferOption = 1; // audio on
        ASSERT_TRUE(r.fromApp(VTC_Msg_Connect, c));
        auto cr = r.app.wait(VTC_Msg_Connect_Result, 10000ms);
        ASSERT_TRUE(cr);
        const auto connected = cr->as<VTCConnectResult>();
        ASSERT_EQ(connected.result, 0);
        auto su = r.rec.wait(VTC_Msg_ServerSessionUp);
        ASSERT_TRUE(su);
        EXPECT_EQ(su->as<VTCServerSessionUpNotice>().up, 1);

        // The writer posts on the PC's cache as the requester; the reader takes from the
        // recorder's cache as the recorder.
        const int32_t writer = MPM_RegisterSession(postCache, 1, kSessionWriter, 0, r.app.id);
        const int32_t heard = MPM_RegisterSession(heardCache, 1, kSessionReader, 0, r.rec.id);
        ASSERT_GT(writer, 0);
        ASSERT_GT(heard, 0);

        // The fourth field, 0x57, is the recorder's handle that the close notice later carries.
        const auto prepared = prepareChannel(r, { uint16_t(heardCache), 1, 1, 0x57, 0x58 });
        ASSERT_EQ(prepared.result, 0);

        VTCOpenChannelRecord open { connected.session, prepared.channelId, uint16_t(postCache), 1, 1, 0xEF };
        ASSERT_TRUE(r.fromApp(VTC_Msg_OpenChannel, open));
        auto opened = r.app.wait(VTC_Msg_OpenChannel_Result);
        ASSERT_TRUE(opened);
        ASSERT_EQ(opened->as<VTCOpenChannelResult>().code, 0) << "a sending session takes a channel";
        VTCChannelHandleRecord h { opened->as<VTCOpenChannelResult>().channelHandle };
        ASSERT_EQ(startChannel(r, h).code, 0);

        // Three blocks of "captured" sound, one of them longer than a pool record.
        const uint32_t sizes[] = { 160, 3000, 160 };
        // Each block is built as a chain of pool frames; a block larger than one frame's capacity,
        // such as 3000 bytes, takes several frames.
        for (uint32_t k = 0; k < 3; ++k) {
            MediaAudioFrame* head = nullptr;
            MediaAudioFrame* tail = nullptr;
            for (uint32_t done = 0; done < sizes[k];) {
                MediaAudioFrame* f = nullptr;
                ASSERT_EQ(MPM_GetAudioFrame(writer, f), 0);
                // The data pointer is set to the start of the frame's own payload before filling.
                f->m_AF_pData = f->m_AF_pPayload;
                f->m_AF_ulLength = std::min(sizes[k] - done, f->m_AF_ulCapacity);
                for (uint32_t i = 0; i < f->m_AF_ulLength; ++i)
                    f->m_AF_pData[i] = uint8_t(k * 50 + done + i);
                done += f->m_AF_ulLength;
                f->m_AF_ulStreamType = 129;
                f->m_AF_ucMark = uint8_t(k);
                f->m_AF_pPrev = tail;
                (tail ? tail->m_AF_pNext : head) = f;
                tail = f;
            }
            // The whole chain is posted at once as one block.
            ASSERT_EQ(MPM_PutAudioFrame(writer, head), 0);
        }
        std::vector<std::vector<uint8_t>> got;
        // Polls for up to about 5 s until three chains have arrived; each arrives as one chain.
        for (int i = 0; i < 500 && got.size() < 3; ++i) {
            MediaAudioFrame* f = nullptr;
            if (MPM_GetAudioFrame(heard, f) != 0) {
                std::this_thread::sleep_for(10ms);
                continue;
            }
            std::vector<uint8_t> bytes;
            for (MediaAudioFrame* l = f; l; l = l->m_AF_pNext) {
                EXPECT_EQ(l->m_AF_ulStreamType, 129u);
                bytes.insert(bytes.end(), l->m_AF_pData, l->m_AF_pData + l->m_AF_ulLength);
            }
            // The head's mark equals the block index, so the blocks arrive whole and in order.
            EXPECT_EQ(f->m_AF_ucMark, got.size());
            got.push_back(std::move(bytes));
            MPM_PutAudioFrame(heard, f);
        }
        ASSERT_EQ(got.size(), 3u);
        for (uint32_t k = 0; k < 3; ++k) {
            ASSERT_EQ(got[k].size(), sizes[k]);
            for (uint32_t i = 0; i < sizes[k]; ++i)
                ASSERT_EQ(got[k][i], uint8_t(k * 50 + i)) << "block " << k << " byte " << i;
        }

        ASSERT_NO_FATAL_FAILURE(stopAndClose(r, h, 0xEF, 0x57));
        MPM_UnregisterSession(writer);
        MPM_UnregisterSession(heard);
    }
    // The sink is cleared before the caches are destroyed and the pools shut down.
    MP_SetNotifySink({});
    MPM_Destroy_Cache(postCache);
    MPM_Destroy_Cache(heardCache);
    MPM_Deinit();
}

TEST(VtcLoopback, BufferTransferAcceptedAndRefused)
{
    Connected r;
    ASSERT_EQ(r.result.result, 0);
    std::vector<uint8_t> block(3000);
    for (std::size_t i = 0; i < block.size(); ++i)
        block[i] = uint8_t(i * 13);
    VTCServerAnnounceRecord a {};
    a.session = r.serverSession;
    a.tag = 42;
    a.size = uint32_t(block.size());
    // Both roles run in this test's process, so the block's raw address serves as the source of
    // the transfer.
    a.bufferAddress = reinterpret_cast<uintptr_t>(block.data());
    a.cookie = 0xC0FFEE;
    ASSERT_TRUE(r.fromRec(VTC_Msg_ServerAnnounce, a));
    auto an = r.app.wait(VTC_Msg_BufferAnnounce);
    ASSERT_TRUE(an);
    const auto notice = an->as<VTCBufferAnnounceNotice>();
    EXPECT_EQ(notice.tag, 42);
    EXPECT_EQ(notice.size, 3000u);
    // The destination is sized from the announced size.
    std::vector<uint8_t> into(notice.size);
    VTCBufferAnswerRecord ans {};
    ans.bufferAddress = reinterpret_cast<uintptr_t>(into.data());
    ans.transferHandle = notice.transferHandle;
    ans.cookie = 0xBEEF;
    ASSERT_TRUE(r.fromApp(VTC_Msg_BufferAnswer, ans));
    auto done = r.app.wait(VTC_Msg_BufferDone);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->as<VTCCodeHandle>().code, 0);
    // The requester's done notice carries its own cookie, 0xBEEF; the recorder's result carries
    // 0xC0FFEE.
    EXPECT_EQ(done->as<VTCCodeHandle>().handle, 0xBEEFu);
    EXPECT_EQ(into, block);
    auto sent = r.rec.wait(VTC_Msg_ServerAnnounce_Result);
    ASSERT_TRUE(sent);
    EXPECT_EQ(sent->as<VTCCodeHandle>().code, 0);
    EXPECT_EQ(sent->as<VTCCodeHandle>().handle, 0xC0FFEEu);

    // Refused: the server hears 1 and nothing is written.
    a.cookie = 0xD00D;
    ASSERT_TRUE(r.fromRec(VTC_Msg_ServerAnnounce, a));
    an = r.app.wait(VTC_Msg_BufferAnnounce);
    ASSERT_TRUE(an);
    // Zeroed so any write from the refused transfer would show.
    std::fill(into.begin(), into.end(), 0);
    ans = {};
    ans.refuse = 1;
    ans.transferHandle = an->as<VTCBufferAnnounceNotice>().transferHandle;
    ans.cookie = 0xF00;
    ASSERT_TRUE(r.fromApp(VTC_Msg_BufferAnswer, ans));
    auto refused = r.rec.wait(VTC_Msg_ServerAnnounce_Result);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->as<VTCCodeHandle>().code, 1);
    EXPECT_EQ(refused->as<VTCCodeHandle>().handle, 0xD00Du);
    EXPECT_TRUE(r.app.quiet(VTC_Msg_BufferDone, 200ms));
    EXPECT_TRUE(std::all_of(into.begin(), into.end(), [](uint8_t b) { return b == 0; }));
    // The same handle cannot be answered twice.
    ASSERT_TRUE(r.fromApp(VTC_Msg_BufferAnswer, ans));
    done = r.app.wait(VTC_Msg_BufferDone);
    ASSERT_TRUE(done);
    EXPECT_EQ(done->as<VTCCodeHandle>().code, -1);
}

TEST(VtcLoopback, LogoutEndsBothSidesAndTheSessionIsReused)
{
    Connected r;
    ASSERT_EQ(r.result.result, 0);
    VTCSessionRecord d { r.result.session, 0 };
    ASSERT_TRUE(r.fromApp(VTC_Msg_Disconnect, d));
    auto res = r.app.wait(VTC_Msg_Disconnect_Result);
    ASSERT_TRUE(res);
    EXPECT_EQ(res->as<VTCCodeHandle>().code, 0);
    EXPECT_EQ(res->as<VTCCodeHandle>().handle, 0x1234u);
    auto down = r.rec.wait(VTC_Msg_ServerSessionDown);
    ASSERT_TRUE(down);
    EXPECT_EQ(down->as<VTCServerSessionDownNotice>().session, r.serverSession);
    // Again, with a shorter user name.
    auto again = r.connect("127.0.0.1", r.port, 1, 1, "ab", "c", 0x99);
    EXPECT_EQ(again.result, 0);
    EXPECT_EQ(again.requesterHandle, 0x99u);
}

TEST(VtcLoopback, ServerEndsASilentSession)
{
    VTCSettings s = fastSettings();
    s.serverSilenceLimit = 300ms; // the client's first keep-alive is 10 s away
    Connected r(s);
    ASSERT_EQ(r.result.result, 0);
    auto down = r.rec.wait(VTC_Msg_ServerSessionDown, 5000ms);
    ASSERT_TRUE(down);
    auto lost = r.app.wait(VTC_Msg_Error, 5000ms);
    ASSERT_TRUE(lost);
    EXPECT_EQ(lost->as<VTCCodeHandle>().code, vtc_code::kSessionLost);
    EXPECT_EQ(lost->as<VTCCodeHandle>().handle, 0x1234u);
}

TEST(VtcLoopback, ShortKeepAliveIntervalsKeepTheSession)
{
    // 0 names no interval; 2 asks for keep-alives more often than every second.
    struct Case {
        // interval is the keep-alive value asked for, silence the server's limit, and watch how
        // long the test looks for the session to end.
        uint16_t interval;
        std::chrono::milliseconds silence;
        std::chrono::milliseconds watch;
    };
    // The silence limit leaves room for a loaded machine; without keep-alives it still ends
    // the session well inside the watch.
    for (const Case c : { Case { 2, 4000ms, 6500ms }, Case { 0, 20000ms, 1500ms } }) {
        VTCSettings s = fastSettings();
        s.serverKeepAliveSeconds = c.interval;
        s.serverSilenceLimit = c.silence; // ends the session unless keep-alives come
        Connected r(s);
        ASSERT_EQ(r.result.result, 0);
        // Neither a session-lost error for the requester nor a ServerSessionDown for the recorder
        // may come during the watch.
        EXPECT_TRUE(r.app.quiet(VTC_Msg_Error, c.watch)) << c.interval;
        EXPECT_TRUE(r.rec.quiet(VTC_Msg_ServerSessionDown, 10ms)) << c.interval;
    }
}

TEST(VtcLoopback, ReadingGoesOnWhenNoticesCannotBeQueued)
{
    // Acknowledgements are off for this session.
    Connected r(fastSettings(), 0);
    ASSERT_EQ(r.result.result, 0);
    // More data messages than the requester's queue holds while it does not read: the
    // notices beyond 128 are dropped, and the records that held them come back.
    auto push = [&](uint8_t tag) {
        VTCServerDataRecord d {};
        d.session = r.serverSession;
        d.length = 1;
        d.data[0] = tag;
        for (int i = 0; i < 500; ++i) {
            if (r.fromRec(VTC_Msg_ServerData, d)) {
                auto e = r.rec.wait(VTC_Msg_Error, 15ms);
                if (!e)
                    return true;
                std::this_thread::sleep_for(5ms); // no free data record yet: again
                continue;
            }
            std::this_thread::sleep_for(5ms); // the module's queue is full
        }
        return false;
    };
    // 20 more messages than the requester's queue holds, all with tag 1.
    for (int i = 0; i < kQueueSlots + 20; ++i)
        ASSERT_TRUE(push(1));
    // Once the requester's queue is full the reader drops what is left; then empty the queue.
    const auto until = std::chrono::steady_clock::now() + 20s;
    // Waits up to 20 s for the requester's queue to reach kQueueSlots.
    while (
        kernel::mct::MCT_QueuedMessages(r.app.id) < kQueueSlots && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(10ms);
    ASSERT_GE(kernel::mct::MCT_QueuedMessages(r.app.id), kQueueSlots) << "the queue never filled";
    int seen = 0;
    while (r.app.wait(VTC_Msg_Data, 100ms))
        ++seen;
    // Between kQueueSlots - 8 and kQueueSlots messages may be read back.
    EXPECT_GE(seen, kQueueSlots - 8); // the queue was full: some were dropped
    EXPECT_LE(seen, kQueueSlots);
    // A last message tagged 0xEE must still get through once the queue is empty, so the reader
    // kept going.
    ASSERT_TRUE(push(0xEE));
    auto last = r.app.wait(VTC_Msg_Data);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->as<VTCDataNotice>().data[0], 0xEE);
    EXPECT_TRUE(r.app.quiet(VTC_Msg_Error, 100ms));
}

TEST(VtcLoopback, SecondStartAddsAReference)
{
    Connected r;
    uint16_t other = 0xAAAA;
    // A second VTC_Initial with null arguments while the module runs returns 0 and leaves the
    // caller's variable untouched.
    EXPECT_EQ(VTC_Initial(nullptr, nullptr, &other), 0);
    EXPECT_EQ(other, 0xAAAA);
    uint16_t id = 0;
    EXPECT_EQ(VTC_GetModuleID(&id), 0);
    EXPECT_EQ(id, r.vtc);
    // One VTC_Deinit only drops the reference added above; the rig's own reference keeps the
    // module running.
    EXPECT_EQ(VTC_Deinit(), 0);
    // Still running: a request is still answered.
    VTCSessionRecord d { 9, 0 };
    ASSERT_TRUE(r.fromApp(VTC_Msg_Disconnect, d));
    EXPECT_TRUE(r.app.wait(VTC_Msg_Disconnect_Result));
}

TEST(VtcLoopback, DeinitWithoutModule)
{
    // Without a rig nothing is running, so VTC_Deinit returns -1.
    EXPECT_EQ(VTC_Deinit(), -1);
}

} // namespace
} // namespace kernel::vtc::test
