/*
 * Checks the frame format's pack and unpack functions against hand-made bytes: the 12-byte frame
 * header, the 46-byte video info and the 18-byte audio info. Each test unpacks known bytes,
 * compares the fields, packs them back and expects the same bytes. It then shows that one byte too
 * few is refused with kStatusInvalid. Multi-byte fields are read most significant byte first, as
 * 0x0E,0x0F becoming 0x0E0F shows.
 */
#include "kernel/memchan/FrameFormat.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

using namespace kernel::memchan;
using kernel::base::kStatusInvalid;
using kernel::base::kSuccess;

TEST(FrameFormat, HeadersFromHandMadeBytes)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        Status status;
        VTC_FrameHeader expected;
    };
    const std::vector<Case> cases {
        { "video header", { 0x0E, 0x0F, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2E },
            kSuccess, { 0x0E0F, 1, 2, 1, 46 } },
        { "audio header", { 0x0E, 0x0F, 0x12, 0x34, 0xFF, 0xFE, 0x00, 0x12, 0x00, 0x00, 0x00, 0x12 },
            kSuccess, { 0x0E0F, 0x1234, 0xFFFE, 18, 18 } },
        { "stream block", { 0x0E, 0x0F, 0x00, 0x07, 0x00, 0x00, 0x00, 0x23, 0x01, 0x02, 0x03, 0x04 },
            kSuccess, { 0x0E0F, 7, 0, 35, 0x01020304 } },
        { "acknowledgement", { 0x0E, 0x0F, 0x00, 0x01, 0x00, 0x09, 0x0F, 0xFE, 0, 0, 0, 0 }, kSuccess,
            { 0x0E0F, 1, 9, 4094, 0 } },
        { "reject", { 0x0E, 0x0F, 0x00, 0x07, 0x00, 0x03, 0x0F, 0xFF, 0, 0, 0, 0 }, kSuccess,
            { 0x0E0F, 7, 3, 4095, 0 } },
        { "magic with swapped bytes",
            { 0x0F, 0x0E, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x2E }, kStatusInvalid, {} },
        { "eleven bytes", { 0x0E, 0x0F, 0x00, 0x01, 0x00, 0x02, 0x00, 0x01, 0x00, 0x00, 0x00 },
            kStatusInvalid, {} },
    };
    for (const Case& c : cases) {
        VTC_FrameHeader h {};
        std::size_t size = c.bytes.size();
        // `size` goes in as the bytes available. The eleven-byte case fails for being one short of
        // a header, and the swapped case fails because its first two bytes no longer match the
        // magic value.
        EXPECT_EQ(VTC_UnpackFrameHeader(h, c.bytes, size), c.status) << c.name;
        if (c.status != kSuccess)
            continue;
        EXPECT_EQ(h.channelId, c.expected.channelId) << c.name;
        EXPECT_EQ(h.sequence, c.expected.sequence) << c.name;
        EXPECT_EQ(h.type, c.expected.type) << c.name;
        EXPECT_EQ(h.length, c.expected.length) << c.name;
        // The buffer is filled with 0xAA and is four bytes longer than a header. So `room` coming
        // back as 12 shows that pack reports the bytes it wrote, and only those 12 are compared.
        std::vector<uint8_t> back(16, 0xAA);
        std::size_t room = back.size();
        ASSERT_EQ(VTC_PackFrameHeader(h, back, room), kSuccess);
        EXPECT_EQ(room, 12u);
        EXPECT_EQ(std::vector<uint8_t>(back.begin(), back.begin() + 12), c.bytes) << c.name;
    }
    // Packing is refused when there is less than a whole header's room, just as unpacking is.
    std::vector<uint8_t> small(11);
    std::size_t room = small.size();
    EXPECT_EQ(VTC_PackFrameHeader({}, small, room), kStatusInvalid);
}

TEST(FrameFormat, VideoInfoKeepsAttributeWordsUnconverted)
{
    std::vector<uint8_t> bytes(46);
    // The 24 attribute bytes get distinct values, so any reordering by unpack would show in the
    // memcmp below.
    for (int i = 0; i < 24; ++i)
        bytes[i] = uint8_t(0xA0 + i);
    const uint8_t tail[22]
        = { 0, 0, 0, 3, 0, 0, 0x0C, 0xE4, 0x5F, 0x00, 0x00, 0x01, 0, 0, 0x01, 0xF4, 0, 0, 0x01, 0x04, 1, 0 };
    std::copy(tail, tail + 22, bytes.begin() + 24);
    VTC_VideoInfo v;
    std::size_t size = bytes.size();
    ASSERT_EQ(VTC_UnpackVideoInfo(v, bytes, size), kSuccess);
    EXPECT_EQ(size, 46u);
    // The attribute words are copied as raw bytes. The fields after them are converted from
    // big-endian, e.g. 0x0C,0xE4 giving frameSize 3300.
    EXPECT_EQ(std::memcmp(v.attributes, bytes.data(), 24), 0) << "attribute words are raw bytes";
    EXPECT_EQ(v.bufferCount, 3u);
    EXPECT_EQ(v.frameSize, 3300u);
    EXPECT_EQ(v.sec, 0x5F000001u);
    EXPECT_EQ(v.ms, 500u);
    EXPECT_EQ(v.streamType, 260u);
    EXPECT_EQ(v.keyFrame, 1);
    EXPECT_EQ(v.lastAttributeZero, 0);
    std::vector<uint8_t> back(46);
    std::size_t room = back.size();
    ASSERT_EQ(VTC_PackVideoInfo(v, back, room), kSuccess);
    // The round trip must restore all 46 bytes, the unconverted attribute words included.
    EXPECT_EQ(back, bytes);
    std::size_t shortSize = 45;
    EXPECT_EQ(VTC_UnpackVideoInfo(v, bytes, shortSize), kStatusInvalid);
}

TEST(FrameFormat, AudioInfoFromHandMadeBytes)
{
    const std::vector<uint8_t> bytes { 0, 0, 0x13, 0x88, 0, 0, 0, 0x81, 0, 0, 0, 9, 0, 0, 0, 10, 0x5A, 1 };
    VTC_AudioInfo a;
    std::size_t size = bytes.size();
    ASSERT_EQ(VTC_UnpackAudioInfo(a, bytes, size), kSuccess);
    // 0x13,0x88 read big-endian gives 19*256+136 = 5000.
    EXPECT_EQ(a.totalLength, 5000u);
    EXPECT_EQ(a.streamType, 129u);
    EXPECT_EQ(a.sec, 9u);
    EXPECT_EQ(a.ms, 10u);
    EXPECT_EQ(a.mark, 0x5A);
    EXPECT_EQ(a.single, 1);
    std::vector<uint8_t> back(18);
    std::size_t room = back.size();
    ASSERT_EQ(VTC_PackAudioInfo(a, back, room), kSuccess);
    EXPECT_EQ(back, bytes);
    std::size_t shortSize = 17;
    // Audio info needs all 18 bytes; 17 are refused.
    EXPECT_EQ(VTC_UnpackAudioInfo(a, bytes, shortSize), kStatusInvalid);
}
