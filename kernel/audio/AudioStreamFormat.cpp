/*
 * Works out the format of an audio frame from its stream type and payload. Types 128..157 are
 * described by a fixed table, except the two types isAac accepts, whose rate and channel layout
 * come from a frame header at the start of the payload. Frames of the media-info stream type are
 * described by the parsed MediaInfo header instead. Audio_ProbeFormat opens a reader session on a
 * cache and applies this to the first frame it receives. Audio_MapPostFormat rewrites some types
 * to other types with fixed payload lengths.
 */
#include "kernel/audio/AudioStreamFormat.h"

#include "kernel/media/MediaInfo.h"
#include "kernel/media/MediaPoolManager.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <thread>

namespace kernel::audio {

namespace {

// One entry per type from 128 to 157 in order, as channels, bits and rate; indexed by the type
// minus 128.
constexpr std::array<AudioTypeInfo, 30> kTypes = { {
    { 0, 0, 0 }, { 1, 8, 8000 }, { 1, 8, 8000 }, { 0, 0, 0 }, { 0, 0, 0 }, // 128-132
    { 1, 5, 8000 }, { 1, 4, 8000 }, { 1, 3, 8000 }, { 1, 2, 8000 }, { 0, 0, 0 }, // 133-137
    { 0, 1, 0 }, { 1, 5, 8000 }, { 1, 4, 8000 }, { 1, 3, 8000 }, { 1, 2, 8000 }, // 138-142
    { 0, 0, 0 }, { 0, 0, 0 }, { 1, 16, 8000 }, { 1, 2, 16000 }, { 1, 4, 8000 }, // 143-147
    { 1, 4, 8000 }, { 1, 3, 8000 }, { 1, 0, 8000 }, { 0, 1, 0 }, { 1, 3, 8000 }, // 148-152
    { 1, 8, 8000 }, { 1, 8, 8000 }, { 1, 4, 16000 }, { 1, 2, 16000 }, { 1, 8, 8000 }, // 153-157
} };
// Rates by 4-bit frequency index; indexes 13 to 15 have no entry and give -1 below.
constexpr std::array<int32_t, 13> kAacRates
    = { 96000, 88200, 64000, 48000, 44100, 32000, 24000, 22050, 16000, 12000, 11025, 8000, 7350 };
constexpr int kProbeTries = 40;
constexpr auto kProbeWait = std::chrono::milliseconds(20);

bool isAac(int32_t t)
{
    return t == 138 || t == 151;
}

} // namespace

AudioTypeInfo Audio_TypeInfo(int32_t type)
{
    // Types outside 128..157 get all zeros.
    if (type < 128 || type > 157)
        return { 0, 0, 0 };
    return kTypes[std::size_t(type - 128)];
}

int32_t Audio_GetStreamFormat(const media::MediaAudioFrame& frame, AudioStreamFormat& f)
{
    const auto type = int32_t(frame.m_AF_ulStreamType);
    const uint8_t* p = frame.m_AF_pData;
    // A frame without data is handled as zero length.
    const uint32_t length = p ? frame.m_AF_ulLength : 0;
    if (type >= 128 && type <= 157) {
        f.type = type;
        f.headerFlag = 0;
        f.headerLength = 0;
        f.attribute4 = f.attribute5 = 0;
        // Lengths above 65535 are clamped to fit the 16-bit field.
        f.payloadLength = uint16_t(std::min<uint32_t>(length, 0xFFFF));
        if (isAac(type)) {
            // extraLength is 2 even when no header is found; channels, rate, bits and extraData
            // then keep the caller's previous values.
            f.extraLength = 2;
            // Needs at least 4 bytes, a first byte of 0xFF, and the top nibble of the second byte
            // set.
            if (length >= 4 && p[0] == 0xFF && (p[1] & 0xF0) == 0xF0) {
                // The frequency index is bits 2 to 5 of the third byte; the 3-bit channel
                // configuration is its bit 0 followed by the top two bits of the fourth byte.
                const int index = (p[2] >> 2) & 0x0F;
                const int config = (p[2] & 1) * 4 + (p[3] >> 6);
                f.sampleRate = index <= 12 ? kAacRates[std::size_t(index)] : -1;
                f.channels = uint16_t(config);
                // Example: index 4 (44100) and configuration 2 give extraData 0x12, 0x10; the
                // type-138 branch below reads this back as (0x12 & 7) * 2 + (0x10 >> 7) = 4.
                f.extraData[0] = uint8_t(0x10 | (index >> 1));
                f.extraData[1] = uint8_t(((index & 1) << 7) | (config << 3));
                f.bits = 1;
            }
            return 0;
        }
        const AudioTypeInfo info = Audio_TypeInfo(type);
        f.channels = info.channels;
        f.bits = info.bits;
        f.sampleRate = info.rate;
        return 0;
    }
    // Any other type is rejected and f is left unchanged.
    if (type != int32_t(media::stream_type::kAudioWithInfo))
        return -1;
    media::MediaInfo info;
    const int16_t r = p ? media::MediaInfo_Read(info, { p, length }) : -1;
    f.headerFlag = 1;
    // A -2 result with nothing filled in is treated like -1; any other result, including -2 with
    // some fields read, uses the header.
    if (r == -1 || (r == -2 && info.headerLength == 0 && info.audioType == 0)) {
        // Wrong magic (or nothing readable): every header-derived field is 0.
        f.type = 0;
        f.sampleRate = 0;
        f.channels = 0;
        f.bits = 0;
        f.headerLength = 0;
        f.payloadLength = 0;
        f.attribute4 = f.attribute5 = 0;
        f.extraLength = 0;
        return 0;
    }
    f.type = info.audioType;
    f.sampleRate = int32_t(info.sampleRate);
    f.channels = info.channels;
    // These types get fixed bit values; all others take the header's bits per sample.
    switch (f.type) {
    case 129:
        f.bits = 8;
        break;
    case 143:
    case 148:
        f.bits = 4;
        break;
    case 138:
        f.bits = 1;
        break;
    default:
        f.bits = info.bitsPerSample;
        break;
    }
    f.headerLength = uint16_t(info.headerLength);
    // The payload is what follows the header; it is 0 when the header covers the whole frame.
    f.payloadLength = uint16_t(length > info.headerLength ? length - info.headerLength : 0);
    f.attribute4 = info.attribute4;
    f.attribute5 = info.attribute5;
    f.extraLength = info.extraLength;
    // Up to 4 configuration bytes are copied and the rest zeroed; a missing configuration fills
    // all 16 bytes with 0xFF.
    if (info.extraData && info.extraLength != media::kMediaInfoAbsent16) {
        std::memset(f.extraData, 0, sizeof f.extraData);
        std::memcpy(f.extraData, info.extraData, std::min<std::size_t>(info.extraLength, 4));
    } else {
        std::memset(f.extraData, 0xFF, sizeof f.extraData);
    }
    if (f.type == 138) {
        const bool has
            = info.extraData && info.extraLength != media::kMediaInfoAbsent16 && info.extraLength >= 2;
        // Index 99 means no usable configuration and so yields -1.
        const int index = has ? (f.extraData[0] & 7) * 2 + (f.extraData[1] >> 7) : 99;
        f.sampleRate = index <= 12 ? kAacRates[std::size_t(index)] : -1;
    }
    return 0;
}

int32_t Audio_ProbeFormat(int32_t cacheId, AudioStreamFormat& format)
{
    const int32_t session
        = media::MPM_RegisterAudioSession(cacheId, media::kOrientedMayLose, 2, media::kSessionReader, 1, 0);
    // From here on, every return path unregisters the session.
    if (session < 0)
        return -1;
    // Up to 40 polls 20 ms apart, about 800 ms in all; only the first frame received is examined,
    // and it is put back before its result is returned.
    for (int i = 0; i < kProbeTries; ++i) {
        media::MediaAudioFrame* frame = nullptr;
        if (media::MPM_GetAudioFrame(session, frame) == 0 && frame) {
            const int32_t r = Audio_GetStreamFormat(*frame, format);
            media::MPM_PutAudioFrame(session, frame);
            media::MPM_UnregisterAudioSession(session);
            return r;
        }
        std::this_thread::sleep_for(kProbeWait);
    }
    media::MPM_UnregisterAudioSession(session);
    return -2;
}

void Audio_MapPostFormat(AudioStreamFormat& f)
{
    // Types not listed pass through unchanged; fields not set here keep their values.
    switch (f.type) {
    case 147:
        f.type = 134;
        break;
    case 148:
        f.type = 144;
        break;
    case 149:
    case 152:
    case 153:
    case 154:
        f.type = 140;
        f.payloadLength = 80;
        f.bits = 4;
        break;
    case 151:
        f.type = 134;
        f.payloadLength = 1000;
        f.sampleRate = 8000;
        f.bits = 4;
        break;
    case 156:
        f.type = 155;
        f.payloadLength = 2048;
        f.bits = 4;
        break;
    case 157:
        f.type = 150;
        f.payloadLength = 33;
        f.bits = 0;
        break;
    default:
        break;
    }
}

} // namespace kernel::audio
