// The sending side: frames published into a media cache leave as whole messages, one write
// per pool record, straight from the records; acknowledgements pace them.
#include "kernel/memchan/tests/MemChanRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace kernel::memchan;
using namespace kernel::memchan::test;

namespace {

// One decoded message. Only the info struct matching `header.type` is filled, and `bytes` holds
// the payload that follows the header and info.
struct SentMessage {
    VTC_FrameHeader header;
    VTC_AudioInfo audio;
    VTC_VideoInfo video;
    std::vector<uint8_t> bytes;
};

// Splits what was written into messages; `ok` false when the bytes do not frame.
struct Wire {
    std::vector<SentMessage> messages;
    bool ok = true;
};

// Joins every write into one buffer and walks it message by message. The header comes first, then
// audio or video info whose length must equal `header.length`, then a payload whose size comes
// from the info. For stream blocks the payload size is `header.length`, and other types, such as
// replies, carry none. Any unpack failure or payload overrun returns what was parsed so far with
// `ok` false.
Wire parse(const std::vector<std::vector<uint8_t>>& writes)
{
    std::vector<uint8_t> all;
    for (const auto& w : writes)
        append(all, w);
    Wire out;
    std::size_t pos = 0;
    // The info body a frame's header announces.
    auto info = [&](const SentMessage& m, auto& into, std::size_t infoBytes, auto unpack) {
        // `n` is the number of bytes left from `pos`, passed to the unpacker so it can refuse a
        // truncated info body.
        std::size_t n = all.size() - pos;
        if (m.header.length != infoBytes || unpack(into, std::span(all).subspan(pos), n) != 0)
            return false;
        pos += infoBytes;
        return true;
    };
    // Messages must tile the buffer exactly. A header that starts in the trailing bytes and cannot
    // unpack ends the parse with `ok` false.
    while (pos < all.size()) {
        SentMessage m;
        std::size_t n = all.size() - pos;
        if (VTC_UnpackFrameHeader(m.header, std::span(all).subspan(pos), n) != 0) {
            out.ok = false;
            return out;
        }
        pos += kFrameHeaderBytes;
        uint64_t bytes = 0;
        if (m.header.type == kMsgAudioFrame) {
            if (!info(m, m.audio, kAudioInfoBytes, VTC_UnpackAudioInfo))
                return out.ok = false, out;
            bytes = m.audio.totalLength;
        } else if (m.header.type == kMsgVideoFrame) {
            if (!info(m, m.video, kVideoInfoBytes, VTC_UnpackVideoInfo))
                return out.ok = false, out;
            bytes = m.video.frameSize;
        } else if (m.header.type == kMsgStreamBlock) {
            bytes = m.header.length;
        }
        if (bytes > all.size() - pos)
            return out.ok = false, out;
        m.bytes.assign(all.begin() + long(pos), all.begin() + long(pos + bytes));
        pos += bytes;
        out.messages.push_back(std::move(m));
    }
    return out;
}

// Checks the payload pattern the publish helpers write, where byte i is `tag + i` wrapped to eight
// bits. An empty payload always passes.
bool follows(const std::vector<uint8_t>& bytes, uint8_t tag)
{
    for (std::size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i] != uint8_t(tag + i))
            return false;
    return true;
}

// Defaults give no acknowledgements, side 1, and option 1. With option 0, audio chains are given
// back unsent, as `AudioOffGivesChainsBackUnsent` shows.
struct SendOptions {
    uint8_t ack = 0;
    uint8_t side = 1;
    uint8_t option = 1;
    uint32_t audioSlots = 8;
    uint32_t videoSlots = 8;
};

// A cache with a writer playing audio capture, and a started sending channel reading it.
class SendRig : public CacheChannelRig {
public:
    // Builds a sending cache channel with id 4, sets its option, registers a writer session on the
    // cache, then starts the channel. `ok` stays true only if each step succeeds in turn.
    explicit SendRig(SendOptions o = {})
        : CacheChannelRig({ .direction = kDirectionSend,
            .ack = o.ack,
            .side = o.side,
            .channelId = 4,
            .audioSlots = o.audioSlots,
            .videoSlots = o.videoSlots })
    {
        // The channel's reader is on the cache before the writer, so it sees every frame.
        ok = ok && VTCMem_SetChannelOption(channel, o.option) == 0;
        session = MPM_RegisterSession(cache, 1, kSessionWriter, 0, kRigModule + 1);
        ok = ok && session > 0 && VTCMem_StartChannel(channel) == 0;
    }

    // A chain of `size` bytes (as many records as it needs), bytes (tag + i).
    bool publishAudio(uint32_t size, uint8_t tag)
    {
        // The `do` loop takes at least one record even for a size of 0. Each record gets
        // `min(left, capacity)` bytes, so 5000 bytes with 2112-byte records become 2112 + 2112 +
        // 776. The payload pattern continues across records through `done`.
        MediaAudioFrame* head = nullptr;
        MediaAudioFrame* tail = nullptr;
        uint32_t done = 0;
        do {
            MediaAudioFrame* f = nullptr;
            if (MPM_GetAudioFrame(session, f) != 0)
                return false;
            f->m_AF_pData = f->m_AF_pPayload;
            f->m_AF_ulLength = std::min(size - done, f->m_AF_ulCapacity);
            for (uint32_t i = 0; i < f->m_AF_ulLength; ++i)
                f->m_AF_pData[i] = uint8_t(tag + done + i);
            done += f->m_AF_ulLength;
            f->m_AF_ulStreamType = 129;
            f->m_AF_ucMark = tag;
            f->m_AF_pPrev = tail;
            (tail ? tail->m_AF_pNext : head) = f;
            tail = f;
        } while (done < size);
        if (MPM_PutAudioFrame(session, head) == 0)
            return true;
        // A refused put leaves the chain with the writer, so each record is freed here. Without
        // this, the fill test would leak records and `allRecordsFree` would fail.
        for (MediaAudioFrame* f = head; f;) { // the cache is full: the chain stays ours
            MediaAudioFrame* next = f->m_AF_pNext;
            MPM_FreeAudioFrame(session, f);
            f = next;
        }
        return false;
    }

    // The tag goes into header word 0, which reaches the wire as `video.attributes[0]`. Each
    // 1600-byte-capacity buffer is filled with `min(left, capacity)` and chained, and
    // `m_VF_ulBufferCount` counts the links. A size of 0 produces a frame with no buffers.
    bool publishVideo(uint32_t size, bool key, uint8_t tag)
    {
        MediaVideoFrame* f = nullptr;
        if (MPM_GetVideoFrame(session, f) != 0)
            return false;
        f->m_VF_bKeyFrame = key ? 1 : 0;
        f->m_VF_ulHeader[0] = tag;
        f->m_VF_ulVideoFrameSize = size;
        MediaBuffer* last = nullptr;
        for (uint32_t done = 0; done < size;) {
            MediaBuffer* b = nullptr;
            if (MPM_GetMediaBuffer(session, b) != 0)
                return false;
            b->m_MB_pData = b->m_MB_pPayload;
            b->m_MB_ulBytesUsed = std::min(size - done, b->m_MB_ulCapacity);
            b->m_MB_ulStreamType = stream_type::kH264;
            for (uint32_t i = 0; i < b->m_MB_ulBytesUsed; ++i)
                b->m_MB_pData[i] = uint8_t(tag + done + i);
            done += b->m_MB_ulBytesUsed;
            b->m_MB_pPrev = last;
            (last ? last->m_MB_pNext : f->m_VF_pFirstBuffer) = b;
            last = b;
            ++f->m_VF_ulBufferCount;
        }
        // Only the final buffer is marked last, and there is none to mark when the size is 0.
        if (last)
            last->m_MB_bLast = 1;
        return MPM_PutVideoFrame(session, f) == 0;
    }

    // Completes writes, hands on pool notices and fires timers until nothing moves.
    void run()
    {
        // The 10000-step bound turns a channel that keeps rescheduling itself into a test failure
        // instead of a hang.
        for (int step = 0; step < 10000; ++step)
            if (pump() == Pumped::Nothing)
                return;
        ADD_FAILURE() << "the channel never settled";
    }

    // The receiver's reply (acknowledgement or reject) arriving on the connection.
    void reply(uint16_t type, uint16_t channelId, uint16_t seq)
    {
        // Fails the test when no read is outstanding, since there is then nowhere to deliver the
        // reply.
        ASSERT_TRUE(io.readOut) << "the sending connection always reads replies";
        const auto h = headerBytes(channelId, seq, type, 0);
        // The reply header is written into the outstanding read's buffer, the read is marked done,
        // and its completion is raised with exactly the header's size, so the connection sees a
        // whole reply in one read.
        std::memcpy(io.pendingRead.data(), h.data(), h.size());
        io.readOut = false;
        VTCMem_OnReadComplete(connection, h.size());
        run();
    }

    // True only when audio frame, media buffer and video frame counts are all back at their
    // totals.
    bool allRecordsFree()
    {
        MediaPoolCounts total, free;
        MPM_GetPoolCounts(total, free);
        return free.audioFrames == total.audioFrames && free.mediaBuffers == total.mediaBuffers
            && free.videoFrames == total.videoFrames;
    }
};

} // namespace

TEST(MemChannelSend, AudioChainsLeaveWholeInOrderOneWritePerRecord)
{
    SendRig rig;
    ASSERT_TRUE(rig.ok);
    // 160 and 320 bytes take one record each, and 5000 takes three records of 2112 + 2112 + 776.
    ASSERT_TRUE(rig.publishAudio(160, 1));
    ASSERT_TRUE(rig.publishAudio(5000, 2)); // 2112 + 2112 + 776
    rig.run();
    // The channel has already settled waiting on the cache, so this chain goes out only because
    // publishing it wakes the channel.
    ASSERT_TRUE(rig.publishAudio(320, 3)); // published while the channel waits: its notice resumes it
    rig.run();
    const Wire w = parse(rig.io.writes);
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.messages.size(), 3u);
    const uint32_t sizes[] = { 160, 5000, 320 };
    for (std::size_t i = 0; i < 3; ++i) {
        const SentMessage& m = w.messages[i];
        EXPECT_EQ(m.header.type, kMsgAudioFrame);
        EXPECT_EQ(m.header.channelId, 4);
        EXPECT_EQ(m.header.sequence, i);
        EXPECT_EQ(m.audio.totalLength, sizes[i]);
        EXPECT_EQ(m.audio.streamType, 129u);
        EXPECT_EQ(m.audio.mark, i + 1);
        EXPECT_TRUE(follows(m.bytes, uint8_t(i + 1))) << "message " << i;
    }
    EXPECT_EQ(w.messages[1].audio.single, 0);
    // Header and info body in one write, then one write per record.
    ASSERT_GE(rig.io.writes.size(), 4u);
    EXPECT_EQ(rig.io.writes[0].size(), kFrameHeaderBytes + kAudioInfoBytes);
    // Each message takes one write for header and info together, then one write per record. That
    // gives 1 + 1, 1 + 3 and 1 + 1, eight writes in all.
    EXPECT_EQ(rig.io.writes.size(), 2u + 4u + 2u);
    const VTCMemChannelStats st = VTCMem_ChannelStats(rig.channel);
    EXPECT_EQ(st.audioFrames, 3u);
    // `bytesSent` counts payload only: 160 + 5000 + 320 = 5480.
    EXPECT_EQ(st.bytesSent, 5480u);
    EXPECT_TRUE(rig.faults.empty());
    EXPECT_EQ(VTCMem_TransferState(rig.channel), kXferWaitCache) << "both sides wait for the cache";
}

TEST(MemChannelSend, VideoStartsAtAKeyFrameAndSplitsNoBytes)
{
    SendRig rig;
    ASSERT_TRUE(rig.ok);
    // The non-key frame published before any key frame is never sent. Sequence numbers span audio
    // and video together, so the three messages sent carry 0 to 2.
    ASSERT_TRUE(rig.publishVideo(700, false, 1)); // before the first key frame: not sent
    ASSERT_TRUE(rig.publishVideo(3300, true, 2));
    ASSERT_TRUE(rig.publishVideo(10, false, 3));
    ASSERT_TRUE(rig.publishAudio(100, 4));
    rig.run();
    const Wire w = parse(rig.io.writes);
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.messages.size(), 3u);
    std::vector<uint8_t> videoTags;
    for (const SentMessage& m : w.messages) {
        if (m.header.type != kMsgVideoFrame)
            continue;
        videoTags.push_back(uint8_t(m.video.attributes[0]));
        EXPECT_EQ(m.bytes.size(), m.video.frameSize);
        EXPECT_TRUE(follows(m.bytes, uint8_t(m.video.attributes[0])));
        EXPECT_EQ(m.video.streamType, stream_type::kH264);
    }
    EXPECT_EQ(videoTags, (std::vector<uint8_t> { 2, 3 }));
    EXPECT_EQ(w.messages[0].header.sequence, 0);
    EXPECT_EQ(w.messages[2].header.sequence, 2);
    // A second settle with nothing new published must write nothing, so no frame is sent twice.
    rig.io.writes.clear();
    rig.run();
    EXPECT_TRUE(rig.io.writes.empty());
}

TEST(MemChannelSend, AcknowledgementsPaceTheMessages)
{
    // With acknowledgements on, only one message is out at a time. The next is written only when
    // an acknowledgement arrives for this channel carrying the sequence of the message in flight.
    SendRig rig({ .ack = 1 });
    ASSERT_TRUE(rig.ok);
    for (uint8_t t = 1; t <= 3; ++t)
        ASSERT_TRUE(rig.publishAudio(200, t));
    rig.run();
    EXPECT_EQ(parse(rig.io.writes).messages.size(), 1u);
    EXPECT_EQ(VTCMem_TransferState(rig.channel), kXferAudioAck);

    rig.reply(kMsgAck, 4, 7); // not the number it waits for
    rig.reply(kMsgAck, 9, 0); // not its channel
    EXPECT_EQ(parse(rig.io.writes).messages.size(), 1u);
    rig.reply(kMsgAck, 4, 0);
    EXPECT_EQ(parse(rig.io.writes).messages.size(), 2u);
    // An acknowledgement for sequence 0 arriving again, after the channel has moved on to sequence
    // 1, is ignored.
    rig.reply(kMsgAck, 4, 0); // a repeat of an old acknowledgement
    EXPECT_EQ(parse(rig.io.writes).messages.size(), 2u);
    rig.reply(kMsgAck, 4, 1);
    const Wire w = parse(rig.io.writes);
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.messages.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w.messages[i].header.sequence, i);
        EXPECT_EQ(w.messages[i].audio.mark, i + 1);
    }
    // The last acknowledgement releases the final chain, after which every record is back in the
    // pool.
    rig.reply(kMsgAck, 4, 2);
    EXPECT_EQ(VTCMem_ChannelStats(rig.channel).audioFrames, 3u);
    EXPECT_TRUE(rig.allRecordsFree()) << "every confirmed chain went back to the pool";
}

TEST(MemChannelSend, AFullCacheDrainsInOrderOnceTheReceiverConfirms)
{
    // Four audio slots. While chain 1 waits for its acknowledgement, the writer tries to publish
    // seven more, and some fail with the cache full. `newest` records the last tag that was
    // actually accepted.
    SendRig rig({ .ack = 1, .audioSlots = 4 });
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(rig.publishAudio(50, 1));
    rig.run(); // chain 1 sent, waiting for its acknowledgement
    // The writer fills the cache (and more) while the receiver is slow.
    uint8_t newest = 1;
    for (uint8_t t = 2; t <= 8; ++t)
        if (rig.publishAudio(50, t))
            newest = t;
    // Acknowledges sequences in order for as long as the connection keeps a read outstanding,
    // letting the channel drain everything it holds.
    for (uint16_t seq = 0; seq < 10 && rig.io.readOut; ++seq)
        rig.reply(kMsgAck, 4, seq);
    const Wire w = parse(rig.io.writes);
    ASSERT_TRUE(w.ok);
    // At least four messages must have gone out, while the checks below leave open which middle
    // chains were reclaimed. What must hold is gapless sequences, strictly rising marks and an
    // intact payload for each message.
    ASSERT_GE(w.messages.size(), 4u);
    for (std::size_t i = 0; i < w.messages.size(); ++i) {
        EXPECT_EQ(w.messages[i].header.sequence, i) << "numbers count messages without gaps";
        if (i > 0) {
            EXPECT_GT(w.messages[i].audio.mark, w.messages[i - 1].audio.mark)
                << "no chain twice, none out of order";
        }
        EXPECT_TRUE(follows(w.messages[i].bytes, w.messages[i].audio.mark));
    }
    EXPECT_EQ(w.messages.back().audio.mark, newest) << "the newest chain is never lost";
    // Room again: the writer's next chain goes out after the others.
    ASSERT_TRUE(rig.publishAudio(50, 9));
    rig.run();
    const Wire after = parse(rig.io.writes);
    ASSERT_EQ(after.messages.size(), w.messages.size() + 1);
    EXPECT_EQ(after.messages.back().audio.mark, 9);
    // Acknowledging the last message frees its chain, so every record is back in the pool.
    rig.reply(kMsgAck, 4, after.messages.back().header.sequence);
    EXPECT_TRUE(rig.allRecordsFree());
}

TEST(MemChannelSend, AudioOffGivesChainsBackUnsent)
{
    SendRig rig({ .option = 0 });
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(rig.publishAudio(100, 1));
    ASSERT_TRUE(rig.publishAudio(100, 2));
    rig.run();
    EXPECT_TRUE(rig.io.writes.empty());
    EXPECT_EQ(VTCMem_ChannelStats(rig.channel).notSent, 2u);
    EXPECT_TRUE(rig.allRecordsFree());
}

TEST(MemChannelSend, ClosingMidMessageFinishesItThenReleases)
{
    SendRig rig;
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(rig.publishAudio(5000, 1));
    ASSERT_TRUE(rig.publishAudio(100, 2));
    // Let the header and the first record go out, then close with the second record's
    // write outstanding.
    while (rig.io.pendingWrites.empty() && pumpOnce(rig.io, rig.connection, nullptr) == Pumped::Timer) { }
    ASSERT_EQ(rig.io.pendingWrites.size(), 1u);
    VTCMem_OnWriteComplete(rig.connection, rig.io.pendingWrites.front());
    rig.io.pendingWrites.erase(rig.io.pendingWrites.begin());
    ASSERT_EQ(rig.io.pendingWrites.size(), 1u);
    ASSERT_EQ(VTCMem_CloseChannel(rig.channel), 0);
    // The close is deferred while a write still points into a cache record, so no event is raised
    // yet, and a second close is refused.
    EXPECT_TRUE(rig.events.empty()) << "closed only once the record is free";
    EXPECT_EQ(VTCMem_CloseChannel(rig.channel), kernel::base::kStatusInvalidOp) << "closed once";
    // The owner reopens the moment it hears of the close: the record must be free by then.
    VTCMemChannel* again = nullptr;
    Status reopened = kernel::base::kStatusInvalid;
    for (int step = 0; step < 1000 && rig.events.empty(); ++step)
        if (rig.pump() == Pumped::Nothing)
            break;
    EXPECT_EQ(rig.events, std::vector<int32_t> { kChannelClosed });
    // Reopens channel id 4 right after `kChannelClosed` arrives. This succeeds only if the close
    // had already freed the channel's record.
    reopened = VTCMem_OpenChannel(rig.connection, kChannelKindCache, rig.cache, 1, 4, {}, again);
    EXPECT_EQ(reopened, 0) << "the record is free when closed is reported";
    rig.run();
    const Wire w = parse(rig.io.writes);
    // The 5000-byte message in flight is written to the end so the receiver's framing stays whole.
    // The 100-byte chain behind it is never sent.
    ASSERT_TRUE(w.ok) << "the message in flight is finished, not cut";
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_TRUE(follows(w.messages[0].bytes, 1));
    EXPECT_EQ(rig.events, std::vector<int32_t> { kChannelClosed });
    // Hands the reopened channel to the rig only when the reopen succeeded.
    if (reopened == 0)
        rig.channel = again;
}

TEST(MemChannelSend, AStoppedChannelSendsAgainOnceStarted)
{
    SendRig rig;
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(rig.publishAudio(100, 1));
    rig.run();
    ASSERT_EQ(VTCMem_StopChannel(rig.channel), 0);
    rig.run();
    // Chain 2 stays in the cache while the channel is stopped, and it goes out after the restart
    // with sequence 1, followed by chain 3 with sequence 2.
    ASSERT_TRUE(rig.publishAudio(100, 2)); // published while stopped: waits in the cache
    rig.run();
    EXPECT_EQ(parse(rig.io.writes).messages.size(), 1u);
    ASSERT_EQ(VTCMem_StartChannel(rig.channel), 0);
    EXPECT_EQ(VTCMem_StartChannel(rig.channel), kernel::base::kStatusInvalidOp) << "started once";
    rig.run();
    ASSERT_TRUE(rig.publishAudio(100, 3));
    rig.run();
    const Wire w = parse(rig.io.writes);
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.messages.size(), 3u);
    for (uint16_t i = 0; i < 3; ++i) {
        EXPECT_EQ(w.messages[i].header.sequence, i);
        EXPECT_EQ(w.messages[i].audio.mark, i + 1);
    }
}

TEST(MemChannelSend, WithoutAcknowledgementsTheSidesTakeTurns)
{
    SendRig rig;
    ASSERT_TRUE(rig.ok);
    for (uint8_t t = 1; t <= 3; ++t) {
        ASSERT_TRUE(rig.publishAudio(100, t));
        // Only the first video frame is a key frame, and every chain and frame is published before
        // the channel runs. The order checked below is audio, video, audio, video, audio, video.
        ASSERT_TRUE(rig.publishVideo(300, t == 1, uint8_t(10 + t)));
    }
    rig.run();
    const Wire w = parse(rig.io.writes);
    ASSERT_TRUE(w.ok);
    std::vector<uint16_t> types;
    for (const SentMessage& m : w.messages)
        types.push_back(m.header.type);
    const std::vector<uint16_t> turns { kMsgAudioFrame, kMsgVideoFrame, kMsgAudioFrame, kMsgVideoFrame,
        kMsgAudioFrame, kMsgVideoFrame };
    EXPECT_EQ(types, turns);
}

TEST(MemChannelSend, RejectClosesTheChannelAndStopKeepsTheAcknowledgement)
{
    {
        SendRig rig({ .ack = 1 });
        ASSERT_TRUE(rig.ok);
        ASSERT_TRUE(rig.publishAudio(100, 1));
        rig.run();
        // A reject with a sequence other than the one in flight is ignored. The matching reject
        // raises `kChannelRejected` then `kChannelClosed`, frees every record and leaves the
        // connection still reading.
        rig.reply(kMsgReject, 4, 5); // another message's number: ignored
        EXPECT_TRUE(rig.events.empty());
        rig.reply(kMsgReject, 4, 0);
        EXPECT_EQ(rig.events, (std::vector<int32_t> { kChannelRejected, kChannelClosed }));
        EXPECT_TRUE(rig.allRecordsFree());
        EXPECT_TRUE(rig.io.readOut) << "the connection keeps reading";
    }
    {
        SendRig rig({ .ack = 1 });
        ASSERT_TRUE(rig.ok);
        ASSERT_TRUE(rig.publishAudio(100, 1));
        ASSERT_TRUE(rig.publishAudio(100, 2));
        rig.run();
        ASSERT_EQ(VTCMem_StopChannel(rig.channel), 0);
        // A stop while a message awaits its acknowledgement leaves the channel in `kXferAudioAck`.
        // It goes idle only once the acknowledgement arrives, and it sends nothing more.
        EXPECT_EQ(VTCMem_TransferState(rig.channel), kXferAudioAck);
        rig.reply(kMsgAck, 4, 0);
        EXPECT_EQ(VTCMem_TransferState(rig.channel), kXferIdle);
        EXPECT_EQ(parse(rig.io.writes).messages.size(), 1u) << "nothing after the stop";
        EXPECT_EQ(VTCMem_ChannelStats(rig.channel).audioFrames, 1u);
        EXPECT_EQ(rig.events, std::vector<int32_t> { kChannelStopped });
    }
}

TEST(MemChannelSend, StreamBlocksGoOutAsTheyArePublished)
{
    // Builds the setup by hand instead of through a rig: the pool manager, a memory-pool stream,
    // the library, a sending connection, and a stream channel with id 6, plus a writer opened on
    // the stream before the channel starts.
    ASSERT_EQ(MPM_Init(8, 8, 8), 0); // starts the memory-pool streams too
    const int32_t stream = MP_CreateStream(4096, 4);
    ASSERT_GT(stream, 0);
    FakeDataIo io;
    VTCMemConnection* connection = nullptr;
    VTCMemChannel* channel = nullptr;
    ASSERT_EQ(VTCMem_Init(1, 1, 1, kRigModule), 0);
    ASSERT_EQ(VTCMem_OpenConnection(0, kDirectionSend, io, {}, connection), 0);
    ASSERT_EQ(VTCMem_OpenChannel(connection, kChannelKindStream, stream, 1, 6, {}, channel), 0);
    const int32_t writer = MP_OpenStream(stream, 1, 2);
    ASSERT_GT(writer, 0);
    ASSERT_EQ(VTCMem_StartChannel(channel), 0);
    // Nothing published leaves the channel retrying on its timer: that ends a settle.
    auto settle = [&] {
        for (int step = 0; step < 100; ++step) {
            const Pumped p = pumpOnce(io, connection, nullptr);
            if (p == Pumped::Nothing
                || (p == Pumped::Timer && VTCMem_TransferState(channel) == kXferWaitStreamBuffer
                    && io.pendingWrites.empty()))
                return;
        }
    };
    settle();
    EXPECT_TRUE(io.writes.empty());
    for (uint8_t tag : { 10, 20 }) {
        // The blocks are 1010 and 1020 bytes, filled with the `follows` pattern starting at their
        // tags.
        uint32_t size = 1000u + tag;
        void* data = nullptr;
        ASSERT_EQ(MP_GetFrame(writer, size, data), 0);
        for (uint32_t i = 0; i < size; ++i)
            static_cast<uint8_t*>(data)[i] = uint8_t(tag + i);
        ASSERT_EQ(MP_PutFrame(writer, data), 0);
    }
    // The two blocks are only picked up when the channel's timer is queued by hand, and each goes
    // out as one `kMsgStreamBlock` message whose payload is exactly the block.
    io.timers.push_back(channel); // the 50 ms retry comes due
    settle();
    const Wire w = parse(io.writes);
    ASSERT_TRUE(w.ok);
    ASSERT_EQ(w.messages.size(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        EXPECT_EQ(w.messages[i].header.type, kMsgStreamBlock);
        EXPECT_EQ(w.messages[i].header.channelId, 6);
        EXPECT_EQ(w.messages[i].header.sequence, i);
        EXPECT_EQ(w.messages[i].bytes.size(), 1010u + 10 * i);
        EXPECT_TRUE(follows(w.messages[i].bytes, uint8_t(10 + 10 * i)));
    }
    EXPECT_EQ(VTCMem_ChannelStats(channel).streamBlocks, 2u);
    // Tears down in reverse order: connection, library, stream writer, stream, then pool manager.
    VTCMem_CloseConnection(connection);
    VTCMem_Deinit();
    MP_CloseStream(writer);
    MP_DestroyStream(stream);
    MPM_Deinit();
}
