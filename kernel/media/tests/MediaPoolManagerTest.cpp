/*
 * Exercises the media pool manager over shared pools started with 64 of each record. The areas
 * covered are caches drawing on a video-frame budget, writer and reader sessions, chained video
 * frames, audio frame chains, statistics and drop counts. It also checks the notifications sent to
 * a session's module with the user value given at registration. Each test removes the caches and
 * sessions it made, and many end by checking that all 64 buffers and frames are free again, which
 * catches leaks on read, refused, dropped or cleared frames. NoticeLog records notifications so a
 * test can check that a "nothing now" result (1) is later followed by a wake-up.
 */
#include "kernel/media/MediaPoolManager.h"
#include "kernel/media/MpStream.h"
#include "kernel/media/tests/NoticeLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kernel::media;
using kernel::media::test::NoticeLog;

namespace {

constexpr uint16_t kModule = 9;

class MediaPoolTest : public ::testing::Test {
protected:
    // Every fixture test starts the pools with 64 of each record and expects the stop to succeed,
    // so each test must release what it made.
    void SetUp() override { ASSERT_EQ(MPM_Init(64, 64, 64), 0); }
    void TearDown() override { EXPECT_EQ(MPM_Deinit(), 0); }

    // Writes one video frame of `size` bytes (byte i = tag + i) chained over buffers.
    int32_t writeVideo(int32_t session, uint32_t size, bool key, uint8_t tag)
    {
        // A video frame record is taken first; buffers are then taken one at a time and linked
        // into a doubly linked chain until size bytes are covered.
        MediaVideoFrame* f = nullptr;
        if (int32_t r = MPM_GetVideoFrame(session, f); r != 0)
            return r;
        f->m_VF_bKeyFrame = key ? 1 : 0;
        f->m_VF_ulHeader[0] = tag;
        MediaBuffer* last = nullptr;
        uint32_t done = 0;
        while (done < size) {
            MediaBuffer* b = nullptr;
            // On a buffer failure the frame is freed, which also gives back buffers already
            // chained to it, and 100 is added so callers can tell a buffer failure from a frame or
            // put failure.
            if (int32_t r = MPM_GetMediaBuffer(session, b); r != 0) {
                EXPECT_EQ(MPM_FreeVideoFrame(session, f), 0);
                return 100 + r;
            }
            b->m_MB_pData = b->m_MB_pPayload;
            // Each buffer takes at most its capacity, so with 1600-byte buffers 3300 bytes become
            // 1600, 1600 and 100.
            const uint32_t n = std::min(size - done, b->m_MB_ulCapacity);
            for (uint32_t i = 0; i < n; ++i)
                b->m_MB_pData[i] = uint8_t(tag + done + i);
            b->m_MB_ulBytesUsed = n;
            b->m_MB_ulStreamType = stream_type::kH264;
            (last ? last->m_MB_pNext : f->m_VF_pFirstBuffer) = b;
            b->m_MB_pPrev = last;
            last = b;
            ++f->m_VF_ulBufferCount;
            done += n;
        }
        // Only the final buffer is marked as the end; a size of 0 leaves the frame with no
        // buffers.
        if (last)
            last->m_MB_bLast = 1;
        // The declared size must equal the sum of bytes used, or the put is refused.
        f->m_VF_ulVideoFrameSize = size;
        return MPM_PutVideoFrame(session, f);
    }
    // Reads the next frame; returns its tag or -1, checks its bytes.
    int readVideo(int32_t session)
    {
        MediaVideoFrame* f = nullptr;
        // For a reader, get returns the next frame and put hands it back once read.
        if (MPM_GetVideoFrame(session, f) != 0)
            return -1;
        // The writer stored the tag in the first header word.
        const int tag = int(f->m_VF_ulHeader[0]);
        uint32_t seen = 0;
        for (MediaBuffer* b = f->m_VF_pFirstBuffer; b; b = b->m_MB_pNext) {
            for (uint32_t i = 0; i < b->m_MB_ulBytesUsed; ++i)
                EXPECT_EQ(b->m_MB_pData[i], uint8_t(tag + seen + i));
            seen += b->m_MB_ulBytesUsed;
        }
        EXPECT_EQ(seen, f->m_VF_ulVideoFrameSize);
        EXPECT_EQ(MPM_PutVideoFrame(session, f), 0);
        return tag;
    }
    MediaPoolCounts available()
    {
        // Only the free counts are returned; the totals are discarded.
        MediaPoolCounts total, free;
        MPM_GetPoolCounts(total, free);
        return free;
    }

    NoticeLog notices;
};

} // namespace

TEST_F(MediaPoolTest, CacheCountsAndTheVideoBudget)
{
    // Either count above 1024 is refused; the second count is drawn from the 64 video frames
    // shared by all caches.
    EXPECT_EQ(MPM_Create_Media_Cache(1025, 0), -1);
    EXPECT_EQ(MPM_Create_Media_Cache(0, 1025), -1);
    const int32_t a = MPM_Create_Media_Cache(8, 40);
    ASSERT_GT(a, 0);
    EXPECT_EQ(MPM_Create_Media_Cache(8, 25), -20) << "40 + 25 exceeds the 64 video frames";
    const int32_t b = MPM_Create_Media_Cache(8, 24);
    ASSERT_GT(b, 0);
    EXPECT_EQ(MPM_Destroy_Cache(a), 0);
    // A destroyed cache id is refused the second time.
    EXPECT_EQ(MPM_Destroy_Cache(a), -1);
    const int32_t c = MPM_Create_Media_Cache(8, 40);
    EXPECT_GT(c, 0) << "budget given back by the destroyed cache";
    EXPECT_EQ(MPM_Destroy_Cache(b), 0);
    EXPECT_EQ(MPM_Destroy_Cache(c), 0);
    EXPECT_EQ(MPM_Destroy_Cache(0), -1);
}

TEST_F(MediaPoolTest, AtMostOneHundredNinetyTwoCaches)
{
    std::vector<int32_t> ids;
    // Filling every cache id leaves no room for one more, even when no video frames are asked for.
    for (int i = 0; i < kMediaCacheCount; ++i) {
        ids.push_back(MPM_Create_Media_Cache(1, 0));
        ASSERT_GT(ids.back(), 0) << i;
    }
    EXPECT_EQ(MPM_Create_Media_Cache(1, 0), -1);
    for (int32_t id : ids)
        EXPECT_EQ(MPM_Destroy_Cache(id), 0);
}

TEST_F(MediaPoolTest, SessionArgumentsAndDestroyWhileOpen)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 4);
    // The second argument accepts 1 or 2 in these tests, the kind must be reader or writer, and
    // 500 is not a created cache.
    EXPECT_EQ(MPM_RegisterSession(cache, 3, kSessionReader, 1, kModule), -1);
    EXPECT_EQ(MPM_RegisterSession(cache, 2, 0, 1, kModule), -1);
    EXPECT_EQ(MPM_RegisterSession(500, 2, kSessionReader, 1, kModule), -1);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule);
    ASSERT_GT(w, 0);
    EXPECT_EQ(MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule), -17) << "one writer per cache";
    // A cache with an open session cannot be destroyed; a session id stops working once
    // unregistered.
    EXPECT_EQ(MPM_Destroy_Cache(cache), -23);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), -1);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
    EXPECT_EQ(MPM_UnregisterSession(0), -1);
}

TEST_F(MediaPoolTest, VideoChainsArriveWholeAndInOrder)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 8);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule);
    const int32_t r = MPM_RegisterSession(cache, 2, kSessionReader, 2, kModule);
    ASSERT_EQ(writeVideo(w, 3300, true, 10), 0);
    MediaVideoFrame* f = nullptr;
    ASSERT_EQ(MPM_GetVideoFrame(r, f), 0);
    // 3300 bytes over 1600-byte buffers need three buffers, the last holding 100.
    ASSERT_EQ(f->m_VF_ulBufferCount, 3u);
    EXPECT_EQ(f->m_VF_pFirstBuffer->m_MB_ulBytesUsed, 1600u);
    EXPECT_EQ(f->m_VF_pFirstBuffer->m_MB_pNext->m_MB_ulBytesUsed, 1600u);
    EXPECT_EQ(f->m_VF_pFirstBuffer->m_MB_pNext->m_MB_pNext->m_MB_ulBytesUsed, 100u);
    // These are the state codes a reader sees on the buffer and frame it holds.
    EXPECT_EQ(f->m_VF_pFirstBuffer->m_MB_ulState, 4u);
    EXPECT_EQ(f->m_VF_ulState, 6u);
    EXPECT_EQ(MPM_PutVideoFrame(r, f), 0);
    // Putting the frame back from the only reader returns all three buffers to the pool.
    EXPECT_EQ(available().mediaBuffers, 64u) << "buffers return when the only reader is done";
    EXPECT_EQ(MPM_UnregisterSession(r), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(MediaPoolTest, ReaderStartsAtAKeyFrame)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 8);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule);
    // The reader's user value 55 is what its notifications carry.
    const int32_t r = MPM_RegisterSession(cache, 2, kSessionReader, 55, kModule);
    ASSERT_EQ(writeVideo(w, 10, false, 1), 0);
    ASSERT_EQ(writeVideo(w, 10, false, 2), 0);
    MediaVideoFrame* f = nullptr;
    // Only non-key frames are queued, so the reader gets nothing now (1) and is left waiting for a
    // notification.
    EXPECT_EQ(MPM_GetVideoFrame(r, f), 1);
    notices.clear();
    ASSERT_EQ(writeVideo(w, 10, true, 3), 0);
    // The key frame wakes the waiting reader with the user value it registered.
    EXPECT_TRUE(notices.has(kNoticeVideoFrameReady, 55));
    ASSERT_EQ(writeVideo(w, 10, false, 4), 0);
    EXPECT_EQ(readVideo(r), 3) << "frames before the key frame never reach the reader";
    EXPECT_EQ(readVideo(r), 4);
    EXPECT_EQ(readVideo(r), -1);

    // A late reader starts at the newest queued key frame (start flag 1).
    ASSERT_EQ(writeVideo(w, 10, true, 5), 0);
    ASSERT_EQ(writeVideo(w, 10, false, 6), 0);
    const int32_t late = MPM_RegisterSession(cache, 2, kSessionReader, 56, kModule);
    EXPECT_EQ(readVideo(late), 5);
    EXPECT_EQ(MPM_UnregisterSession(late), 0);
    EXPECT_EQ(MPM_UnregisterSession(r), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
    EXPECT_EQ(available().videoFrames, 64u);
    EXPECT_EQ(available().mediaBuffers, 64u);
}

TEST_F(MediaPoolTest, ReadStateTellsALaggingReader)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 8);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule);
    const int32_t r = MPM_RegisterSession(cache, 2, kSessionReader, 2, kModule);
    ASSERT_EQ(writeVideo(w, 10, true, 1), 0);
    ASSERT_EQ(writeVideo(w, 10, false, 2), 0);
    // Frame 1 is unread and is a key frame.
    EXPECT_EQ(MPM_GetReadState(r), kReadStateKeyFrameWaiting) << "its next frame is a key frame";
    EXPECT_EQ(readVideo(r), 1);
    EXPECT_EQ(MPM_GetReadState(r), 0);
    ASSERT_EQ(writeVideo(w, 10, true, 3), 0);
    // Frame 2 is still next, but unread key frame 3 is queued behind it, and that sets the state
    // again.
    EXPECT_EQ(MPM_GetReadState(r), kReadStateKeyFrameWaiting);
    EXPECT_EQ(readVideo(r), 2);
    EXPECT_EQ(readVideo(r), 3);
    EXPECT_EQ(MPM_GetReadState(r), 0);
    // A writer session has no read state.
    EXPECT_EQ(MPM_GetReadState(w), -1);
    EXPECT_EQ(MPM_UnregisterSession(r), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(MediaPoolTest, ExhaustedBufferPoolSaysNothingNowAndWakesTheWriter)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 8);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 77, kModule);
    std::vector<MediaBuffer*> held;
    // Taking all 64 buffers empties the pool shared by every cache.
    for (int i = 0; i < 64; ++i) {
        MediaBuffer* b = nullptr;
        ASSERT_EQ(MPM_GetMediaBuffer(w, b), 0);
        held.push_back(b);
    }
    MediaBuffer* none = nullptr;
    EXPECT_EQ(MPM_GetMediaBuffer(w, none), 1);
    notices.clear();
    // Freeing one buffer wakes the writer that was told nothing now, using its user value 77.
    EXPECT_EQ(MPM_FreeMediaBuffer(w, held.back()), 0);
    EXPECT_EQ(MPM_FreeMediaBuffer(w, held.back()), -1) << "already free";
    held.pop_back();
    EXPECT_TRUE(notices.has(kNoticeMediaBufferFree, 77));
    // Unregistering is refused with -34 while buffers are still held.
    EXPECT_EQ(MPM_UnregisterSession(w), -34) << "a writer holding buffers cannot leave";
    for (MediaBuffer* b : held)
        EXPECT_EQ(MPM_FreeMediaBuffer(w, b), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(MediaPoolTest, WriterHoldingAnAudioFrameCannotLeave)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 0);
    const int32_t w = MPM_RegisterAudioSession(cache, 2, 1, kSessionWriter, 1, kModule);
    ASSERT_GT(w, 0);
    MediaAudioFrame* f = nullptr;
    ASSERT_EQ(MPM_GetAudioFrame(w, f), 0);
    // A held audio frame blocks leaving just as held buffers do.
    EXPECT_EQ(MPM_UnregisterSession(w), -34);
    EXPECT_EQ(MPM_FreeAudioFrame(w, f), 0);
    EXPECT_EQ(MPM_FreeAudioFrame(w, f), -1);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(MediaPoolTest, AudioChainsArePublishedAndTheWriterCanLeaveAfterwards)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 0);
    const int32_t w = MPM_RegisterAudioSession(cache, 2, 1, kSessionWriter, 1, kModule);
    const int32_t r = MPM_RegisterAudioSession(cache, 2, 2, kSessionReader, 2, kModule);
    MediaAudioFrame* head = nullptr;
    MediaAudioFrame* tail = nullptr;
    ASSERT_EQ(MPM_GetAudioFrame(w, head), 0);
    ASSERT_EQ(MPM_GetAudioFrame(w, tail), 0);
    // The head is filled to the full payload and the tail holds 100 bytes; the two are linked by
    // hand and published with one put of the head.
    head->m_AF_pData = head->m_AF_pPayload;
    head->m_AF_ulLength = kAudioFramePayload;
    head->m_AF_ulStreamType = 129;
    tail->m_AF_pData = tail->m_AF_pPayload;
    tail->m_AF_ulLength = 100;
    head->m_AF_pNext = tail;
    tail->m_AF_pPrev = head;
    ASSERT_EQ(MPM_PutAudioFrame(w, head), 0);
    MediaAudioFrame* got = nullptr;
    ASSERT_EQ(MPM_GetAudioFrame(r, got), 0);
    // The reader gets the very record the writer put, with its link to the tail intact.
    EXPECT_EQ(got, head);
    EXPECT_EQ(got->m_AF_pNext, tail);
    EXPECT_EQ(MPM_PutAudioFrame(r, got), 0);
    // Once read, both records are back in the audio pool.
    EXPECT_EQ(available().audioFrames, 64u);
    EXPECT_EQ(MPM_UnregisterSession(r), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), 0) << "a published two-record chain leaves nothing held";
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(MediaPoolTest, StatisticsCountWhatTheWriterPublished)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 8);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule);
    ASSERT_EQ(writeVideo(w, 2000, true, 1), 0);
    ASSERT_EQ(writeVideo(w, 500, false, 2), 0);
    MediaCacheStatistics stats;
    ASSERT_EQ(MPM_GetCacheStatistics(cache, stats), 0);
    // Two frames of 2000 and 500 bytes give 2500 bytes; startSec is expected to be set by then.
    EXPECT_EQ(stats.videoFrames, 2u);
    EXPECT_EQ(stats.videoBytes, 2500u);
    EXPECT_GT(stats.startSec, 0u);
    ASSERT_EQ(MPM_ResetCacheStatistics(cache), 0);
    ASSERT_EQ(MPM_GetCacheStatistics(cache, stats), 0);
    EXPECT_EQ(stats.videoFrames, 0u);
    EXPECT_EQ(MPM_GetCacheStatistics(0, stats), -1);
    // Ids outside the created caches are refused by both calls.
    EXPECT_EQ(MPM_ResetCacheStatistics(193), -1);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(MediaPoolTest, CutOrPaddedFramesAreRefused)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 8);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule);
    MediaVideoFrame* f = nullptr;
    ASSERT_EQ(MPM_GetVideoFrame(w, f), 0);
    MediaBuffer* b = nullptr;
    ASSERT_EQ(MPM_GetMediaBuffer(w, b), 0);
    b->m_MB_pData = b->m_MB_pPayload;
    b->m_MB_ulBytesUsed = 1000;
    f->m_VF_pFirstBuffer = b;
    f->m_VF_ulBufferCount = 1;
    // Three refusals follow: size 1500 against 1000 bytes used, count 2 against a one-buffer
    // chain, and 1601 bytes in a 1600-byte buffer.
    f->m_VF_ulVideoFrameSize = 1500;
    EXPECT_EQ(MPM_PutVideoFrame(w, f), -1) << "size disagrees with the chain";
    f->m_VF_ulVideoFrameSize = 1000;
    f->m_VF_ulBufferCount = 2;
    EXPECT_EQ(MPM_PutVideoFrame(w, f), -1) << "count disagrees with the chain";
    f->m_VF_ulBufferCount = 1;
    b->m_MB_ulBytesUsed = 1601;
    f->m_VF_ulVideoFrameSize = 1601;
    EXPECT_EQ(MPM_PutVideoFrame(w, f), -1) << "more bytes than a buffer holds";
    // After a refused put the frame and its buffer are still held; freeing the frame gives back
    // its chained buffer too, so all 64 buffers are free.
    EXPECT_EQ(MPM_FreeVideoFrame(w, f), 0) << "the refused frame is still the writer's";
    EXPECT_EQ(MPM_FreeVideoFrame(w, f), -1);
    EXPECT_EQ(available().mediaBuffers, 64u);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(MediaPoolTest, FullCacheDropsTheOldestFramesAndCountsThem)
{
    // Three video slots take seven frames of 1700 bytes, each two buffers (1600 + 100), with key
    // frames at 0, 3 and 6, so at least four frames must be reclaimed.
    const int32_t cache = MPM_Create_Media_Cache(4, 3);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule);
    const int32_t r = MPM_RegisterSession(cache, 2, kSessionReader, 2, kModule);
    for (uint8_t i = 0; i < 7; ++i)
        ASSERT_EQ(writeVideo(w, 1700, i % 3 == 0, i), 0) << int(i);
    MediaCacheDrops drops;
    ASSERT_EQ(MPM_GetCacheDrops(cache, drops), 0);
    EXPECT_GE(drops.videoFramesReclaimed, 4u);
    // The reader was moved on: it resumes at a key frame, never at a dangling frame.
    const int first = readVideo(r);
    EXPECT_EQ(first % 3, 0) << first;
    // Draining the rest returns every buffer before the sessions leave.
    while (readVideo(r) >= 0) { }
    EXPECT_EQ(MPM_UnregisterSession(r), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
    EXPECT_EQ(available().mediaBuffers, 64u);
    EXPECT_EQ(available().videoFrames, 64u);
}

TEST_F(MediaPoolTest, EveryFrameReaderMakesTheWriterWaitForRoom)
{
    // Two video slots and a reader registered with 1 as the second argument: the writer's third
    // frame gets nothing now (1) instead of a slot the reader has not read.
    const int32_t cache = MPM_Create_Media_Cache(4, 2);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 31, kModule);
    const int32_t r = MPM_RegisterSession(cache, 1, kSessionReader, 32, kModule);
    ASSERT_EQ(writeVideo(w, 10, true, 1), 0);
    ASSERT_EQ(writeVideo(w, 10, false, 2), 0);
    notices.clear();
    EXPECT_EQ(writeVideo(w, 10, false, 3), 1);
    EXPECT_EQ(available().videoFrames, 62u) << "the record went back when no slot was free";
    EXPECT_EQ(readVideo(r), 1);
    // Reading frame 1 frees a slot and the writer is notified with its user value 31.
    EXPECT_TRUE(notices.has(kNoticeVideoRoomFree, 31));
    // The retry after the notification succeeds.
    EXPECT_EQ(writeVideo(w, 10, false, 3), 0);
    EXPECT_EQ(readVideo(r), 2);
    EXPECT_EQ(readVideo(r), 3);
    EXPECT_EQ(MPM_UnregisterSession(r), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(MediaPoolTest, ClearCacheLetsReadersContinueAtTheNextKeyFrame)
{
    const int32_t cache = MPM_Create_Media_Cache(4, 8);
    const int32_t w = MPM_RegisterSession(cache, 2, kSessionWriter, 1, kModule);
    const int32_t r = MPM_RegisterSession(cache, 2, kSessionReader, 2, kModule);
    ASSERT_EQ(writeVideo(w, 10, true, 1), 0);
    ASSERT_EQ(writeVideo(w, 10, false, 2), 0);
    // Clearing empties the queue, and the reader's next frame must again be a key frame, so
    // non-key frame 3 is skipped and 4 is read.
    MPM_ClearCache(cache);
    EXPECT_EQ(readVideo(r), -1);
    ASSERT_EQ(writeVideo(w, 10, false, 3), 0);
    ASSERT_EQ(writeVideo(w, 10, true, 4), 0);
    EXPECT_EQ(readVideo(r), 4);
    EXPECT_EQ(MPM_UnregisterSession(r), 0);
    EXPECT_EQ(MPM_UnregisterSession(w), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST(MediaPoolLifecycle, ReferenceCountedStartAndStop)
{
    // Before any start, both stopping and creating a cache fail.
    EXPECT_EQ(MPM_Deinit(), -1);
    EXPECT_EQ(MPM_Create_Media_Cache(1, 1), -1);
    ASSERT_EQ(MPM_Init(16, 16, 16), 0);
    ASSERT_EQ(MPM_Init(2048, 10240, 1024), 0) << "a later start only counts";
    MediaPoolCounts total, free;
    ASSERT_EQ(MPM_GetPoolCounts(total, free), 0);
    // The totals still reflect the first start's 16.
    EXPECT_EQ(total.mediaBuffers, 16u);
    EXPECT_EQ(MPM_Deinit(), 0);
    // One stop of two leaves the pools running.
    EXPECT_GT(MPM_Create_Media_Cache(1, 1), 0);
    EXPECT_EQ(MPM_Deinit(), 0);
    EXPECT_EQ(MPM_Deinit(), -1);
    MediaVideoFrame* f = nullptr;
    // After the final stop, frame calls return -2.
    EXPECT_EQ(MPM_GetVideoFrame(1, f), -2);
}
