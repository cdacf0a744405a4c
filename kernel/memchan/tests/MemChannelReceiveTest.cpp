/*
 * Tests the receive side of a memory channel by playing a prepared byte stream into a `MemChanRig`
 * with a chosen read-completion size for each read, then checking the frames, faults, statistics,
 * replies and pool counts the rig records. `videoMessage` and `audioMessage` build whole messages
 * and `headerBytes` builds a bare header. `play` delivers the bytes, and a chunk function maps the
 * index of each completion to how many bytes that completion carries. Each case builds a fresh rig
 * and asserts `ok` before playing, so pool and channel state never carries over between cases.
 */
#include "kernel/memchan/tests/MemChanRig.h"

#include <gtest/gtest.h>

using namespace kernel::memchan;
using namespace kernel::memchan::test;

namespace {

// Builds a chunk function that ignores the completion index, so every read completes with at most
// `n` bytes.
auto fixedChunk(std::size_t n)
{
    return [n](std::size_t) { return n; };
}

// Builds a 3300-byte key video frame, then a 300-byte audio frame, then a 1-byte non-key video
// frame, all on channel 1 with sequences 0 to 2. The 3300 bytes span three 1600-byte media buffers
// (1600 + 1600 + 100), and the 1-byte frame tests the smallest non-empty payload.
std::vector<uint8_t> threeFrames()
{
    std::vector<uint8_t> wire;
    append(wire, videoMessage(1, 0, 3300, true, 10));
    append(wire, audioMessage(1, 1, 300, 20));
    append(wire, videoMessage(1, 2, 1, false, 30));
    return wire;
}

// Checks the exact result `threeFrames` must give under any split. `label` names the split in each
// failure message so a looping test shows which chunk size broke.
void expectThreeFrames(const MemChanRig& rig, const std::string& label)
{
    ASSERT_EQ(rig.frames.size(), 3u) << label;
    EXPECT_TRUE(rig.frames[0].video && rig.frames[0].intact && rig.frames[0].size == 3300) << label;
    EXPECT_EQ(rig.frames[0].links, 3u) << label;
    EXPECT_TRUE(!rig.frames[1].video && rig.frames[1].intact && rig.frames[1].size == 300) << label;
    EXPECT_TRUE(rig.frames[2].video && rig.frames[2].intact && rig.frames[2].size == 1) << label;
    EXPECT_TRUE(rig.faults.empty()) << label;
}

} // namespace

// Even with 65536-byte completions offered, every read must be at most 1600 bytes. Reads land
// directly in the current media buffer, so 3300 bytes take 1600 + 1600 + 100 and produce three
// links.
TEST(MemChannelReceive, ThreeThousandThreeHundredBytesFillThreeBuffersInOrder)
{
    MemChanRig rig;
    ASSERT_TRUE(rig.ok);
    rig.play(videoMessage(1, 0, 3300, true, 7), fixedChunk(65536));
    ASSERT_EQ(rig.frames.size(), 1u);
    EXPECT_TRUE(rig.frames[0].intact);
    EXPECT_EQ(rig.frames[0].links, 3u);
    EXPECT_TRUE(rig.frames[0].key);
    for (std::size_t s : rig.io.readSizes)
        EXPECT_LE(s, 1600u) << "reads go straight into one media buffer at a time";
}

TEST(MemChannelReceive, FramesSplitAcrossReadsArriveWhole)
{
    // The sizes cover single bytes, odd primes that do not line up with header or info boundaries,
    // and sizes one below, at and one above a 1600-byte buffer.
    for (std::size_t chunk : { 1, 2, 5, 7, 11, 12, 13, 47, 100, 1599, 1600, 1601, 4096 }) {
        MemChanRig rig;
        ASSERT_TRUE(rig.ok);
        rig.play(threeFrames(), fixedChunk(chunk));
        expectThreeFrames(rig, "chunk " + std::to_string(chunk));
    }
    // Alternates 5- and 7-byte completions by completion index to follow a header that arrives in
    // two parts.
    MemChanRig rig; // the documented 5-then-7 header
    std::vector<std::size_t> pattern { 5, 7 };
    rig.play(threeFrames(), [&](std::size_t i) { return pattern[i % 2]; });
    expectThreeFrames(rig, "5 then 7");
}

TEST(MemChannelReceive, HeaderAndInfoCutAtEveryByte)
{
    const auto wire = threeFrames();
    // Every cut from 1 up to one byte past the header and video info together. The first
    // completion therefore ends inside the header, inside the info, at their end, and one byte
    // into the payload.
    for (std::size_t cut = 1; cut < kFrameHeaderBytes + kVideoInfoBytes + 2; ++cut) {
        MemChanRig rig;
        ASSERT_TRUE(rig.ok);
        // First completion carries `cut` bytes, everything after comes in big links.
        rig.play(wire, [cut](std::size_t i) { return i == 0 ? cut : 65536; });
        expectThreeFrames(rig, "cut at " + std::to_string(cut));
    }
}

TEST(MemChannelReceive, GarbageBetweenFramesIsReportedNotSilent)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> garbage;
        ReceiveFault fault;
    };
    // Each garbage block is placed between two valid frames. The expected fault depends on which
    // check fails first: magic, message type, or an info length that does not match the type.
    const std::vector<Case> cases {
        { "random bytes", { 0xDE, 0xAD, 0xBE, 0xEF, 1, 2, 3, 4, 5, 6, 7, 8 }, ReceiveFault::BadMagic },
        { "swapped magic", headerBytes(1, 5, kMsgVideoFrame, 46), ReceiveFault::BadMagic },
        { "unknown type", headerBytes(1, 5, 77, 10), ReceiveFault::UnknownType },
        { "video info of 45 bytes", headerBytes(1, 5, kMsgVideoFrame, 45), ReceiveFault::BadInfoLength },
        { "audio info of 46 bytes", headerBytes(1, 5, kMsgAudioFrame, 46), ReceiveFault::BadInfoLength },
    };
    for (Case c : cases) {
        // Swapping the first two bytes of an otherwise valid header gives a header whose magic
        // check fails.
        if (std::string(c.name) == "swapped magic")
            std::swap(c.garbage[0], c.garbage[1]);
        MemChanRig rig;
        ASSERT_TRUE(rig.ok);
        std::vector<uint8_t> wire = videoMessage(1, 0, 2000, true, 1);
        // `before` is the stream offset where the garbage starts. The fault is expected at `before
        // + kFrameHeaderBytes`, the point just after the header-sized read that failed to parse.
        const uint64_t before = wire.size();
        append(wire, c.garbage);
        append(wire, videoMessage(1, 1, 2000, false, 2));
        // With 700-byte completions, the 2000-byte first frame spans several reads, so the fault
        // is found part-way through a later completion.
        rig.play(wire, fixedChunk(700));
        ASSERT_EQ(rig.frames.size(), 1u) << c.name;
        EXPECT_TRUE(rig.frames[0].intact) << c.name;
        ASSERT_EQ(rig.faults.size(), 1u) << c.name << ": reported once to the owner";
        EXPECT_EQ(rig.faults[0].fault, c.fault) << c.name;
        EXPECT_EQ(rig.faults[0].streamOffset, before + kFrameHeaderBytes) << c.name;
        // The fault is reported once through the owner callback and also kept in the connection
        // statistics.
        EXPECT_EQ(VTCMem_ConnectionStats(rig.connection).fault, c.fault) << c.name;
        EXPECT_FALSE(rig.io.readOut) << c.name << ": nothing more is read";
        MediaPoolCounts total, free;
        MPM_GetPoolCounts(total, free);
        // The second frame's buffers must not stay allocated once the stream is abandoned, so
        // every media buffer must be back in the pool.
        EXPECT_EQ(free.mediaBuffers, total.mediaBuffers) << c.name << ": no partial frame left behind";
    }
}

TEST(MemChannelReceive, LargeIFramesArriveWholeOrAreSkippedAndCounted)
{
    {
        RigOptions o;
        // Sixteen 1600-byte buffers hold 25600 bytes. A 24000-byte frame needs exactly 15, 30000
        // would need 19 and is dropped, and 1600 * 16 fills all 16.
        o.mediaBuffers = 16; // 25600 bytes in all
        o.ack = 1;
        MemChanRig rig(o);
        ASSERT_TRUE(rig.ok);
        std::vector<uint8_t> wire;
        append(wire, videoMessage(1, 0, 24000, true, 1)); // 15 buffers: fits the pool
        append(wire, videoMessage(1, 1, 30000, true, 2)); // more than the pool holds
        append(wire, videoMessage(1, 2, 1600 * 16, true, 3)); // exactly the pool
        append(wire, videoMessage(1, 3, 500, false, 4));
        // With acknowledgements on, the writes checked below must be one `kMsgAck` per sequence 0
        // to 3. That includes sequence 1, whose frame was dropped.
        rig.play(wire, fixedChunk(4096));
        ASSERT_EQ(rig.frames.size(), 3u);
        EXPECT_EQ(rig.frames[0].tag, 1);
        EXPECT_EQ(rig.frames[0].size, 24000u);
        EXPECT_EQ(rig.frames[1].tag, 3);
        EXPECT_EQ(rig.frames[1].links, 16u);
        EXPECT_EQ(rig.frames[2].tag, 4);
        for (const auto& f : rig.frames)
            EXPECT_TRUE(f.intact) << int(f.tag);
        EXPECT_EQ(VTCMem_ChannelStats(rig.channel).droppedTooLarge, 1u);
        EXPECT_TRUE(rig.faults.empty());
        // `consumed` equals the whole wire length, so the dropped frame's payload was still read
        // off the connection and discarded rather than left to desynchronise the stream.
        EXPECT_EQ(rig.consumed, wire.size()) << "the dropped frame's bytes were read and thrown away";
        // Every frame, the dropped one too, is confirmed so a waiting sender goes on.
        ASSERT_EQ(rig.io.writes.size(), 4u);
        for (uint16_t seq = 0; seq < 4; ++seq)
            EXPECT_EQ(rig.io.writes[seq], headerBytes(1, seq, kMsgAck, 0)) << seq;
    }
    MemChanRig limited;
    ASSERT_TRUE(limited.ok);
    // With channel limits of 5000, the 6000-byte frame is dropped and counted, and a frame of
    // exactly 5000 bytes still passes, so the limit is inclusive.
    ASSERT_EQ(VTCMem_SetChannelLimits(limited.channel, 5000, 5000), 0);
    std::vector<uint8_t> two;
    append(two, videoMessage(1, 0, 6000, true, 1));
    append(two, videoMessage(1, 1, 5000, true, 2));
    limited.play(two, fixedChunk(999));
    ASSERT_EQ(limited.frames.size(), 1u);
    EXPECT_EQ(limited.frames[0].tag, 2);
    EXPECT_EQ(VTCMem_ChannelStats(limited.channel).droppedTooLarge, 1u);
}

TEST(MemChannelReceive, ExhaustedPoolsMakeTheChannelWaitWithoutLosingBytes)
{
    RigOptions o;
    // Four buffers hold two 3000-byte frames, which take 1600 + 1400 bytes each. Six frames
    // therefore can only all arrive if the channel waits for buffers to come back instead of
    // dropping.
    o.mediaBuffers = 4;
    o.videoFrames = 2;
    o.videoSlots = 2;
    o.readerOriented = 1; // must see every frame: the writer cannot reclaim
    MemChanRig rig(o);
    ASSERT_TRUE(rig.ok);
    std::vector<uint8_t> wire;
    for (uint8_t i = 0; i < 6; ++i)
        append(wire, videoMessage(1, i, 3000, i == 0, uint8_t(10 * i)));
    // The reader takes frames only when the channel is stuck.
    rig.play(wire, fixedChunk(512), false);
    ASSERT_EQ(rig.frames.size(), 6u);
    for (uint8_t i = 0; i < 6; ++i) {
        EXPECT_EQ(rig.frames[i].tag, 10 * i);
        EXPECT_TRUE(rig.frames[i].intact) << int(i);
    }
    EXPECT_GT(VTCMem_ChannelStats(rig.channel).poolWaits, 0u);
    EXPECT_TRUE(rig.faults.empty());
}

TEST(MemChannelReceive, FullCacheWithoutReaderDropsOldestFramesAndCountsThem)
{
    RigOptions o;
    // Three video slots and no reader. Eight 1700-byte key frames leave the cache holding only the
    // last three, so 8 - 3 = 5 are reclaimed, while the channel still counts all eight as
    // received.
    o.videoSlots = 3;
    o.withReader = false;
    MemChanRig rig(o);
    ASSERT_TRUE(rig.ok);
    std::vector<uint8_t> wire;
    for (uint8_t i = 0; i < 8; ++i)
        append(wire, videoMessage(1, i, 1700, true, i));
    rig.play(wire, fixedChunk(4096));
    MediaCacheDrops drops;
    ASSERT_EQ(MPM_GetCacheDrops(rig.cache, drops), 0);
    EXPECT_EQ(drops.videoFramesReclaimed, 5u);
    EXPECT_EQ(VTCMem_ChannelStats(rig.channel).videoFrames, 8u);
    EXPECT_EQ(rig.consumed, wire.size());
    // A reader registered after the fact gets the oldest frame still queued, and its first header
    // word carries tag 5, the first of the surviving tags 5, 6 and 7.
    const int32_t late = MPM_RegisterSession(rig.cache, 2, kSessionReader, 1, 0);
    MediaVideoFrame* f = nullptr;
    ASSERT_EQ(MPM_GetVideoFrame(late, f), 0);
    EXPECT_EQ(f->m_VF_ulHeader[0], 5u) << "a late reader starts at the oldest queued key frame";
    MPM_PutVideoFrame(late, f);
    MPM_UnregisterSession(late);
}

TEST(MemChannelReceive, MessagesForAChannelNotOpenAreSkippedAndRejected)
{
    RigOptions o;
    o.ack = 1;
    MemChanRig rig(o);
    ASSERT_TRUE(rig.ok);
    // Channel 7 is not open. Its 1000-byte message must be skipped and answered with a
    // `kMsgReject` carrying its channel and sequence, and that reply comes before the `kMsgAck`
    // for channel 1's frame.
    std::vector<uint8_t> wire = videoMessage(7, 42, 1000, true, 1);
    append(wire, videoMessage(1, 0, 100, true, 2));
    rig.play(wire, fixedChunk(65536));
    ASSERT_EQ(rig.frames.size(), 1u);
    EXPECT_EQ(rig.frames[0].tag, 2);
    ASSERT_GE(rig.io.writes.size(), 2u);
    EXPECT_EQ(rig.io.writes[0], headerBytes(7, 42, kMsgReject, 0));
    EXPECT_EQ(rig.io.writes[1], headerBytes(1, 0, kMsgAck, 0));
    const auto stats = VTCMem_ConnectionStats(rig.connection);
    EXPECT_EQ(stats.messagesSkipped, 1u);
    EXPECT_EQ(stats.bytesSkipped, 1000u);
    EXPECT_EQ(stats.rejectsSent, 1u);
    std::size_t skipReads = 0;
    for (std::size_t s : rig.io.readSizes)
        if (s == 256 || s == 1000 % 256)
            ++skipReads;
    EXPECT_GE(skipReads, 4u) << "1000 bytes skipped in links of at most 256";
}

TEST(MemChannelReceive, AudioFramesChainAcrossRecords)
{
    MemChanRig rig;
    ASSERT_TRUE(rig.ok);
    // A 5000-byte audio frame split into 333-byte completions fills audio records of 2112 bytes
    // each, so the chain has three links.
    rig.play(audioMessage(1, 0, 5000, 3), fixedChunk(333));
    ASSERT_EQ(rig.frames.size(), 1u);
    EXPECT_FALSE(rig.frames[0].video);
    EXPECT_EQ(rig.frames[0].size, 5000u);
    EXPECT_EQ(rig.frames[0].links, 3u) << "2112 + 2112 + 776";
    EXPECT_TRUE(rig.frames[0].intact);
}

TEST(MemChannelReceive, EmptyFramesAcksAndStrayRepliesKeepTheConnectionGoing)
{
    RigOptions o;
    o.ack = 1;
    MemChanRig rig(o);
    ASSERT_TRUE(rig.ok);
    // A zero-length video frame is dropped and counted as empty. A stray acknowledgement, and a
    // reject for channel 9 on a receiving connection, are both consumed without raising a fault,
    // so the next frame still arrives.
    std::vector<uint8_t> wire = videoMessage(1, 0, 0, true, 1);
    append(wire, headerBytes(1, 3, kMsgAck, 0));
    append(wire, headerBytes(9, 3, kMsgReject, 0));
    append(wire, videoMessage(1, 1, 10, true, 2));
    rig.play(wire, fixedChunk(64));
    ASSERT_EQ(rig.frames.size(), 1u);
    EXPECT_EQ(rig.frames[0].tag, 2);
    EXPECT_EQ(VTCMem_ChannelStats(rig.channel).droppedEmpty, 1u);
    EXPECT_TRUE(rig.faults.empty());
}

TEST(MemChannelReceive, ClosingAChannelMidFrameGivesEverythingBack)
{
    MemChanRig rig;
    ASSERT_TRUE(rig.ok);
    std::vector<uint8_t> wire = videoMessage(1, 0, 5000, true, 1);
    append(wire, videoMessage(1, 1, 50, true, 2));
    // Deliver header, info and the start of the frame, then close the channel.
    const std::vector<uint8_t> first(wire.begin(), wire.begin() + 3000);
    rig.play(first, fixedChunk(1000));
    ASSERT_TRUE(rig.io.readOut) << "a read into the frame's buffers is out";
    ASSERT_EQ(VTCMem_CloseChannel(rig.channel), 0);
    // The close is reported straight away, even with a read outstanding.
    EXPECT_EQ(rig.events, std::vector<int32_t> { kChannelClosed });
    std::vector<uint8_t> rest(wire.begin() + 3000, wire.end());
    // The remaining bytes, including a complete second frame, produce no frames. The pool checks
    // that follow show the half frame's buffers and its video frame record were returned.
    rig.play(rest, fixedChunk(4096));
    EXPECT_TRUE(rig.frames.empty());
    EXPECT_TRUE(rig.faults.empty());
    MediaPoolCounts total, free;
    MPM_GetPoolCounts(total, free);
    EXPECT_EQ(free.mediaBuffers, total.mediaBuffers);
    EXPECT_EQ(free.videoFrames, total.videoFrames);
    // Cleared because the channel was already closed above.
    rig.channel = nullptr;
}

TEST(MemChannelReceive, ApiRefusesBadRecordsAndArguments)
{
    MemChanRig rig;
    ASSERT_TRUE(rig.ok);
    VTCMemChannel* ch = nullptr;
    // Checks, in order, that the API refuses channel kind 3, a second open of channel id 1, a
    // completion for a null connection, an unknown pool notice, a second `VTCMem_Init`, starting
    // an already started channel, and a second stop. Only the first stop raises an event.
    EXPECT_EQ(VTCMem_OpenChannel(rig.connection, 3, rig.cache, 2, 2, {}, ch), kernel::base::kStatusInvalid);
    EXPECT_EQ(VTCMem_OpenChannel(rig.connection, 1, rig.cache, 2, 1, {}, ch), kernel::base::kStatusExists);
    EXPECT_EQ(VTCMem_OnReadComplete(nullptr, 1), kernel::base::kStatusInvalid);
    EXPECT_EQ(VTCMem_OnPoolNotice(0x1111, 999), kernel::base::kStatusInvalid);
    EXPECT_EQ(VTCMem_Init(1, 1, 1, 1), kernel::base::kStatusExists);
    EXPECT_EQ(VTCMem_StartChannel(rig.channel), kernel::base::kStatusInvalidOp) << "already started";
    EXPECT_EQ(VTCMem_StopChannel(rig.channel), 0);
    EXPECT_EQ(VTCMem_StopChannel(rig.channel), kernel::base::kStatusInvalidOp);
    EXPECT_EQ(rig.events, std::vector<int32_t> { kChannelStopped });
}

TEST(MemChannelReceive, AStoppedChannelTakesFramesAgainOnceStarted)
{
    MemChanRig rig;
    ASSERT_TRUE(rig.ok);
    // Stopped before any data arrives. The whole message is consumed without a frame, and after a
    // restart the next message, with tag 2, comes through intact.
    ASSERT_EQ(VTCMem_StopChannel(rig.channel), 0);
    rig.play(videoMessage(1, 0, 100, true, 1), fixedChunk(65536));
    EXPECT_TRUE(rig.frames.empty()) << "a stopped channel takes nothing";
    ASSERT_EQ(VTCMem_StartChannel(rig.channel), 0);
    rig.play(videoMessage(1, 1, 100, true, 2), fixedChunk(65536));
    ASSERT_EQ(rig.frames.size(), 1u);
    EXPECT_EQ(rig.frames[0].tag, 2);
    EXPECT_TRUE(rig.frames[0].intact);
    EXPECT_TRUE(rig.faults.empty());
}
