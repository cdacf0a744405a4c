/*
 * Converts between 16-bit little-endian PCM and the kernel's audio stream types, one buffer per
 * call. Each converter reads from the front of an input span, writes into an output span under the
 * shared room() rule, and shrinks the input span by what it consumed, so a caller can call again
 * with the rest. Audio_DecodeToPcm and Audio_EncodeFromPcm pick the converter by type and move the
 * caller's span forward. G.726 state and the IMA encoder state persist in the caller's
 * AudioCodecState between calls, while the block decoders start again from each block header.
 */
#include "kernel/audio/codecs/AudioCodecs.h"

#include "kernel/audio/codecs/G711.h"
#include "kernel/audio/codecs/G726.h"
#include "kernel/audio/codecs/ImaAdpcm.h"
#include "kernel/audio/codecs/MsAdpcm.h"

#include <algorithm>
#include <cstring>

namespace kernel::audio::codecs {

using namespace audio_type;

void Audio_ResetCodecState(AudioCodecState& state)
{
    // Assigning a value-initialised state restores every member default, including the initial
    // G.726 scale factors and dq and sr values.
    state = AudioCodecState {};
}

int G726_BitsOfType(int32_t type)
{
    switch (type) {
    case kG726_40:
    case kG726_40Msb:
        return 5;
    case kG726_32:
    case kG726_32Msb:
    case kG726_32MsbAlt:
        return 4;
    case kG726_24:
    case kG726_24Msb:
    case kG726_24MsbAlt:
    case kG726_24MsbAlt2:
        return 3;
    case kG726_16:
    case kG726_16Msb:
        return 2;
    default:
        return 0;
    }
}

bool G726_MsbFirst(int32_t type)
{
    // Depends on the numeric order of the type constants: every type at or above kG726_40Msb
    // counts, plus kG726_32MsbAlt.
    return type >= kG726_40Msb || type == kG726_32MsbAlt;
}

namespace {

constexpr std::size_t kMaxBytes = 0xFFFF;

void putSample(uint8_t* p, int16_t v)
{
    // Little-endian: the low byte goes first.
    p[0] = static_cast<uint8_t>(v & 0xFF);
    p[1] = static_cast<uint8_t>((static_cast<uint16_t>(v) >> 8) & 0xFF);
}

int16_t getSample(const uint8_t* p)
{
    return static_cast<int16_t>(p[0] | (p[1] << 8));
}

// Whether a step writing `bytes` more may run: the loop rule of every converter.
bool room(std::size_t written, std::size_t bytes, std::size_t capacity)
{
    // At least one byte must stay free after written, and the step must fit: with capacity 10, a
    // 2-byte step may run at written 8 (8 < 9, 10 <= 10) but not at 9, and a 1-byte buffer never
    // takes anything.
    return capacity >= 1 && written < capacity - 1 && written + bytes <= capacity;
}

std::size_t decodeG711(std::span<uint8_t> out, std::span<const uint8_t>& in, bool ulaw)
{
    std::size_t written = 0, used = 0;
    // Each code byte becomes one 2-byte sample.
    while (used < in.size() && room(written, 2, out.size())) {
        putSample(&out[written], ulaw ? G711_UlawToLinear(in[used]) : G711_AlawToLinear(in[used]));
        written += 2;
        ++used;
    }
    in = in.subspan(used);
    return written;
}

std::size_t decodeG726(
    std::span<uint8_t> out, std::span<const uint8_t>& in, int bits, bool msbFirst, G726State& s)
{
    // A call stops only between packing groups, so the caller can go on from there.
    const std::size_t groupBytes = (bits == 2 || bits == 4) ? 1 : static_cast<std::size_t>(bits);
    std::size_t written = 0, used = 0;
    const uint32_t mask = (1u << bits) - 1;
    while (used < in.size()) {
        const std::size_t take = std::min(groupBytes, in.size() - used);
        // A short tail decodes only the whole codes it holds: 2 bytes of 3-bit codes give 5 codes,
        // and the spare bit is dropped.
        const std::size_t codes = take * 8 / static_cast<std::size_t>(bits);
        // The whole group's output must fit, so output is never cut mid-group.
        if (!room(written, 2 * codes, out.size()))
            break;
        uint64_t acc = 0;
        int held = 0;
        for (std::size_t k = 0; k < take; ++k) {
            const uint64_t byte = in[used++];
            // MSB-first shifts each byte in at the bottom and takes codes from the top; LSB-first
            // adds each byte above the held bits and takes codes from the bottom. At most 40 bits
            // are held, well within 64.
            if (msbFirst)
                acc = (acc << 8) | byte;
            else
                acc |= byte << held;
            held += 8;
            while (held >= bits) {
                uint64_t code = 0;
                if (msbFirst) {
                    code = (acc >> (held - bits)) & mask;
                    acc &= (uint64_t(1) << (held - bits)) - 1;
                } else {
                    code = acc & mask;
                    acc >>= bits;
                }
                held -= bits;
                putSample(&out[written], G726_Decode(static_cast<uint8_t>(code), bits, s));
                written += 2;
            }
        }
    }
    in = in.subspan(used);
    return written;
}

std::size_t decodeImaBlocks(std::span<uint8_t> out, std::span<const uint8_t>& in)
{
    // The header has 4 bytes per channel: a little-endian sample, then the step index, then a byte
    // that is not read. Each 8-byte group holds 4 bytes for the first channel and 4 for the
    // second, low nibble first.
    constexpr std::size_t kHeader = 8, kGroup = 8, kGroupPcm = 32;
    // The frame is one block: it is decoded whole or not at all, since a later call would
    // read its groups as a header.
    if (in.size() < kHeader || !room(0, 4 + (in.size() - kHeader) / kGroup * kGroupPcm, out.size()))
        return 0;
    // Decoder state is local and comes only from the block header, never from AudioCodecState.
    ImaAdpcmState ch[2];
    for (int c = 0; c < 2; ++c) {
        ch[c].predictor = getSample(&in[4 * c]);
        ch[c].stepIndex = std::clamp<int>(in[4 * c + 2], 0, kImaMaxStepIndex);
        putSample(&out[2 * c], static_cast<int16_t>(ch[c].predictor));
    }
    std::size_t written = 4, used = kHeader;
    // A tail shorter than one group stays in the input.
    while (in.size() - used >= kGroup && room(written, kGroupPcm, out.size())) {
        for (int c = 0; c < 2; ++c) {
            // Byte k of a channel gives that channel's samples 2k and 2k+1; output is interleaved
            // by channel, so the two nibbles land 8k and 8k+4 bytes into the group's output.
            for (std::size_t k = 0; k < 4; ++k) {
                const uint8_t byte = in[used + 4 * c + k];
                putSample(&out[written + 8 * k + 2 * c], Ima_DecodeNibble(byte & 0x0F, ch[c]));
                putSample(&out[written + 8 * k + 4 + 2 * c], Ima_DecodeNibble(byte >> 4, ch[c]));
            }
        }
        written += kGroupPcm;
        used += kGroup;
    }
    in = in.subspan(used);
    return written;
}

std::size_t decodeMsAdpcm(std::span<uint8_t> out, std::span<const uint8_t>& in)
{
    // Starting blockPcm at the block size makes the first byte read a header.
    std::size_t written = 0, used = 0, blockPcm = kMsAdpcmBlockPcmBytes;
    MsAdpcmChannel ch[2];
    while (used < in.size()) {
        if (blockPcm >= kMsAdpcmBlockPcmBytes) {
            // A block is started only when all of it fits, so a later call starts at a header.
            const std::size_t left = in.size() - used;
            if (left < kMsAdpcmHeaderBytes)
                break;
            const std::size_t data
                = std::min(left - kMsAdpcmHeaderBytes, kMsAdpcmBlockBytes - kMsAdpcmHeaderBytes);
            // Room is checked for the whole block, header samples included, so the per-byte checks
            // inside the block always pass.
            if (!room(written, 8 + 4 * data, out.size()))
                break;
            const uint8_t* h = &in[used];
            for (int c = 0; c < 2; ++c) {
                // Coefficient index per channel, clamped to the last table entry.
                const auto& pair
                    = kMsAdpcmCoefficients[std::min<std::size_t>(h[c], kMsAdpcmCoefficients.size() - 1)];
                ch[c].c1 = pair.c1;
                ch[c].c2 = pair.c2;
                // After the two index bytes, header fields come in pairs, one per channel: delta,
                // then sample1, then sample2, each 16 bits.
                ch[c].delta = getSample(h + 2 + 2 * c);
                ch[c].sample1 = getSample(h + 6 + 2 * c);
                ch[c].sample2 = getSample(h + 10 + 2 * c);
            }
            // The older sample2 is written before sample1, interleaved by channel: 8 bytes in all.
            putSample(&out[written], static_cast<int16_t>(ch[0].sample2));
            putSample(&out[written + 2], static_cast<int16_t>(ch[1].sample2));
            putSample(&out[written + 4], static_cast<int16_t>(ch[0].sample1));
            putSample(&out[written + 6], static_cast<int16_t>(ch[1].sample1));
            written += 8;
            used += kMsAdpcmHeaderBytes;
            blockPcm = 8;
            continue;
        }
        if (!room(written, 4, out.size()))
            break;
        const uint8_t byte = in[used++];
        // The high nibble is the first channel and the low nibble the second; one byte gives 4 PCM
        // bytes.
        putSample(&out[written], MsAdpcm_DecodeNibble(byte >> 4, ch[0]));
        putSample(&out[written + 2], MsAdpcm_DecodeNibble(byte & 0x0F, ch[1]));
        written += 4;
        blockPcm += 4;
    }
    in = in.subspan(used);
    return written;
}

std::size_t encodeG711(std::span<uint8_t> out, std::span<const uint8_t>& pcm, bool ulaw)
{
    std::size_t written = 0, used = 0;
    // Two PCM bytes make one code byte; an odd trailing byte stays in the input.
    while (pcm.size() - used >= 2 && room(written, 1, out.size())) {
        const int16_t v = getSample(&pcm[used]);
        out[written++] = ulaw ? G711_LinearToUlaw(v) : G711_LinearToAlaw(v);
        used += 2;
    }
    pcm = pcm.subspan(used);
    return written;
}

std::size_t encodeG726(
    std::span<uint8_t> out, std::span<const uint8_t>& pcm, int bits, bool msbFirst, G726State& s)
{
    // A group holds a whole number of codes: 1 byte for 2 and 4 bits, 3 or 5 bytes (8 codes) otherwise.
    const std::size_t groupBytes = (bits == 2 || bits == 4) ? 1 : static_cast<std::size_t>(bits);
    const std::size_t groupCodes = groupBytes * 8 / static_cast<std::size_t>(bits);
    std::size_t written = 0, used = 0, inGroup = 0;
    uint32_t acc = 0;
    int held = 0;
    std::size_t groupStart = 0;
    while (pcm.size() - used >= 2) {
        if (inGroup == 0) {
            // A group's bytes are reserved and zeroed before its first code, so the flush of a
            // partial last byte still lands inside it.
            if (!room(written, groupBytes, out.size()))
                break;
            groupStart = written;
            std::memset(&out[groupStart], 0, groupBytes);
        }
        const uint32_t code = G726_Encode(getSample(&pcm[used]), bits, s);
        used += 2;
        if (msbFirst) {
            // Example with 4-bit codes 0xA then 0x3: MSB-first gives the byte 0xA3, LSB-first
            // gives 0x3A.
            acc = (acc << bits) | code;
            held += bits;
            while (held >= 8) {
                out[written++] = static_cast<uint8_t>(acc >> (held - 8));
                held -= 8;
                acc &= (1u << held) - 1;
            }
        } else {
            acc |= code << held;
            held += bits;
            while (held >= 8) {
                out[written++] = static_cast<uint8_t>(acc & 0xFF);
                acc >>= 8;
                held -= 8;
            }
        }
        if (++inGroup == groupCodes)
            inGroup = 0;
    }
    // Bits left after the last code go out as one more byte; MSB-first aligns them to the top, so
    // a single 3-bit code is shifted left by 5.
    if (held > 0)
        out[written++] = static_cast<uint8_t>(msbFirst ? (acc << (8 - held)) : acc);
    pcm = pcm.subspan(used);
    return written;
}

std::size_t encodeImaBlocks(std::span<uint8_t> out, std::span<const uint8_t>& pcm, ImaAdpcmState& s)
{
    constexpr std::size_t kHeader = 8, kGroup = 8;
    if (pcm.size() < 2 || !room(0, kHeader, out.size()))
        return 0;
    const int16_t first = getSample(pcm.data());
    // Encoding the first sample moves the step index written to the header; the predictor is then
    // reset to the sample itself.
    Ima_EncodeSample(first, s);
    // The decoder starts from the header's sample, so the encoder does as well.
    s.predictor = first;
    for (int c = 0; c < 2; ++c) {
        // Both channel headers carry the same sample and step index.
        putSample(&out[4 * c], first);
        out[4 * c + 2] = static_cast<uint8_t>(s.stepIndex);
        out[4 * c + 3] = 0;
    }
    std::size_t written = kHeader, used = 2, inGroup = 0, group = 0;
    while (pcm.size() - used >= 2) {
        if (inGroup == 0) {
            if (!room(written, kGroup, out.size()))
                break;
            group = written;
            std::memset(&out[group], 0, kGroup);
            written += kGroup;
        }
        const uint8_t code = Ima_EncodeSample(getSample(&pcm[used]), s);
        used += 2;
        const std::size_t at = inGroup / 2;
        const int shift = (inGroup % 2) ? 4 : 0;
        // Each code goes into both channel halves of the group, with sample n of the group at byte
        // n / 2, low nibble first; a partial last group keeps zero nibbles and still counts as 8
        // bytes.
        out[group + at] |= static_cast<uint8_t>(code << shift);
        out[group + 4 + at] |= static_cast<uint8_t>(code << shift);
        inGroup = (inGroup + 1) % 8;
    }
    pcm = pcm.subspan(used);
    return written;
}

std::size_t encodeImaHeaderless(std::span<uint8_t> out, std::span<const uint8_t>& pcm, ImaAdpcmState& s)
{
    std::size_t written = 0, used = 0;
    bool low = true;
    while (pcm.size() - used >= 2) {
        // Each new byte is zeroed before its low nibble, so with an odd sample count the last high
        // nibble stays 0.
        if (low) {
            if (!room(written, 1, out.size()))
                break;
            out[written++] = 0;
        }
        const uint8_t code = Ima_EncodeSample(getSample(&pcm[used]), s);
        used += 2;
        out[written - 1] |= static_cast<uint8_t>(low ? code : (code << 4));
        low = !low;
    }
    pcm = pcm.subspan(used);
    return written;
}

std::size_t copyPcm(std::span<uint8_t> out, std::span<const uint8_t>& in)
{
    // Copies as much as fits, including an odd byte count.
    const std::size_t n = std::min(out.size(), in.size());
    if (n > 0)
        std::memcpy(out.data(), in.data(), n);
    in = in.subspan(n);
    return n;
}

} // namespace

uint16_t Audio_DecodeToPcm(std::span<uint8_t> out, int32_t type, std::span<const uint8_t>& source,
    uint16_t channels, AudioCodecState& state)
{
    // Lengths are 16-bit quantities: at most 65535 bytes are looked at per call.
    out = out.first(std::min(out.size(), kMaxBytes));
    // Only this capped view reaches the converter; bytes past 65535 stay in source for a later
    // call.
    std::span<const uint8_t> input = source.first(std::min(source.size(), kMaxBytes));
    const std::size_t offered = input.size();
    std::size_t n = 0;
    switch (type) {
    case kUlaw:
    case kUlawAlt:
        n = decodeG711(out, input, true);
        break;
    case kAlaw:
    case kAlawAlt:
    case kAlawAlt2:
        n = decodeG711(out, input, false);
        break;
    case kImaBlocks:
        // Block formats need exactly 2 channels; otherwise 0 is returned and nothing is consumed.
        n = (channels == 2) ? decodeImaBlocks(out, input) : 0;
        break;
    case kMsAdpcm:
    case kMsAdpcmAlt:
        n = (channels == 2) ? decodeMsAdpcm(out, input) : 0;
        break;
    case kPcm16:
        n = copyPcm(out, input);
        break;
    default:
        // Other types decode as G.726 when they map to a code size; any remaining type returns 0
        // and consumes nothing.
        if (const int bits = G726_BitsOfType(type); bits != 0)
            n = decodeG726(out, input, bits, G726_MsbFirst(type), state.g726);
        break;
    }
    // source moves forward by exactly what the converter consumed.
    source = source.subspan(offered - input.size());
    // n is at most 65535, the cap on out, so the cast keeps its value.
    return static_cast<uint16_t>(n);
}

uint16_t Audio_EncodeFromPcm(std::span<uint8_t> out, int32_t type, std::span<const uint8_t>& source,
    uint16_t channels, AudioCodecState& state)
{
    out = out.first(std::min(out.size(), kMaxBytes));
    std::span<const uint8_t> pcm = source.first(std::min(source.size(), kMaxBytes));
    const std::size_t offered = pcm.size();
    std::size_t n = 0;
    switch (type) {
    case kUlaw:
        n = encodeG711(out, pcm, true);
        break;
    case kAlaw:
        n = encodeG711(out, pcm, false);
        break;
    case kG726_40:
    case kG726_32:
    case kG726_24:
    case kG726_16:
    case kG726_40Msb:
    case kG726_32Msb:
    case kG726_24Msb:
    case kG726_16Msb:
        // Only these eight G.726 types are encoded; the Alt types that decode fall to the default
        // case and return 0.
        n = encodeG726(out, pcm, G726_BitsOfType(type), G726_MsbFirst(type), state.g726);
        break;
    case kImaBlocks:
        n = (channels == 2) ? encodeImaBlocks(out, pcm, state.ima) : 0;
        break;
    case kMsAdpcm:
        if (channels == 2) {
            const uint8_t* p = pcm.data();
            std::size_t left = pcm.size();
            n = MsAdpcm_EncodeBlock(out.data(), out.size(), p, left);
            // left is read back as the number of bytes still unconsumed, and the span is trimmed
            // to match.
            pcm = pcm.subspan(pcm.size() - left);
        }
        break;
    case kPcm16:
        n = copyPcm(out, pcm);
        break;
    case kImaHeaderless:
        // Headerless IMA is encoded only for 1 channel, with the state carried in state.ima
        // between calls.
        n = (channels == 1) ? encodeImaHeaderless(out, pcm, state.ima) : 0;
        break;
    default:
        break;
    }
    source = source.subspan(offered - pcm.size());
    return static_cast<uint16_t>(n);
}

} // namespace kernel::audio::codecs
