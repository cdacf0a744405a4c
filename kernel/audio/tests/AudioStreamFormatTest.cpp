/*
 * Checks Audio_GetStreamFormat on frames built in place (plain types, an ADTS header, a MediaInfo
 * header from MediaInfo_Write), Audio_MapPostFormat on preset formats, and Audio_ProbeFormat on a
 * media cache filled through a writer session.
 */
#include "kernel/audio/AudioStreamFormat.h"

#include "kernel/media/MediaInfo.h"
#include "kernel/media/MediaPoolManager.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace kernel::audio;
using namespace kernel::media;

namespace {

// Points both the payload and data pointers at the frame's own payload buffer and copies the bytes
// there, so the span must fit that buffer.
void frameOf(uint32_t type, std::span<const uint8_t> bytes, MediaAudioFrame& f)
{
    f.m_AF_pPayload = f.m_AF_Payload;
    f.m_AF_pData = f.m_AF_Payload;
    std::memcpy(f.m_AF_Payload, bytes.data(), bytes.size());
    f.m_AF_ulLength = uint32_t(bytes.size());
    f.m_AF_ulStreamType = type;
}

} // namespace

TEST(AudioStreamFormat, PlainTypesFromTheTable)
{
    struct Case {
        uint32_t type;
        uint16_t channels, bits;
        int32_t rate;
    };
    // Each row is the channels, bits and rate reported for a plain type; types 128 and 143 report
    // all three as zero yet still succeed.
    const Case cases[] = { { 129, 1, 8, 8000 }, { 133, 1, 5, 8000 }, { 136, 1, 2, 8000 },
        { 145, 1, 16, 8000 }, { 146, 1, 2, 16000 }, { 150, 1, 0, 8000 }, { 155, 1, 4, 16000 },
        { 128, 0, 0, 0 }, { 143, 0, 0, 0 } };
    const uint8_t bytes[10] = {};
    for (const auto& c : cases) {
        MediaAudioFrame f;
        frameOf(c.type, bytes, f);
        AudioStreamFormat fmt;
        ASSERT_EQ(Audio_GetStreamFormat(f, fmt), 0) << c.type;
        EXPECT_EQ(fmt.type, int32_t(c.type));
        EXPECT_EQ(fmt.channels, c.channels) << c.type;
        EXPECT_EQ(fmt.bits, c.bits) << c.type;
        EXPECT_EQ(fmt.sampleRate, c.rate) << c.type;
        EXPECT_EQ(fmt.payloadLength, 10);
        EXPECT_EQ(fmt.headerFlag, 0);
    }
    MediaAudioFrame f;
    // A type outside the table makes the call fail with -1.
    frameOf(257, bytes, f);
    AudioStreamFormat fmt;
    EXPECT_EQ(Audio_GetStreamFormat(f, fmt), -1);
}

TEST(AudioStreamFormat, AdtsHeaderNamesRateAndChannels)
{
    // 44100 Hz (index 4), two channels.
    const uint8_t adts[9] = { 0xFF, 0xF1, uint8_t((1 << 6) | (4 << 2) | 0), uint8_t(2 << 6), 0, 0, 0 };
    MediaAudioFrame f;
    frameOf(138, adts, f);
    AudioStreamFormat fmt;
    ASSERT_EQ(Audio_GetStreamFormat(f, fmt), 0);
    EXPECT_EQ(fmt.sampleRate, 44100);
    EXPECT_EQ(fmt.channels, 2);
    // Byte 2 holds profile 1, rate index 4 and a high channel bit of 0, and byte 3 holds the low
    // channel bits 2. The two extra bytes are object type 2 (00010), index 4 (0100) and channels 2
    // (0010) padded with zeros: 0001 0010 0001 0000, which is 0x12 0x10.
    EXPECT_EQ(fmt.extraLength, 2);
    EXPECT_EQ(fmt.extraData[0], 0x12);
    EXPECT_EQ(fmt.extraData[1], 0x10);
}

TEST(AudioStreamFormat, MediaInfoHeaderNamesTheRealType)
{
    uint8_t bytes[64] = {};
    MediaInfo info;
    info.audioType = 129;
    info.channels = 1;
    info.sampleRate = 8000;
    info.bitsPerSample = 16;
    info.attribute4 = 7;
    ASSERT_EQ(MediaInfo_Write(info, bytes), 0);
    // The frame carries the header MediaInfo_Write produced plus 20 payload bytes, so
    // payloadLength excludes the header.
    const uint32_t header = info.headerLength;
    MediaAudioFrame f;
    frameOf(254, { bytes, header + 20 }, f);
    AudioStreamFormat fmt;
    ASSERT_EQ(Audio_GetStreamFormat(f, fmt), 0);
    // A type 254 frame reports the type named in its header, 129 here, while bits come out as 8,
    // not the header's 16.
    EXPECT_EQ(fmt.type, 129);
    EXPECT_EQ(fmt.bits, 8);
    EXPECT_EQ(fmt.sampleRate, 8000);
    EXPECT_EQ(fmt.headerLength, header);
    EXPECT_EQ(fmt.payloadLength, 20);
    EXPECT_EQ(fmt.headerFlag, 1);
    EXPECT_EQ(fmt.attribute4, 7);
    EXPECT_EQ(fmt.attribute5, 0xFF);
    EXPECT_EQ(fmt.extraLength, 0xFFFF);
    EXPECT_EQ(fmt.extraData[0], 0xFF);

    // With these leading bytes the call still returns 0, but reports type 0 and a header length of
    // 0.
    const uint8_t wrong[12] = { 'X', 'O', 'L', 'B', 6, 0, 129, 0 };
    frameOf(254, wrong, f);
    ASSERT_EQ(Audio_GetStreamFormat(f, fmt), 0);
    EXPECT_EQ(fmt.type, 0);
    EXPECT_EQ(fmt.headerLength, 0);
}

TEST(AudioStreamFormat, MapsReceivedTypesToPostTypes)
{
    struct Case {
        int32_t in, out;
        uint16_t payload, bits;
    };
    // Rows expecting payload 7 and bits 9 keep the preset values, so only the type changes there;
    // 129 passes through untouched.
    const Case cases[] = { { 147, 134, 7, 9 }, { 148, 144, 7, 9 }, { 152, 140, 80, 4 }, { 153, 140, 80, 4 },
        { 151, 134, 1000, 4 }, { 156, 155, 2048, 4 }, { 157, 150, 33, 0 }, { 129, 129, 7, 9 } };
    for (const auto& c : cases) {
        AudioStreamFormat f;
        f.type = c.in;
        f.payloadLength = 7;
        f.bits = 9;
        f.sampleRate = 44100;
        Audio_MapPostFormat(f);
        EXPECT_EQ(f.type, c.out) << c.in;
        EXPECT_EQ(f.payloadLength, c.payload) << c.in;
        EXPECT_EQ(f.bits, c.bits) << c.in;
        // Only type 151 has its rate replaced, with 8000.
        EXPECT_EQ(f.sampleRate, c.in == 151 ? 8000 : 44100);
    }
}

TEST(AudioStreamFormat, ProbeOfACacheWithoutAudio)
{
    ASSERT_EQ(MPM_Init(64, 64, 16), 0);
    const int32_t cache = MPM_Create_Media_Cache(8, 8);
    ASSERT_GT(cache, 0);
    AudioStreamFormat fmt;
    // A fresh cache with no audio frame yields -2; an unknown cache id yields -1.
    EXPECT_EQ(Audio_ProbeFormat(cache, fmt), -2);
    EXPECT_EQ(Audio_ProbeFormat(-5, fmt), -1);

    const int32_t writer = MPM_RegisterAudioSession(cache, kOrientedEveryFrame, 1, kSessionWriter, 0, 0);
    ASSERT_GT(writer, 0);
    MediaAudioFrame* frame = nullptr;
    ASSERT_EQ(MPM_GetAudioFrame(writer, frame), 0);
    frame->m_AF_pData = frame->m_AF_pPayload;
    frame->m_AF_ulLength = 160;
    // One 160-byte frame of type 140 is enough for the probe to report that type and its 4 bits.
    frame->m_AF_ulStreamType = 140;
    ASSERT_EQ(MPM_PutAudioFrame(writer, frame), 0);
    EXPECT_EQ(Audio_ProbeFormat(cache, fmt), 0);
    EXPECT_EQ(fmt.type, 140);
    EXPECT_EQ(fmt.bits, 4);
    MPM_UnregisterAudioSession(writer);
    MPM_Destroy_Cache(cache);
    MPM_Deinit();
}
