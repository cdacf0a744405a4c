/*
 * Produces the bytes of the kernel's AVI files: it maps an audio type to a wave format tag and
 * checks channels, rate and bits against it, lays out the 344-byte header from the totals of a
 * finished file, and reorders the bits of G.726 and GSM payloads. buildAviHeader takes the
 * AviAudioFormat made by aviAudioFormatFor; a tag of 0 drops the audio stream list and moves the
 * JUNK padding, so the offsets after byte 212 depend on the tag and its extra count.
 */
#include "kernel/avi/AviFormat.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace kernel::avi {

namespace {

// Writes v little-endian at byte at; the caller keeps at + 3 inside the header.
void put32(std::vector<uint8_t>& h, uint32_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        h[at + uint32_t(i)] = uint8_t(v >> (8 * i));
}
void put16(std::vector<uint8_t>& h, uint32_t at, uint32_t v)
{
    h[at] = uint8_t(v);
    h[at + 1] = uint8_t(v >> 8);
}
void putText(std::vector<uint8_t>& h, uint32_t at, const char* fourcc)
{
    std::memcpy(&h[at], fourcc, 4);
}

const char* videoFourcc(uint32_t type)
{
    switch (type) {
    case kAviVideoMjpeg:
        return "MJPG";
    case kAviVideoMpeg4:
        return "XVID";
    case kAviVideoH264:
        return "H264";
    default:
        return "\0\0\0\0";
    }
}

} // namespace

AviAudioFormat aviAudioFormatFor(
    int32_t type, uint16_t channels, uint32_t rate, uint16_t bits, bool& accepted)
{
    AviAudioFormat f;
    f.type = type;
    f.channels = channels;
    f.sampleRate = rate;
    f.bits = bits;
    switch (type) {
    case 129:
        f.tag = 7;
        break;
    case 130:
        f.tag = 6;
        break;
    case 133:
    case 134:
    case 135:
    case 136:
        f.tag = 0x45;
        f.repackG726 = true;
        break;
    case 139:
    case 140:
    case 141:
    case 142:
    case 147:
    case 149:
        f.tag = 0x45;
        break;
    case 138:
    case 151:
        f.tag = 0xFF;
        f.extraCount = 2;
        break;
    case 143:
        f.tag = 0x11;
        f.extraCount = 2;
        break;
    case 144:
    case 148:
        f.tag = 2;
        break;
    case 145:
        f.tag = 1;
        break;
    case 146:
        f.tag = 0x50;
        break;
    case 150:
        f.tag = 0x31;
        f.extraCount = 2;
        break;
    default:
        // An unlisted type gets no audio stream: every field returns to its default except the
        // type.
        f = AviAudioFormat {};
        f.type = type;
        break;
    }
    // Tag 0 is always accepted. A stream needs nonzero channels and rate, tag 0x45 needs 2 to 5
    // bits and tag 0x11 exactly 4; type 136 mono at 8000 Hz passes with 2 bits and fails with 8.
    accepted = f.tag == 0
        || (channels != 0 && rate != 0 && (f.tag != 0x45 || (bits >= 2 && bits <= 5))
            && (f.tag != 0x11 || bits == 4));
    return f;
}

std::vector<uint8_t> buildAviHeader(const AviHeaderValues& v)
{
    std::vector<uint8_t> h(kAviHeaderBytes, 0);
    const uint32_t chunks = v.videoChunks + v.audioChunks;
    const bool audio = v.audio.tag != 0;
    const uint32_t extra = audio ? v.audio.extraCount : 0;
    const uint32_t m = v.largestAudio;
    const uint32_t c = v.audio.channels;

    putText(h, 0, "RIFF");
    // The RIFF size is the file length less its own 8 bytes: 344 header bytes, the byte totals, 8
    // bytes of chunk header plus 16 of idx1 entry per chunk, and the 8-byte idx1 header, which
    // balances the RIFF header left out.
    put32(h, 4, kAviHeaderBytes + v.videoBytes + v.audioBytes + 24 * chunks);
    putText(h, 8, "AVI ");
    putText(h, 12, "LIST");
    // The hdrl list runs from byte 20 to the JUNK chunk: 212 - 20 = 192 without audio, 314 + extra
    // - 20 = 294 + extra with it.
    put32(h, 16, audio ? 294 + extra : 192);
    putText(h, 20, "hdrl");
    putText(h, 24, "avih");
    put32(h, 28, 56);
    // Microseconds per frame, e.g. 40000 at 25 frames per second; a zero rate writes 0 instead of
    // dividing.
    put32(h, 32, v.frameRate ? 1000000 / v.frameRate : 0);
    uint64_t maxBytes = 0;
    if (v.videoChunks != 0 && v.frameRate != 0) {
        const uint64_t perFrame = 1000000 / v.frameRate;
        // Average video chunk size times frames per second, plus audio bytes per second, or 104000
        // when bits are 0: 20000-byte chunks at 25 fps with 16-bit 8000 Hz audio give 500000 +
        // 16000 = 516000.
        maxBytes = perFrame ? uint64_t(v.videoBytes / v.videoChunks) * 1000000 / perFrame : 0;
        maxBytes += v.audio.bits ? uint64_t(v.audio.bits) * v.audio.sampleRate / 8 : 104000;
    }
    put32(h, 36, uint32_t(maxBytes));
    put32(h, 44, 0x930);
    put32(h, 48, v.videoChunks);
    put32(h, 56, audio ? 2 : 1);
    const uint32_t picture = v.width * v.height * 3;
    put32(h, 60, picture + (audio ? 4 * m : 0));
    put32(h, 64, v.width);
    put32(h, 68, v.height);

    putText(h, 88, "LIST");
    put32(h, 92, 116);
    putText(h, 96, "strl");
    putText(h, 100, "strh");
    put32(h, 104, 56);
    putText(h, 108, "vids");
    putText(h, 112, videoFourcc(v.videoType));
    put32(h, 128, 1);
    put32(h, 132, v.frameRate);
    put32(h, 140, v.videoChunks);
    put32(h, 144, picture);
    put16(h, 160, v.width);
    put16(h, 162, v.height);
    putText(h, 164, "strf");
    put32(h, 168, 40);
    put32(h, 172, 40);
    put32(h, 176, v.width);
    put32(h, 180, v.height);
    put16(h, 184, 1);
    put16(h, 186, 24);
    putText(h, 188, videoFourcc(v.videoType));
    put32(h, 192, picture);

    // Its size brings the movi LIST to byte 332 either way: 212 + 8 + 112 without audio, 314 +
    // extra + 8 + 10 - extra with it.
    uint32_t junk = 212;
    if (audio) {
        // Defaults, then the per-tag values.
        uint32_t avgBytes = v.audio.sampleRate * c * v.audio.bits / 8;
        uint32_t blockAlign = c * v.audio.bits / 8;
        uint32_t scale = 1, rate = 0, buffer = m, sampleSize = 1;
        bool rateSet = false;
        switch (v.audio.tag) {
        case 0x45: {
            const uint32_t b = v.audio.bits;
            // For 3 or 5 bits, eight codes fill 3 or 5 bytes per channel, so that is the unit; at
            // 2 and 4 bits it is one byte per channel. The buffer is the largest chunk times
            // 16/bits, e.g. 320 bytes at 4 bits gives 1280.
            const uint32_t unit = (b == 3 || b == 5) ? b * c : c;
            scale = sampleSize = blockAlign = unit;
            buffer = b == 2 ? m * 8 : b == 3 ? m * 16 / 3 : b == 4 ? m * 4 : m * 16 / 5;
            break;
        }
        case 0x11:
            scale = m;
            buffer = m * 4;
            sampleSize = 4 * c;
            blockAlign = m;
            break;
        case 1:
            rate = v.audio.sampleRate;
            rateSet = true;
            break;
        case 0x50:
            scale = m;
            buffer = m * 8;
            sampleSize = 8 * c;
            blockAlign = m;
            break;
        case 0xFF:
            scale = 1024;
            rate = v.audio.sampleRate;
            rateSet = true;
            blockAlign = m;
            break;
        case 2:
            scale = 256;
            blockAlign = 256;
            break;
        case 0x31:
            // The GSM tag uses fixed values that do not depend on the largest chunk; its blocks
            // are 65 bytes.
            scale = 65;
            rate = 1625;
            rateSet = true;
            buffer = 320;
            sampleSize = 65;
            blockAlign = 65;
            avgBytes = 1625;
            break;
        default:
            break;
        }
        // Tags without an explicit rate count in bytes, so rate/scale is bytes per second divided
        // by the unit.
        if (!rateSet)
            rate = avgBytes;

        putText(h, 212, "LIST");
        put32(h, 216, 94 + extra);
        putText(h, 220, "strl");
        putText(h, 224, "strh");
        put32(h, 228, 56);
        putText(h, 232, "auds");
        put32(h, 248, 1);
        put32(h, 252, scale);
        put32(h, 256, rate);
        put32(h, 264, v.audioChunks);
        put32(h, 268, buffer);
        put32(h, 272, 0xFFFFFFFF);
        put32(h, 276, sampleSize);
        putText(h, 288, "strf");
        put32(h, 292, 18 + extra);
        put16(h, 296, v.audio.tag);
        put16(h, 298, c);
        put32(h, 300, v.audio.sampleRate);
        put32(h, 304, avgBytes);
        put16(h, 308, blockAlign);
        put16(h, 310, v.audio.bits);
        put16(h, 312, extra);
        if (extra == 2) {
            // For tag 0x11 the extra word comes from the largest chunk, e.g. 256 bytes gives (2048
            // - 64) / 4 + 2 = 498; a largest chunk of 0 writes 0.
            if (v.audio.tag == 0x11)
                put16(h, 314, m ? (m * 8 - 64) / 4 + 2 : 0);
            else if (v.audio.tag == 0x31)
                put16(h, 314, 320);
            else {
                h[314] = v.extra[0];
                h[315] = v.extra[1];
            }
        }
        junk = 314 + extra;
    }
    putText(h, junk, "JUNK");
    put32(h, junk + 4, audio ? 10 - extra : 112);
    putText(h, junk + 8, "TOLB");

    putText(h, 332, "LIST");
    // The movi size counts its 4-byte fourcc, the payloads and 8 header bytes per chunk, but not
    // idx1, which follows the list.
    put32(h, 336, 4 + v.videoBytes + v.audioBytes + 8 * chunks);
    putText(h, 340, "movi");
    return h;
}

void repackG726(std::span<const uint8_t> in, int bits, std::span<uint8_t> out)
{
    // Only as many bytes as both spans hold are converted; the rest of out is left alone.
    const std::size_t n = std::min(in.size(), out.size());
    if (bits == 2 || bits == 4) {
        for (std::size_t i = 0; i < n; ++i) {
            uint8_t r = 0;
            // Each byte holds 8/bits codes, and code k moves from bit k*bits to bit 8 - bits -
            // k*bits: at 2 bits 0xE4 (codes 0, 1, 2, 3, low first) becomes 0x1B, at 4 bits 0xAB
            // becomes 0xBA.
            for (int k = 0; k < 8 / bits; ++k)
                r |= uint8_t(((in[i] >> (k * bits)) & ((1 << bits) - 1)) << (8 - bits - k * bits));
            out[i] = r;
        }
        return;
    }
    const std::size_t group = std::size_t(bits); // 3 or 5 bytes hold 8 codes
    for (std::size_t at = 0; at < n; at += group) {
        const std::size_t len = std::min(group, n - at);
        uint64_t lsb = 0;
        // The group is read little-endian so its codes lie low first; they are placed high first
        // in msb and emitted most significant byte first.
        for (std::size_t k = 0; k < len; ++k)
            lsb |= uint64_t(in[at + k]) << (8 * k);
        uint64_t msb = 0;
        // A cut final group holds len*8/bits whole codes placed as in a full group, so its first
        // len bytes are the ones written.
        const std::size_t codes = len * 8 / std::size_t(bits);
        for (std::size_t k = 0; k < codes; ++k) {
            const uint64_t code = (lsb >> (k * std::size_t(bits))) & ((1u << bits) - 1);
            msb |= code << (8 * group - std::size_t(bits) * (k + 1));
        }
        for (std::size_t k = 0; k < len; ++k)
            out[at + k] = uint8_t(msb >> (8 * (group - 1 - k)));
    }
}

bool gsmFrameToMsBits(std::span<const uint8_t> frame, std::span<uint8_t> out, uint32_t bitOffset)
{
    // 8 LAR widths, then for each of 4 subframes four widths and 13 three-bit samples: 36 + 4 * 56
    // = 260 bits in 76 fields.
    static constexpr std::array<uint8_t, 76> kWidths = [] {
        std::array<uint8_t, 76> w {};
        const uint8_t lar[8] = { 6, 6, 5, 5, 4, 4, 3, 3 };
        std::size_t i = 0;
        for (uint8_t x : lar)
            w[i++] = x;
        for (int sub = 0; sub < 4; ++sub) {
            for (uint8_t x : { 7, 2, 2, 6 })
                w[i++] = x;
            for (int k = 0; k < 13; ++k)
                w[i++] = 3;
        }
        return w;
    }();
    // The 4 signature bits plus 260 parameter bits fill the 264 bits of a 33-byte frame.
    if (frame.size() < 33 || (frame[0] >> 4) != 0xD || out.size() * 8 < bitOffset + 260)
        return false;
    uint32_t readBit = 4; // past the signature, most significant bit first
    uint32_t writeBit = bitOffset; // least significant bit first
    for (uint8_t width : kWidths) {
        uint32_t value = 0;
        for (uint8_t b = 0; b < width; ++b, ++readBit)
            value = (value << 1) | ((frame[readBit / 8] >> (7 - readBit % 8)) & 1u);
        // Two frames written at offsets 0 and 260 fill 520 bits, the 65 bytes of the writer's GSM
        // block.
        for (uint8_t b = 0; b < width; ++b, ++writeBit) {
            const uint8_t mask = uint8_t(1u << (writeBit % 8));
            if ((value >> b) & 1u)
                out[writeBit / 8] |= mask;
            else
                out[writeBit / 8] &= uint8_t(~mask);
        }
    }
    return true;
}

} // namespace kernel::avi
