/*
 * Builds and parses the media-info header as raw bytes: four magic bytes, a 16-bit length counting
 * every byte after the length field, the 16-bit audio type, then tag-length-value items.
 * MediaInfo_Write lays out the fixed part and one item for each field not set to its absent
 * marker. MediaInfo_Read checks the magic and the declared length, then fills a MediaInfo from the
 * items it finds.
 */
#include "kernel/media/MediaInfo.h"

#include <cstring>

namespace kernel::media {
namespace {

constexpr uint8_t kMagic[4] = { 'T', 'O', 'L', 'B' };

// Multi-byte values are stored least significant byte first, the order get16 and get32 read back.
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
void put32(uint8_t* p, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = uint8_t(v >> (8 * i));
}
uint16_t get16(const uint8_t* p)
{
    return uint16_t(p[0] | (p[1] << 8));
}
uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

} // namespace

int16_t MediaInfo_Write(MediaInfo& info, std::span<uint8_t> out)
{
    if (out.size() < kMediaInfoMinSize)
        return -1;
    // Items start after the magic (bytes 0..3), the length (4..5) and the audio type (6..7).
    std::size_t pos = 8;
    // All six items together take at most 4 + 6 + 4 + 3 + 3 + 6 = 26 bytes, so 34 is enough.
    uint8_t items[34];
    std::size_t itemBytes = 0;
    // Appends one item to the staging array; raw bytes win over value, and any length other than 1
    // or 2 is written as 32 bits.
    auto add = [&](uint8_t tag, uint8_t length, uint32_t value, const uint8_t* raw) {
        items[itemBytes] = tag;
        items[itemBytes + 1] = length;
        uint8_t* v = items + itemBytes + 2;
        if (raw)
            std::memcpy(v, raw, length);
        else if (length == 1)
            v[0] = uint8_t(value);
        else if (length == 2)
            put16(v, uint16_t(value));
        else
            put32(v, value);
        itemBytes += 2u + length;
    };
    if (info.channels != kMediaInfoAbsent16)
        add(1, 2, info.channels, nullptr);
    if (info.sampleRate != kMediaInfoAbsent32)
        add(2, 4, info.sampleRate, nullptr);
    if (info.bitsPerSample != kMediaInfoAbsent16)
        add(3, 2, info.bitsPerSample, nullptr);
    if (info.attribute4 != kMediaInfoAbsent8)
        add(4, 1, info.attribute4, nullptr);
    if (info.attribute5 != kMediaInfoAbsent8)
        add(5, 1, info.attribute5, nullptr);
    if (info.extraData)
        add(6, 4, 0, info.extraData);
    // Items are staged first, so nothing in `out` is written when the whole header would not fit.
    if (pos + itemBytes > out.size())
        return -1;
    std::memcpy(out.data(), kMagic, 4);
    put16(out.data() + 6, info.audioType);
    std::memcpy(out.data() + pos, items, itemBytes);
    pos += itemBytes;
    info.headerLength = static_cast<uint32_t>(pos);
    // The field leaves out the six bytes before the audio type: with channels and sample rate
    // present the header is 8 + 4 + 6 = 18 bytes and the field holds 12.
    put16(out.data() + 4, static_cast<uint16_t>(pos - 6));
    return 0;
}

int16_t MediaInfo_Read(MediaInfo& info, std::span<const uint8_t> in)
{
    if (in.size() < kMediaInfoMinSize || std::memcmp(in.data(), kMagic, 4) != 0)
        return -1;
    // Reverses the rule of MediaInfo_Write: a field of 12 gives a total of 18 bytes.
    const uint32_t total = uint32_t(get16(in.data() + 4)) + 6;
    if (total < kMediaInfoMinSize || total > in.size())
        return -2; // a header that claims more than was given is never read past
    // Fields with no item keep the absent markers of a default MediaInfo.
    info = MediaInfo {};
    info.audioType = get16(in.data() + 6);
    info.headerLength = total;
    std::size_t pos = 8;
    while (pos < total) {
        if (pos + 2 > total)
            return -2;
        const uint8_t tag = in[pos];
        const uint8_t length = in[pos + 1];
        const uint8_t* value = in.data() + pos + 2;
        if (pos + 2 + length > total)
            return -2;
        // Expected value length per tag, indexed by tag; entry 0 is never used because tag 0
        // reaches the default case without a length check.
        static constexpr uint8_t kFixed[7] = { 0, 2, 4, 2, 1, 1, 4 };
        if (tag >= 1 && tag <= 6 && length != kFixed[tag])
            return -2;
        switch (tag) {
        case 1:
            info.channels = get16(value);
            break;
        case 2:
            info.sampleRate = get32(value);
            break;
        case 3:
            info.bitsPerSample = get16(value);
            break;
        case 4:
            info.attribute4 = value[0];
            break;
        case 5:
            info.attribute5 = value[0];
            break;
        case 6:
            info.extraLength = 4;
            // extraData points into `in`, so it stays valid only as long as the caller's buffer
            // does.
            info.extraData = value;
            break;
        default:
            break; // unknown tags are skipped by their length
        }
        pos += 2u + length;
    }
    return 0;
}

} // namespace kernel::media
