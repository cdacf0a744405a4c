/*
 * Exercises the post module and the shared capture against a real media pool. Posts are started on
 * output caches, and a reader session on each cache takes the encoded frames. The slot info, the
 * first-frame callback and the capture user counts show how posts share one capture and copy each
 * other's frames. The fixture brings the pool up before the post module and tears down in reverse,
 * then checks that no post or capture thread remains. The frame-size function is tested without
 * the fixture, since it only computes sizes.
 */
#include "kernel/audio/io/AudioPost.h"
#include "kernel/audio/io/AudioCapture.h"

#include "AudioIoTestSupport.h"
#include "kernel/audio/codecs/G711.h"
#include "kernel/media/MediaInfo.h"
#include "kernel/media/MediaPoolManager.h"
#include "kernel/media/MpStream.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <vector>

using namespace kernel::audio::io;
using namespace kernel::media;
using namespace audio_io_test;

namespace {

// The counters are atomic because the callback runs on the post's thread while the test reads
// them.
struct FirstFrames {
    std::atomic<int> calls { 0 };
    std::atomic<int32_t> type { 0 };
    static void take(int32_t postType, void* user)
    {
        auto& f = *static_cast<FirstFrames*>(user);
        f.type.store(postType);
        f.calls.fetch_add(1);
    }
};

AudioPostSlotInfo postInfo(int32_t slot)
{
    AudioPostSlotInfo info;
    EXPECT_TRUE(AudioPost_GetSlotInfo(slot, info));
    return info;
}

// Takes the next frame of a reader session within the bounded wait; copies it out.
struct TakenFrame {
    uint32_t type = 0;
    std::vector<uint8_t> bytes;
};
// Copies the type and bytes out before handing the frame back with MPM_PutAudioFrame, so the data
// stays usable afterwards. Returns false if no frame arrives within the bounded wait.
bool takeFrame(int32_t reader, TakenFrame& out)
{
    return waitUntil([&] {
        MediaAudioFrame* f = nullptr;
        if (MPM_GetAudioFrame(reader, f) != 0 || !f)
            return false;
        out.type = f->m_AF_ulStreamType;
        out.bytes.assign(f->m_AF_pData, f->m_AF_pData + f->m_AF_ulLength);
        MPM_PutAudioFrame(reader, f);
        return true;
    });
}

class AudioPost : public MediaPoolFixture {
protected:
    void SetUp() override
    {
        MediaPoolFixture::SetUp();
        ASSERT_EQ(AudioPost_Init(), 0);
    }
    void TearDown() override
    {
        EXPECT_EQ(AudioPost_Deinit(), 0);
        EXPECT_EQ(audioThreads(), 0) << "post and capture threads ended";
        MediaPoolFixture::TearDown();
    }
};

} // namespace

TEST(AudioPostFrames, PcmBytesPerEncodedFrame)
{
    struct Case {
        int32_t type;
        uint16_t length;
        uint32_t rate;
        uint32_t pcm;
    };
    // Length 0 means 200 ms of PCM: 8000 Hz × 0.2 s × 2 bytes = 3200, or 6400 at 16000 Hz. Type
    // 129 is one code byte per sample, so 160 bytes need 320 PCM bytes. Type 145 passes 640
    // through as 640. Length 5 for 143 and length 12 for 144 make no frame and give 0.
    const Case cases[] = { { 129, 0, 8000, 3200 }, { 134, 0, 16000, 6400 }, { 129, 160, 8000, 320 },
        { 133, 100, 8000, 320 }, { 140, 80, 8000, 320 }, { 135, 60, 8000, 320 }, { 136, 40, 8000, 320 },
        { 143, 256, 8000, 498 }, { 144, 256, 8000, 488 }, { 145, 640, 8000, 640 }, { 150, 33, 8000, 320 },
        { 143, 5, 8000, 0 }, { 144, 12, 8000, 0 } };
    for (const Case& c : cases)
        EXPECT_EQ(AudioPost_PcmBytesPerFrame(c.type, c.length, c.rate), c.pcm) << c.type << " " << c.length;
}

TEST_F(AudioPost, CaptureDeliversSilenceInBuffersOfTheStream)
{
    // Opening the same format twice returns the same stream and counts two users instead of
    // starting a second capture.
    const int32_t stream = AudioIn_Open(1, 8000, 16);
    ASSERT_GT(stream, 0);
    EXPECT_EQ(AudioIn_Open(1, 8000, 16), stream) << "one capture per format";
    EXPECT_EQ(AudioIn_Users(stream), 2);
    const int32_t reader = MP_OpenStreamNotify(stream, 1, 1, kSessionReader, 0, 0);
    ASSERT_GT(reader, 0);
    uint32_t size = 0;
    void* data = nullptr;
    // The stream is polled until a frame arrives, because the capture fills its buffers on its own
    // thread.
    ASSERT_TRUE(waitUntil([&] { return MP_GetFrame(reader, size, data) == 0 && data; }));
    ASSERT_EQ(size, kAudioInBufferBytes);
    const auto* bytes = static_cast<const uint8_t*>(data);
    EXPECT_EQ(std::count(bytes, bytes + size, 0), int(size)) << "the dummy device records silence";
    MP_PutFrame(reader, data);
    MP_CloseStream(reader);
    // Each close drops one user. After the last close the stream is gone, so a third close fails.
    EXPECT_EQ(AudioIn_Close(stream), 0);
    EXPECT_EQ(AudioIn_Users(stream), 1);
    EXPECT_EQ(AudioIn_Close(stream), 0);
    EXPECT_EQ(AudioIn_Users(stream), 0);
    EXPECT_EQ(AudioIn_Close(stream), -1) << "closed";
    EXPECT_EQ(AudioIn_Close(-1), -1);
    EXPECT_EQ(AudioIn_Open(1, 8000, 12), -1) << "bits the device cannot record";
}

TEST_F(AudioPost, EncodedFramesOfEachTypeReachTheOutputCache)
{
    struct Case {
        int32_t type;
        uint16_t length;
        uint32_t rate;
        uint8_t headerFlag;
        uint32_t frameType;
        std::size_t bytes; // code bytes after any header
        int fill; // every code byte, or -1 to leave unchecked
    };
    // The expected fill is the codec's code for a zero sample, since the dummy capture delivers
    // silence.
    const int ulaw = kernel::audio::codecs::G711_LinearToUlaw(0);
    const int alaw = kernel::audio::codecs::G711_LinearToAlaw(0);
    // Type 129 with length 0 gives 1600 codes, one per sample of 200 ms at 8000 Hz. The header
    // flag on type 130 makes the frame type 254, with a MediaInfo header in front of the 160
    // codes.
    const Case cases[] = {
        { 129, 0, 8000, 0, 129, 1600, ulaw }, // 200 ms per frame
        { 140, 80, 8000, 0, 140, 80, -1 }, // 20 ms of G.726 32 kbit/s
        { 134, 0, 8000, 0, 134, 800, -1 }, { 130, 160, 8000, 1, 254, 160, alaw },
        { 155, 2048, 16000, 0, 155, 2048, -1 }, // headerless IMA from the mono capture
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const int32_t cache = MPM_Create_Media_Cache(40, 0);
        ASSERT_GT(cache, 0);
        const int32_t reader = MPM_RegisterAudioSession(cache, kOrientedEveryFrame, 2, kSessionReader, 0, 0);
        ASSERT_GT(reader, 0);
        FirstFrames first;
        const int32_t slot = AudioPost_Start(
            cache, c.type, 1, c.rate, c.length, 0xFF, 7, c.headerFlag, &FirstFrames::take, &first);
        ASSERT_EQ(slot, 0);
        // Three frames per case show the shape holds past the first frame, and the callback count
        // checked after them shows later frames do not call it again.
        for (int n = 0; n < 3; ++n) {
            TakenFrame f;
            ASSERT_TRUE(takeFrame(reader, f));
            EXPECT_EQ(f.type, c.frameType);
            std::size_t header = 0;
            if (c.headerFlag) {
                MediaInfo info;
                ASSERT_EQ(MediaInfo_Read(info, f.bytes), 0);
                EXPECT_EQ(info.audioType, c.type);
                EXPECT_EQ(info.channels, 1);
                EXPECT_EQ(info.sampleRate, c.rate);
                EXPECT_EQ(info.bitsPerSample, 16);
                EXPECT_EQ(info.attribute4, 0xFF) << "an attribute of all ones is left out";
                EXPECT_EQ(info.attribute5, 7);
                header = info.headerLength;
            }
            ASSERT_EQ(f.bytes.size() - header, c.bytes);
            if (c.fill >= 0) {
                EXPECT_EQ(std::count(f.bytes.begin() + long(header), f.bytes.end(), uint8_t(c.fill)),
                    long(c.bytes));
            }
        }
        EXPECT_EQ(first.calls.load(), 1) << "the first-frame callback runs once per start";
        EXPECT_EQ(first.type.load(), c.type);
        EXPECT_EQ(AudioPost_Stop(slot), 0);
        // Stopping a slot already freed answers -1, unlike playback, which answers 0.
        EXPECT_EQ(AudioPost_Stop(slot), -1) << "a free slot";
        MPM_UnregisterAudioSession(reader);
        EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
    }
}

TEST_F(AudioPost, ASecondPostOfTheSameFormatCopiesAndTakesOverWhenTheFirstStops)
{
    const int32_t cacheA = MPM_Create_Media_Cache(40, 0);
    const int32_t cacheB = MPM_Create_Media_Cache(40, 0);
    const int32_t readerB = MPM_RegisterAudioSession(cacheB, kOrientedEveryFrame, 2, kSessionReader, 0, 0);
    FirstFrames firstA;
    FirstFrames firstB;
    // Post b has the same type, channels and rate as a. It therefore becomes a copy reading cacheA
    // instead of encoding, and it shares a's capture.
    const int32_t a = AudioPost_Start(cacheA, 129, 1, 8000, 160, 0, 0, 0, &FirstFrames::take, &firstA);
    const int32_t b = AudioPost_Start(cacheB, 129, 1, 8000, 160, 0, 0, 0, &FirstFrames::take, &firstB);
    ASSERT_EQ(a, 0);
    ASSERT_EQ(b, 1);
    const AudioPostSlotInfo infoB = postInfo(b);
    EXPECT_TRUE(infoB.copying);
    EXPECT_EQ(infoB.sourceCache, cacheA);
    EXPECT_EQ(infoB.captureStream, postInfo(a).captureStream);
    EXPECT_EQ(AudioIn_Users(infoB.captureStream), 2) << "one capture for both";
    TakenFrame f;
    ASSERT_TRUE(takeFrame(readerB, f));
    EXPECT_EQ(f.type, 129u);
    EXPECT_EQ(f.bytes.size(), 160u);
    ASSERT_TRUE(waitUntil([&] { return firstB.calls.load() == 1; }));
    EXPECT_EQ(firstB.type.load(), 129);

    // Stopping the source makes the copy encode by itself. The capture user count falls to b's
    // single use.
    EXPECT_EQ(AudioPost_Stop(a), 0);
    EXPECT_FALSE(postInfo(b).copying) << "the copy encodes by itself now";
    EXPECT_EQ(AudioIn_Users(infoB.captureStream), 1);
    // Frames keep coming after the hand-over.
    const uint64_t before = postInfo(b).framesPublished;
    // framesPublished keeps rising after the hand-over, and the callback count stays 1 because b
    // was never restarted.
    ASSERT_TRUE(waitUntil([&] { return postInfo(b).framesPublished >= before + 2; }));
    ASSERT_TRUE(takeFrame(readerB, f));
    EXPECT_EQ(f.bytes.size(), 160u);
    EXPECT_EQ(firstB.calls.load(), 1);
    EXPECT_EQ(AudioPost_Stop(b), 0);
    EXPECT_EQ(AudioIn_Users(infoB.captureStream), 0);
    MPM_UnregisterAudioSession(readerB);
    EXPECT_EQ(MPM_Destroy_Cache(cacheA), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cacheB), 0);
}

TEST_F(AudioPost, StartRules)
{
    const int32_t cache = MPM_Create_Media_Cache(40, 0);
    // Type 143 needs two channels and 155 one or two. The loop's types cannot be posted at all.
    // Type 144 with length 12 is refused because its frame holds no PCM, as the size table shows.
    EXPECT_EQ(AudioPost_Start(cache, 143, 1, 8000, 256, 0, 0, 0, nullptr, nullptr), -1)
        << "two channels only";
    EXPECT_EQ(AudioPost_Start(cache, 155, 3, 16000, 256, 0, 0, 0, nullptr, nullptr), -1);
    for (int32_t type : { 128, 138, 146, 147, 151, 157, 254 })
        EXPECT_EQ(AudioPost_Start(cache, type, 1, 8000, 0, 0, 0, 0, nullptr, nullptr), -1) << type;
    EXPECT_EQ(AudioPost_Start(cache, 144, 1, 8000, 12, 0, 0, 0, nullptr, nullptr), -1) << "no PCM per frame";
    const int32_t slot = AudioPost_Start(cache, 144, 1, 8000, 256, 0, 0, 0, nullptr, nullptr);
    EXPECT_EQ(slot, 0) << "Microsoft ADPCM with one channel starts";
    EXPECT_EQ(AudioPost_Stop(slot), 0);
    // 48 is above the last slot and slot 3 was never started, so both answer -1.
    EXPECT_EQ(AudioPost_Stop(48), -1);
    EXPECT_EQ(AudioPost_Stop(3), -1);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(AudioPost, FortyEightPostsShareOneCaptureAndTheFortyNinthFails)
{
    std::vector<int32_t> caches;
    std::vector<int32_t> slots;
    // Each post takes the next slot, 0 to 47, with the same format, so all share one capture whose
    // user count reaches kAudioPostSlots.
    for (int i = 0; i < kAudioPostSlots; ++i) {
        caches.push_back(MPM_Create_Media_Cache(40, 0));
        slots.push_back(AudioPost_Start(caches.back(), 129, 1, 8000, 160, 0, 0, 0, nullptr, nullptr));
        ASSERT_EQ(slots.back(), i);
    }
    const int32_t extra = MPM_Create_Media_Cache(40, 0);
    // With all 48 slots taken, the 49th start fails even though its cache is valid.
    EXPECT_EQ(AudioPost_Start(extra, 129, 1, 8000, 160, 0, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(AudioIn_Users(postInfo(0).captureStream), kAudioPostSlots);
    // Every post gets frames, also those beyond the readers one cache can serve.
    ASSERT_TRUE(waitUntil([&] {
        for (int32_t s : slots) {
            if (postInfo(s).framesPublished == 0)
                return false;
        }
        return true;
    }));
    for (int32_t s : slots)
        EXPECT_EQ(AudioPost_Stop(s), 0);
    for (int32_t c : caches)
        EXPECT_EQ(MPM_Destroy_Cache(c), 0);
    EXPECT_EQ(MPM_Destroy_Cache(extra), 0);
}

// Runs without the fixture, so nothing is initialised: capture open and close fail too, and Deinit
// still returns 0.
TEST(AudioPostOff, CallsBeforeInitFail)
{
    EXPECT_EQ(AudioPost_Start(1, 129, 1, 8000, 0, 0, 0, 0, nullptr, nullptr), -1);
    EXPECT_EQ(AudioPost_Stop(0), -1);
    EXPECT_EQ(AudioIn_Open(1, 8000, 16), -1);
    EXPECT_EQ(AudioIn_Close(1), -1);
    EXPECT_EQ(AudioPost_Deinit(), 0);
}
