/*
 * Exercises the media stream pool through its C-style API. A stream is created with a largest
 * frame size and a slot count, then opened as one writer and several readers. The writer passes
 * frames by get, fill and put; a reader gets, reads and puts back. Each test runs between MP_Init
 * and MP_Deinit and closes every endpoint before destroying its stream, which destroy requires. A
 * NoticeLog member captures the notices the pool sends, so tests can check who is told of new
 * frames or freed room.
 */
#include "kernel/media/MpStream.h"
#include "kernel/media/tests/NoticeLog.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kernel::media;
using kernel::media::test::NoticeLog;

namespace {

// Module id passed to every endpoint opened with notification; a reader opened with module 0 gets
// no notices, as the empty-stream test shows.
constexpr uint16_t kModule = 7;

class MpStreamTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(MP_Init(), 0); }
    void TearDown() override { EXPECT_EQ(MP_Deinit(), 0); }

    // Opens a writer (role 2) with orientation `oriented`; its start value is 2 for orientation 1
    // and 1 otherwise, and `user` comes back in notices sent to it, such as the writer-room notice
    // checked against 100.
    int32_t writer(int32_t stream, uint8_t oriented, uint32_t user = 100)
    {
        return MP_OpenStreamNotify(stream, oriented, oriented == 1 ? 2 : 1, 2, kModule, user);
    }
    // Opens a reader (role 1); start 2 makes the reader begin at the oldest queued frame, and
    // `user` and `module` are what its new-frame notices carry.
    int32_t reader(
        int32_t stream, uint8_t oriented, uint8_t start = 2, uint32_t user = 200, uint16_t module = kModule)
    {
        return MP_OpenStreamNotify(stream, oriented, start, 1, module, user);
    }
    // Publishes one frame whose first byte is `tag`; returns the get result.
    int32_t publish(int32_t w, uint8_t tag)
    {
        // Four bytes suffice since only the first byte carries the tag.
        uint32_t size = 4;
        void* data = nullptr;
        const int32_t r = MP_GetFrame(w, size, data);
        // A reclaimed result still hands out a slot, so the frame is filled and put just as on
        // plain success.
        if (r == 0 || r == kMpReclaimed) {
            static_cast<uint8_t*>(data)[0] = tag;
            EXPECT_EQ(MP_PutFrame(w, data), 0);
        }
        return r;
    }
    // Takes the next frame of a reader; returns its tag or -1.
    int read(int32_t r, void*& data)
    {
        // Readers ask with size 0; only the data pointer handed back is used.
        uint32_t size = 0;
        if (MP_GetFrame(r, size, data) != 0)
            return -1;
        return static_cast<uint8_t*>(data)[0];
    }
    int readAndGiveBack(int32_t r)
    {
        void* data = nullptr;
        // The frame is put back only if one was taken, so a failed read leaves nothing held.
        const int tag = read(r, data);
        if (tag >= 0)
            MP_PutFrame(r, data);
        return tag;
    }

    // Built with the fixture, so its sink is installed before SetUp runs and removed after
    // TearDown.
    NoticeLog notices;
};

} // namespace

TEST_F(MpStreamTest, RefusesSeventeenthReaderAndSecondWriter)
{
    // 16 is the largest frame in bytes (see the size-17 refusal in the last test) and 4 the slot
    // count.
    const int32_t s = MP_CreateStream(16, 4);
    ASSERT_GT(s, 0);
    std::vector<int32_t> readers;
    for (int i = 0; i < kMpMaxReaders; ++i) {
        readers.push_back(MP_OpenStream(s, 2, 1));
        ASSERT_GT(readers.back(), 0);
    }
    // With every reader place taken, one more reader is refused with a code distinct from the
    // second-writer refusal.
    EXPECT_EQ(MP_OpenStream(s, 2, 1), -33);
    const int32_t w = MP_OpenStream(s, 2, 2);
    ASSERT_GT(w, 0);
    EXPECT_EQ(MP_OpenStream(s, 2, 2), -32);
    // Orientation 3 is outside the accepted values, and an unknown stream id fails the same way.
    EXPECT_EQ(MP_OpenStream(s, 3, 1), -1);
    EXPECT_EQ(MP_OpenStream(9999, 2, 1), -1);
    // Destroy is refused while any endpoint is still open.
    EXPECT_EQ(MP_DestroyStream(s), -23);
    for (int32_t r : readers)
        EXPECT_EQ(MP_CloseStream(r), 0);
    EXPECT_EQ(MP_CloseStream(w), 0);
    // Closing a closed endpoint and destroying a destroyed stream each fail rather than succeeding
    // twice.
    EXPECT_EQ(MP_CloseStream(w), -5);
    EXPECT_EQ(MP_DestroyStream(s), 0);
    EXPECT_EQ(MP_DestroyStream(s), -4);
}

TEST_F(MpStreamTest, WriterWithoutReadersWaitsOrReclaimsByOrientation)
{
    // Runs the same fill-up once per orientation: with 3 slots and no readers, the fourth frame
    // finds no free slot.
    for (uint8_t oriented : { 1, 2 }) {
        const int32_t s = MP_CreateStream(16, 3);
        const int32_t w = writer(s, oriented);
        for (uint8_t i = 0; i < 3; ++i)
            ASSERT_EQ(publish(w, i), 0);
        if (oriented == 1) {
            // Orientation 1 makes the writer wait for room instead of taking back queued frames.
            EXPECT_EQ(publish(w, 3), kMpNothingNow);
        } else {
            // Orientation 2 instead takes a queued frame's slot and still hands it out, so frame 3
            // is written and one reclaim is counted.
            EXPECT_EQ(publish(w, 3), kMpReclaimed);
            EXPECT_EQ(mp_internal::stream(s)->reclaimedFrames, 1u);
            const int32_t r = reader(s, 2, 2); // oldest first
            EXPECT_EQ(readAndGiveBack(r), 1) << "frame 0 was reclaimed";
            EXPECT_EQ(MP_CloseStream(r), 0);
        }
        EXPECT_EQ(MP_CloseStream(w), 0);
        EXPECT_EQ(MP_DestroyStream(s), 0);
    }
}

TEST_F(MpStreamTest, EveryFrameReaderHoldsBackTheWriterUntilItGivesBack)
{
    // Two slots, a writer of orientation 2 and a reader of orientation 1.
    const int32_t s = MP_CreateStream(16, 2);
    const int32_t w = writer(s, 2, 100);
    const int32_t r = reader(s, 1, 2, 200);
    ASSERT_EQ(publish(w, 0), 0);
    ASSERT_EQ(publish(w, 1), 0);
    void* held = nullptr;
    ASSERT_EQ(read(r, held), 0);
    notices.clear();
    // The reader holds frame 0 and frame 1 is queued for it, so even a reclaiming writer gets no
    // slot, and no notice goes out at this point.
    EXPECT_EQ(publish(w, 2), kMpNothingNow);
    EXPECT_TRUE(notices.take().empty());
    const int32_t back = MP_PutFrame(r, held);
    // Either result is accepted; what counts is that the writer is then told of room under its
    // user value 100.
    EXPECT_TRUE(back == kMpFreed || back == kMpStillQueued) << back;
    EXPECT_TRUE(notices.has(kMpNoticeWriterRoom, 100));
    EXPECT_EQ(publish(w, 2), 0);
    // The reader still sees frames 1 and 2 in order: nothing it had not read was taken back.
    EXPECT_EQ(readAndGiveBack(r), 1);
    EXPECT_EQ(readAndGiveBack(r), 2);
    EXPECT_EQ(MP_CloseStream(r), 0);
    EXPECT_EQ(MP_CloseStream(w), 0);
    EXPECT_EQ(MP_DestroyStream(s), 0);
}

TEST_F(MpStreamTest, LosingReaderIsMovedAndItsHeldFrameIsFreedOnGiveBack)
{
    const int32_t s = MP_CreateStream(16, 3);
    const int32_t w = writer(s, 2);
    // A reader of orientation 2 on a writer of orientation 2, with three slots.
    const int32_t r = reader(s, 2, 2);
    ASSERT_EQ(publish(w, 0), 0);
    ASSERT_EQ(publish(w, 1), 0);
    ASSERT_EQ(publish(w, 2), 0);
    void* held = nullptr;
    ASSERT_EQ(read(r, held), 0); // holds frame 0, next is frame 1
    EXPECT_EQ(publish(w, 3), kMpReclaimed) << "frame 1 is reclaimed, frame 0 dropped";
    // Giving back a frame the queue has already dropped frees its slot at once.
    EXPECT_EQ(MP_PutFrame(r, held), kMpFreed);
    EXPECT_EQ(readAndGiveBack(r), 2) << "the reader moved past the reclaimed frame";
    EXPECT_EQ(readAndGiveBack(r), 3);
    EXPECT_EQ(MP_CloseStream(r), 0);
    EXPECT_EQ(MP_CloseStream(w), 0);
    EXPECT_EQ(MP_DestroyStream(s), 0);
}

TEST_F(MpStreamTest, ReaderOnEmptyStreamIsToldWhenAFrameArrives)
{
    const int32_t s = MP_CreateStream(16, 4);
    const int32_t w = writer(s, 2);
    // Both readers use start 2; only `told` carries kModule, while `silent` passes module 0.
    const int32_t told = reader(s, 2, 2, 300);
    const int32_t silent = reader(s, 2, 2, 301, 0);
    void* data = nullptr;
    // Both readers first find the stream empty; afterwards exactly one notice goes out, to the
    // reader opened with kModule.
    EXPECT_EQ(read(told, data), -1);
    EXPECT_EQ(read(silent, data), -1);
    notices.clear();
    ASSERT_EQ(publish(w, 5), 0);
    const auto sent = notices.take();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].code, kMpNoticeReaderFrame);
    EXPECT_EQ(sent[0].userValue, 300u);
    EXPECT_EQ(sent[0].moduleId, kModule);
    EXPECT_EQ(readAndGiveBack(silent), 5) << "a silent reader polls and finds it";
    EXPECT_EQ(readAndGiveBack(told), 5);
    for (int32_t e : { told, silent, w })
        EXPECT_EQ(MP_CloseStream(e), 0);
    EXPECT_EQ(MP_DestroyStream(s), 0);
}

TEST_F(MpStreamTest, GiveBackKeepsFrameQueuedWhileAnotherReaderStillNeedsAnOlderOne)
{
    const int32_t s = MP_CreateStream(16, 4);
    const int32_t w = writer(s, 2);
    // Both readers start at the oldest frame; `fast` runs ahead of `slow`.
    const int32_t fast = reader(s, 2, 2);
    const int32_t slow = reader(s, 2, 2);
    ASSERT_EQ(publish(w, 0), 0);
    ASSERT_EQ(publish(w, 1), 0);
    EXPECT_EQ(readAndGiveBack(fast), 0) << "slow still has frame 0 as next: stays queued";
    void* data = nullptr;
    ASSERT_EQ(read(fast, data), 1);
    // Frame 1 is still `slow`'s to read, so giving it back leaves it queued.
    EXPECT_EQ(MP_PutFrame(fast, data), kMpStillQueued);
    // The same pointer given back a second time finds nothing held.
    EXPECT_EQ(MP_PutFrame(fast, data), kMpNothingHeld);
    EXPECT_EQ(readAndGiveBack(slow), 0);
    EXPECT_EQ(readAndGiveBack(slow), 1);
    for (int32_t e : { fast, slow, w })
        EXPECT_EQ(MP_CloseStream(e), 0);
    EXPECT_EQ(MP_DestroyStream(s), 0);
}

TEST_F(MpStreamTest, ClosingTheLastReaderEmptiesTheQueue)
{
    const int32_t s = MP_CreateStream(16, 4);
    // Writer of orientation 1 and one reader; two frames get queued.
    const int32_t w = writer(s, 1);
    const int32_t r = reader(s, 2, 2);
    ASSERT_EQ(publish(w, 0), 0);
    ASSERT_EQ(publish(w, 1), 0);
    void* data = nullptr;
    ASSERT_EQ(read(r, data), 0);
    // Close is refused while the reader holds frame 0.
    EXPECT_EQ(MP_CloseStream(r), -1) << "a reader holding a frame cannot close";
    // No other reader needs frame 0, so its slot is freed.
    EXPECT_EQ(MP_PutFrame(r, data), kMpFreed);
    EXPECT_EQ(MP_CloseStream(r), 0);
    // After the last reader closes, the still-queued frame 1 is dropped too and all four slots are
    // free again.
    EXPECT_EQ(mp_internal::stream(s)->queue.size(), 0u);
    EXPECT_EQ(mp_internal::stream(s)->freeSlots.size(), 4u);
    EXPECT_EQ(MP_CloseStream(w), 0);
    EXPECT_EQ(MP_DestroyStream(s), 0);
}

TEST_F(MpStreamTest, WriterLimitsAndUnusedSlots)
{
    // Two slots of 16 bytes.
    const int32_t s = MP_CreateStream(16, 2);
    const int32_t w = writer(s, 2);
    uint32_t size = 17;
    void* data = nullptr;
    // A request over the frame size is refused without taking a slot, so both slots stay free.
    EXPECT_EQ(MP_GetFrame(w, size, data), kMpTooBig);
    EXPECT_EQ(mp_internal::stream(s)->freeSlots.size(), 2u);
    size = 16;
    ASSERT_EQ(MP_GetFrame(w, size, data), 0);
    EXPECT_EQ(MP_CloseStream(w), -34) << "a writer holding a slot cannot close";
    int other = 0;
    // Putting a pointer the writer never got is refused.
    EXPECT_EQ(MP_PutFrame(w, &other), kMpNotHeld);
    // MP_ReleaseFrame returns the slot without publishing it, which then lets the writer close.
    EXPECT_EQ(MP_ReleaseFrame(w, data), 0);
    EXPECT_EQ(MP_CloseStream(w), 0);
    // A closed endpoint gets the same no-frame result as an empty one.
    EXPECT_EQ(MP_GetFrame(w, size, data), kMpNothingNow) << "closed endpoint";
    EXPECT_EQ(MP_DestroyStream(s), 0);
}
