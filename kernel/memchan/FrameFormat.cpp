/*
 * Serializes the connection's frame header and the video and audio info bodies to and from
 * fixed-size big-endian byte layouts. Each function first checks that both the caller's stated
 * room in `size` and the span itself hold the whole record. On failure it returns kStatusInvalid
 * and leaves `size` and the output untouched; on success it sets `size` to the bytes used. Field
 * offsets are fixed: header fields at 0, 2, 4, 6 and 8; video counters from 24 after the raw
 * attribute block, with single bytes at 44 and 45; audio counters at 0 to 12, with single bytes at
 * 16 and 17.
 */
#include "kernel/memchan/FrameFormat.h"

#include <cstring>

namespace kernel::memchan {
namespace {

using kernel::base::kStatusInvalid;
using kernel::base::kSuccess;

// Most significant byte first: 0x1234 becomes 0x12 then 0x34.
void put16(uint8_t* p, uint16_t v)
{
    p[0] = uint8_t(v >> 8);
    p[1] = uint8_t(v);
}
void put32(uint8_t* p, uint32_t v)
{
    p[0] = uint8_t(v >> 24);
    p[1] = uint8_t(v >> 16);
    p[2] = uint8_t(v >> 8);
    p[3] = uint8_t(v);
}
uint16_t get16(const uint8_t* p)
{
    // p[0] is promoted to int before the shift, so the high byte is kept until the cast back to 16
    // bits.
    return uint16_t(p[0] << 8 | p[1]);
}
uint32_t get32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// Both the declared room and the real span must reach `need`; a large `size` with a short span is
// still refused.
bool fits(std::span<const uint8_t> buffer, std::size_t size, std::size_t need)
{
    return size >= need && buffer.size() >= need;
}

} // namespace

Status VTC_PackFrameHeader(const VTC_FrameHeader& h, std::span<uint8_t> buffer, std::size_t& size)
{
    if (!fits(buffer, size, kFrameHeaderBytes))
        return kStatusInvalid;
    uint8_t* p = buffer.data();
    put16(p, h.magic);
    put16(p + 2, h.channelId);
    put16(p + 4, h.sequence);
    put16(p + 6, h.type);
    put32(p + 8, h.length);
    size = kFrameHeaderBytes;
    return kSuccess;
}

Status VTC_UnpackFrameHeader(VTC_FrameHeader& h, std::span<const uint8_t> buffer, std::size_t& size)
{
    // The magic is checked on the raw bytes before anything is written to `h`.
    if (!fits(buffer, size, kFrameHeaderBytes) || get16(buffer.data()) != kFrameMagic)
        return kStatusInvalid;
    const uint8_t* p = buffer.data();
    h.magic = get16(p);
    h.channelId = get16(p + 2);
    h.sequence = get16(p + 4);
    h.type = get16(p + 6);
    h.length = get32(p + 8);
    size = kFrameHeaderBytes;
    return kSuccess;
}

Status VTC_PackVideoInfo(const VTC_VideoInfo& v, std::span<uint8_t> buffer, std::size_t& size)
{
    if (!fits(buffer, size, kVideoInfoBytes))
        return kStatusInvalid;
    uint8_t* p = buffer.data();
    // memcpy keeps the attribute bytes out of the big-endian conversion; the counters after them
    // start at offset 24.
    std::memcpy(p, v.attributes, sizeof v.attributes);
    put32(p + 24, v.bufferCount);
    put32(p + 28, v.frameSize);
    put32(p + 32, v.sec);
    put32(p + 36, v.ms);
    put32(p + 40, v.streamType);
    // Single bytes need no ordering; 44 plus these 2 gives the 46 bytes of kVideoInfoBytes.
    p[44] = v.keyFrame;
    p[45] = v.lastAttributeZero;
    size = kVideoInfoBytes;
    return kSuccess;
}

Status VTC_UnpackVideoInfo(VTC_VideoInfo& v, std::span<const uint8_t> buffer, std::size_t& size)
{
    if (!fits(buffer, size, kVideoInfoBytes))
        return kStatusInvalid;
    const uint8_t* p = buffer.data();
    std::memcpy(v.attributes, p, sizeof v.attributes);
    v.bufferCount = get32(p + 24);
    v.frameSize = get32(p + 28);
    v.sec = get32(p + 32);
    v.ms = get32(p + 36);
    v.streamType = get32(p + 40);
    v.keyFrame = p[44];
    v.lastAttributeZero = p[45];
    size = kVideoInfoBytes;
    return kSuccess;
}

Status VTC_PackAudioInfo(const VTC_AudioInfo& a, std::span<uint8_t> buffer, std::size_t& size)
{
    if (!fits(buffer, size, kAudioInfoBytes))
        return kStatusInvalid;
    uint8_t* p = buffer.data();
    put32(p, a.totalLength);
    put32(p + 4, a.streamType);
    put32(p + 8, a.sec);
    put32(p + 12, a.ms);
    // The 16 bytes of counters plus these two make the 18 of kAudioInfoBytes.
    p[16] = a.mark;
    p[17] = a.single;
    size = kAudioInfoBytes;
    return kSuccess;
}

Status VTC_UnpackAudioInfo(VTC_AudioInfo& a, std::span<const uint8_t> buffer, std::size_t& size)
{
    if (!fits(buffer, size, kAudioInfoBytes))
        return kStatusInvalid;
    const uint8_t* p = buffer.data();
    a.totalLength = get32(p);
    a.streamType = get32(p + 4);
    a.sec = get32(p + 8);
    a.ms = get32(p + 12);
    a.mark = p[16];
    a.single = p[17];
    size = kAudioInfoBytes;
    return kSuccess;
}

} // namespace kernel::memchan
