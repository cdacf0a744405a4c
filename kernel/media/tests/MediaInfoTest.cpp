/*
 * Checks MediaInfo_Write and MediaInfo_Read against the byte layout of a media header. The layout
 * is four magic bytes, a little-endian 16-bit length counting every byte after the length field, a
 * little-endian 16-bit audio type, then items of one tag byte, one length byte and that many value
 * bytes. The tests cover round trips, exact-fit and too-small buffers, and malformed input. The
 * reader is expected to keep items read before an error and to leave the record unchanged when the
 * fixed lead is refused.
 */
#include "kernel/media/MediaInfo.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace kernel::media;

namespace {

// Builds a raw header around the given item bytes so reader cases can be written as plain byte
// lists; the type defaults to 129.
std::vector<uint8_t> header(std::initializer_list<uint8_t> items, uint16_t type = 129)
{
    std::vector<uint8_t> out(8 + items.size());
    const uint8_t lead[8] = { 'T', 'O', 'L', 'B', 0, 0, uint8_t(type), uint8_t(type >> 8) };
    std::copy(lead, lead + 8, out.begin());
    std::copy(items.begin(), items.end(), out.begin() + 8);
    // The length leaves out the magic and the length field itself: with no items the buffer is 8
    // bytes and the stored length is 2, the type alone.
    const auto length = uint16_t(out.size() - 6);
    out[4] = uint8_t(length);
    out[5] = uint8_t(length >> 8);
    return out;
}

} // namespace

TEST(MediaInfo, WritesTheDocumentedExampleByteForByte)
{
    MediaInfo info;
    info.audioType = 129;
    info.channels = 1;
    info.sampleRate = 8000;
    info.bitsPerSample = 16;
    info.attribute4 = 0;
    info.attribute5 = 0;
    // Filled with 0xEE so any write past the header shows up in the byte right after it.
    std::vector<uint8_t> buf(64, 0xEE);
    ASSERT_EQ(MediaInfo_Write(info, buf), 0);
    // Five items: tag 1 length 2 for the channels, tag 2 length 4 for 8000 (64 + 31 * 256), tag 3
    // length 2 for the bits, then tags 4 and 5 of length 1; 8 + 4 + 6 + 4 + 3 + 3 = 28 bytes,
    // stored length 22.
    const std::vector<uint8_t> expected { 'T', 'O', 'L', 'B', 22, 0, 129, 0, 1, 2, 1, 0, 2, 4, 64, 31, 0, 0,
        3, 2, 16, 0, 4, 1, 0, 5, 1, 0 };
    EXPECT_EQ(info.headerLength, 28u);
    EXPECT_EQ(std::vector<uint8_t>(buf.begin(), buf.begin() + 28), expected);
    EXPECT_EQ(buf[28], 0xEE) << "nothing written past the header";

    MediaInfo back;
    ASSERT_EQ(MediaInfo_Read(back, buf), 0);
    EXPECT_EQ(back.audioType, 129);
    EXPECT_EQ(back.headerLength, 28u);
    EXPECT_EQ(back.channels, 1);
    EXPECT_EQ(back.sampleRate, 8000u);
    EXPECT_EQ(back.bitsPerSample, 16);
    EXPECT_EQ(back.attribute4, 0);
    EXPECT_EQ(back.attribute5, 0);
    // No extra-data item was written, so the reader reports none.
    EXPECT_EQ(back.extraData, nullptr);
}

TEST(MediaInfo, HeaderWithoutItemsIsEightBytesWithLengthTwo)
{
    MediaInfo info;
    info.audioType = 131;
    std::vector<uint8_t> buf(8);
    ASSERT_EQ(MediaInfo_Write(info, buf), 0);
    EXPECT_EQ(info.headerLength, 8u);
    EXPECT_EQ(buf[4], 2);
    EXPECT_EQ(buf[5], 0);
    MediaInfo back;
    ASSERT_EQ(MediaInfo_Read(back, buf), 0);
    // Items missing from the header read back as the absent sentinels.
    EXPECT_EQ(back.channels, kMediaInfoAbsent16);
    EXPECT_EQ(back.sampleRate, kMediaInfoAbsent32);
}

TEST(MediaInfo, FitsExactlyOrFailsWithoutWritingTheLength)
{
    const uint8_t extra[4] = { 0x12, 0x34, 0x56, 0x78 };
    MediaInfo info;
    info.audioType = 140;
    info.channels = 2;
    info.sampleRate = 44100;
    info.bitsPerSample = 16;
    info.attribute4 = 7;
    info.attribute5 = 9;
    info.extraData = extra;
    // The 28 bytes of five items plus a 2-byte tag and length and the 4 extra bytes make 34, with
    // the extra bytes starting at offset 30.
    std::vector<uint8_t> exact(34);
    ASSERT_EQ(MediaInfo_Write(info, exact), 0) << "all six items make 34 bytes";
    EXPECT_EQ(info.headerLength, 34u);

    MediaInfo small = info;
    // A sentinel headerLength shows that a failed write leaves the record alone.
    small.headerLength = 999;
    std::vector<uint8_t> tooSmall(33, 0);
    EXPECT_EQ(MediaInfo_Write(small, tooSmall), -1);
    EXPECT_EQ(small.headerLength, 999u);
    EXPECT_EQ(tooSmall[4], 0);
    // Seven bytes cannot hold even the fixed 8-byte lead.
    std::vector<uint8_t> tiny(7);
    EXPECT_EQ(MediaInfo_Write(small, tiny), -1);

    MediaInfo back;
    ASSERT_EQ(MediaInfo_Read(back, exact), 0);
    ASSERT_NE(back.extraData, nullptr);
    EXPECT_EQ(back.extraLength, 4);
    EXPECT_EQ(back.extraData, exact.data() + 30) << "extra data points into the buffer read";
    EXPECT_EQ(back.attribute4, 7);
    EXPECT_EQ(back.attribute5, 9);
}

TEST(MediaInfo, ReaderCases)
{
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        int16_t result;
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
    };
    // These three are refused before any item is read: wrong magic, a stored length below the 2
    // bytes of the type, and a length of 40 that runs past the 12-byte buffer.
    auto badMagic = header({});
    badMagic[0] = 'X';
    auto shortLength = header({});
    shortLength[4] = 1;
    auto longLength = header({ 1, 2, 1, 0 });
    longLength[4] = 40;
    // Each case gives the result and the fields expected afterwards; in the -2 cases the items
    // parsed before the bad one are kept.
    const std::vector<Case> cases {
        { "unknown tag skipped", header({ 2, 4, 64, 31, 0, 0, 9, 3, 1, 2, 3, 3, 2, 16, 0 }), 0,
            kMediaInfoAbsent16, 8000, 16 },
        { "any order", header({ 3, 2, 8, 0, 1, 2, 2, 0 }), 0, 2, kMediaInfoAbsent32, 8 },
        { "tag 1 with length 4", header({ 2, 4, 64, 31, 0, 0, 1, 4, 1, 0, 0, 0 }), -2, kMediaInfoAbsent16,
            8000, kMediaInfoAbsent16 },
        { "item past the declared end", header({ 1, 2, 1, 0, 2, 4, 64 }), -2, 1, kMediaInfoAbsent32,
            kMediaInfoAbsent16 },
        { "lone tag byte at the end", header({ 1, 2, 1, 0, 3 }), -2, 1, kMediaInfoAbsent32,
            kMediaInfoAbsent16 },
    };
    for (const Case& c : cases) {
        MediaInfo info;
        EXPECT_EQ(MediaInfo_Read(info, c.bytes), c.result) << c.name;
        EXPECT_EQ(info.channels, c.channels) << c.name;
        EXPECT_EQ(info.sampleRate, c.rate) << c.name;
        EXPECT_EQ(info.bitsPerSample, c.bits) << c.name;
    }
    for (const auto& untouched : { badMagic, shortLength, longLength }) {
        MediaInfo info;
        info.audioType = 4242;
        EXPECT_LT(MediaInfo_Read(info, untouched), 0);
        EXPECT_EQ(info.audioType, 4242) << "a refused header leaves the record as it was";
    }
    MediaInfo info;
    // Of the refusals, wrong magic is the one pinned to -1.
    EXPECT_EQ(MediaInfo_Read(info, badMagic), -1);
}
