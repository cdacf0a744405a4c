/*
 * Drives the playback module against a real media pool. Each test writes audio frames into a cache
 * and starts playback on it, then checks the slot counters. An output tap records the PCM the
 * device receives, so decoding and volume can be compared sample by sample. The fixture brings the
 * pool up before the module and tears down in reverse, then checks that no audio thread remains.
 * Each test stops its slot, unregisters the writer and destroys the cache, in that order.
 */
#include "kernel/audio/io/AudioPlayback.h"

#include "AudioIoTestSupport.h"
#include "kernel/audio/codecs/G711.h"
#include "kernel/media/MediaInfo.h"
#include "kernel/media/MediaPoolManager.h"

#include <gtest/gtest.h>

#include <mutex>
#include <optional>
#include <vector>

using namespace kernel::audio::io;
using namespace kernel::media;
using namespace audio_io_test;

namespace {

// Collects the samples handed to the device. The mutex is needed because the playback thread
// appends while the test thread reads.
struct Tap {
    std::mutex mutex;
    std::vector<int16_t> samples;
    // Splits the PCM into 16-bit samples in host byte order. A trailing odd byte is dropped,
    // because the loop needs two bytes per sample.
    static void take(void* user, int32_t, std::span<const uint8_t> pcm)
    {
        auto& t = *static_cast<Tap*>(user);
        std::lock_guard lock(t.mutex);
        for (std::size_t i = 0; i + 1 < pcm.size(); i += 2) {
            int16_t s = 0;
            std::memcpy(&s, pcm.data() + i, 2);
            t.samples.push_back(s);
        }
    }
};

// Installs a tap for its lifetime; declared after the tap, it is removed first even when
// an assertion leaves the test early.
struct TapInstalled {
    explicit TapInstalled(Tap& tap) { AudioPlay_SetOutputTap(&Tap::take, &tap); }
    ~TapInstalled() { AudioPlay_SetOutputTap(nullptr, nullptr); }
    TapInstalled(const TapInstalled&) = delete;
    TapInstalled& operator=(const TapInstalled&) = delete;
};

// Uses EXPECT rather than ASSERT because it returns a value. An unknown slot records a failure and
// yields a default-constructed info.
AudioPlaySlotInfo infoOf(int32_t slot)
{
    AudioPlaySlotInfo info;
    EXPECT_TRUE(AudioPlay_GetSlotInfo(slot, info));
    return info;
}

class AudioPlayback : public MediaPoolFixture {
protected:
    void SetUp() override
    {
        MediaPoolFixture::SetUp();
        module = AudioPlay_Init();
        ASSERT_GT(module, 0);
    }
    // Clears any tap first, so the module never calls into a Tap the test has already destroyed.
    // The thread count is checked only after Deinit has returned.
    void TearDown() override
    {
        AudioPlay_SetOutputTap(nullptr, nullptr);
        EXPECT_EQ(AudioPlay_Deinit(), 0);
        EXPECT_EQ(audioThreads(), 0) << "the playback thread ended";
        MediaPoolFixture::TearDown();
    }
    int32_t module = -1;
};

} // namespace

TEST_F(AudioPlayback, MuLawFramesReachTheDeviceDecodedAndScaledByTheVolume)
{
    struct Case {
        uint16_t volume;
        bool tagged; // frames of type 254 whose header names 129
    };
    // Volume 0xFFFF leaves samples unchanged, 0 silences them and 0x8000 roughly halves them. The
    // third case also sends every frame as type 254 with a header, to show that tagged frames
    // decode the same way.
    const Case cases[] = { { 0xFFFF, false }, { 0x0000, false }, { 0x8000, true } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.volume);
        const int32_t cache = MPM_Create_Media_Cache(64, 0);
        ASSERT_GT(cache, 0);
        const int32_t writer = MPM_RegisterAudioSession(cache, kOrientedMayLose, 1, kSessionWriter, 0, 0);
        ASSERT_GT(writer, 0);
        Tap tap;
        std::optional<TapInstalled> hook(std::in_place, tap);
        const int32_t slot = AudioPlay_Start(cache, 129);
        ASSERT_EQ(slot, 0);
        // The volume is set before the first frame goes in: the device plays as soon as
        // four buffers are queued, and a start always begins at full volume.
        ASSERT_EQ(AudioPlay_SetVolume(slot, c.volume), 0);
        // 15 frames of 160 codes: five device buffers of 960 PCM bytes (60 ms) each.
        std::vector<uint8_t> codes;
        // Each code byte is f*17+i truncated to 8 bits, so the frames differ. 15 × 160 = 2400
        // codes become 2400 samples, which is 4800 PCM bytes.
        for (int f = 0; f < 15; ++f) {
            std::vector<uint8_t> frame(160);
            for (std::size_t i = 0; i < frame.size(); ++i)
                frame[i] = uint8_t(f * 17 + i);
            codes.insert(codes.end(), frame.begin(), frame.end());
            if (c.tagged) {
                MediaInfo info;
                info.audioType = 129;
                info.channels = 1;
                info.sampleRate = 8000;
                std::vector<uint8_t> tagged(64 + frame.size());
                ASSERT_EQ(MediaInfo_Write(info, tagged), 0);
                std::memcpy(tagged.data() + info.headerLength, frame.data(), frame.size());
                tagged.resize(info.headerLength + frame.size());
                writeFrame(writer, 254, tagged);
            } else {
                writeFrame(writer, 129, frame);
            }
        }
        // Waiting first for bytesPlayed and then for paused makes sure every buffer has left the
        // device before the counters and the tap are compared.
        ASSERT_TRUE(waitUntil([&] { return infoOf(slot).bytesPlayed >= 4800; }));
        ASSERT_TRUE(waitUntil([&] { return infoOf(slot).paused; })) << "an emptied device is paused";
        const AudioPlaySlotInfo info = infoOf(slot);
        EXPECT_EQ(info.bytesWritten, 4800u);
        EXPECT_EQ(info.bytesPlayed, 4800u);
        EXPECT_EQ(info.fill, 0u);
        EXPECT_EQ(info.queuedBuffers, 0);
        EXPECT_EQ(info.sampleRate, 8000);
        EXPECT_EQ(info.channels, 1);
        // Removing the tap before reading keeps the sample count from changing during the
        // comparison.
        hook.reset();
        {
            std::lock_guard lock(tap.mutex);
            ASSERT_EQ(tap.samples.size(), codes.size());
            for (std::size_t i = 0; i < codes.size(); ++i) {
                const int32_t linear = kernel::audio::codecs::G711_UlawToLinear(codes[i]);
                // Traced example: at volume 0x8000 a linear sample of 1000 becomes
                // 1000*32768/65535 = 500 after integer truncation.
                ASSERT_EQ(tap.samples[i], int16_t(linear * int32_t(c.volume) / 0xFFFF)) << i;
            }
        }
        EXPECT_EQ(AudioPlay_Stop(slot), 0);
        EXPECT_FALSE(infoOf(slot).playing);
        MPM_UnregisterAudioSession(writer);
        EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
    }
}

TEST_F(AudioPlayback, ABufferIsHandedOverOnlyWithSixtyMilliseconds)
{
    const int32_t cache = MPM_Create_Media_Cache(16, 0);
    const int32_t writer = MPM_RegisterAudioSession(cache, kOrientedMayLose, 1, kSessionWriter, 0, 0);
    const int32_t slot = AudioPlay_Start(cache, 129);
    ASSERT_GE(slot, 0);
    // 450 µ-law codes give 900 PCM bytes. That is below the 960 bytes of 60 ms at 8000 Hz mono
    // 16-bit, so the data stays in the fill and nothing is written.
    const std::vector<uint8_t> first(450, 0xFF);
    writeFrame(writer, 129, first);
    ASSERT_TRUE(waitUntil([&] { return infoOf(slot).fill == 900; })) << "the data notice woke the thread";
    EXPECT_EQ(infoOf(slot).bytesWritten, 0u);
    const std::vector<uint8_t> second(50, 0xFF);
    // 50 more codes add 100 bytes, bringing the fill to 1000, which is at least 960. All of it is
    // handed over as one buffer, which is why bytesWritten is 1000 rather than 960.
    writeFrame(writer, 129, second);
    ASSERT_TRUE(waitUntil([&] { return infoOf(slot).bytesWritten == 1000; }));
    const AudioPlaySlotInfo info = infoOf(slot);
    EXPECT_EQ(info.fill, 0u);
    EXPECT_TRUE(info.paused) << "after the under-run the device waits for four buffers";
    // One queued buffer is below the four that restart the device, so nothing is played.
    EXPECT_EQ(info.bytesPlayed, 0u);
    EXPECT_EQ(AudioPlay_Stop(slot), 0);
    MPM_UnregisterAudioSession(writer);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

namespace {

void writeTagged(
    int32_t writer, uint16_t type, uint16_t channels, uint32_t rate, std::span<const uint8_t> payload)
{
    MediaInfo info;
    info.audioType = type;
    info.channels = channels;
    info.sampleRate = rate;
    std::vector<uint8_t> frame(64 + payload.size());
    ASSERT_EQ(MediaInfo_Write(info, frame), 0);
    std::memcpy(frame.data() + info.headerLength, payload.data(), payload.size());
    frame.resize(info.headerLength + payload.size());
    writeFrame(writer, 254, frame);
}

} // namespace

TEST_F(AudioPlayback, FramesWithoutDecoderAreConsumedAndANewFormatReopensTheDevice)
{
    const int32_t cache = MPM_Create_Media_Cache(64, 0);
    const int32_t writer = MPM_RegisterAudioSession(cache, kOrientedMayLose, 1, kSessionWriter, 0, 0);
    const std::vector<uint8_t> block(256, 0x11);
    writeFrame(writer, 144, block); // Microsoft ADPCM plays nothing
    writeTagged(writer, 143, 1, 8000, block); // IMA blocks need two channels
    writeFrame(writer, 128, block); // no codec
    // The slot starts with the three unplayable frames already waiting. The dry flag with zero
    // fill and zero written shows they were consumed without producing output.
    const int32_t slot = AudioPlay_Start(cache, 129);
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(waitUntil([&] { return infoOf(slot).dry; }));
    AudioPlaySlotInfo info = infoOf(slot);
    EXPECT_EQ(info.fill, 0u);
    EXPECT_EQ(info.bytesWritten, 0u);

    // 16-bit PCM, two channels at 16000 Hz: 64 ms per 4096 bytes.
    const std::vector<uint8_t> pcm(2048, 0);
    // Two 2048-byte frames make 4096 bytes. At 16000 Hz × 2 channels × 2 bytes = 64000 bytes/s
    // that is 64 ms, past the 60 ms threshold, so one buffer is written after the device reopens
    // for the new format.
    writeTagged(writer, 145, 2, 16000, pcm);
    writeTagged(writer, 145, 2, 16000, pcm);
    ASSERT_TRUE(waitUntil([&] { return infoOf(slot).bytesWritten == 4096; }));
    info = infoOf(slot);
    EXPECT_EQ(info.channels, 2);
    EXPECT_EQ(info.sampleRate, 16000);
    EXPECT_EQ(AudioPlay_Stop(slot), 0);
    MPM_UnregisterAudioSession(writer);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

TEST_F(AudioPlayback, StartStopAndVolumeRules)
{
    // A second Init returns the existing module, and the Deinit that follows balances it. The
    // starts below show the module is still running afterwards.
    EXPECT_EQ(AudioPlay_Init(), module) << "every call answers the same module";
    EXPECT_EQ(AudioPlay_Deinit(), 0);

    const int32_t cache = MPM_Create_Media_Cache(8, 0);
    // Type 130 is refused as a start type, and a negative cache id fails. Slot 48 is past the last
    // slot and answers 0xFF, while a free slot in range answers 0 to both Stop and SetVolume.
    EXPECT_EQ(AudioPlay_Start(cache, 130), -1);
    EXPECT_EQ(AudioPlay_Start(-1, 129), -1);
    EXPECT_EQ(AudioPlay_Stop(48), 0xFF);
    EXPECT_EQ(AudioPlay_SetVolume(48, 0), 0xFF);
    EXPECT_EQ(AudioPlay_Stop(5), 0) << "a free slot";
    EXPECT_EQ(AudioPlay_SetVolume(5, 0), 0);

    // The dummy driver has one output device: a second stream cannot open one, and the
    // failed start leaves its slot free.
    const int32_t first = AudioPlay_Start(cache, 129);
    ASSERT_EQ(first, 0);
    EXPECT_EQ(AudioPlay_Start(cache, 129), -1);
    EXPECT_FALSE(infoOf(1).playing);
    EXPECT_EQ(AudioPlay_Stop(first), 0);
    EXPECT_EQ(AudioPlay_Stop(first), 0) << "stopping twice";
    // The stop freed slot 0, and Start picks the lowest free slot.
    EXPECT_EQ(AudioPlay_Start(cache, 129), 0) << "the first free slot is taken again";
    EXPECT_EQ(AudioPlay_Stop(0), 0);
    EXPECT_EQ(MPM_Destroy_Cache(cache), 0);
}

// Runs without the fixture, so neither the pool nor the module is initialised. Deinit of a module
// never started still returns 0.
TEST(AudioPlaybackOff, CallsBeforeInitFail)
{
    EXPECT_EQ(AudioPlay_Start(1, 129), -1);
    EXPECT_EQ(AudioPlay_Stop(0), 0xFF);
    EXPECT_EQ(AudioPlay_SetVolume(0, 1), 0xFF);
    EXPECT_EQ(AudioPlay_Deinit(), 0);
}
