#pragma once
// What every audio stream type means, the format of one audio frame, the probe of a
// cache's audio, and the type sent back when the PC talks to a recorder.
#include "kernel/media/MediaFrames.h"

#include <cstdint>

namespace kernel::audio {

struct AudioStreamFormat {
    int32_t type = 0; // the real audio type
    int32_t sampleRate = 0; // -1 when an AAC configuration names no valid rate
    uint16_t headerLength = 0; // media-info header bytes in front of the payload
    uint16_t channels = 0;
    uint16_t payloadLength = 0;
    uint16_t bits = 0;
    uint8_t attribute4 = 0;
    uint8_t attribute5 = 0;
    uint8_t headerFlag = 0; // 1: the frame carried a media-info header
    uint16_t extraLength = 0; // 0xFFFF: a header without configuration
    uint8_t extraData[16] = {};
};

// Channels, bits and rate of a type without a media-info header (zeros outside 128..157).
struct AudioTypeInfo {
    uint16_t channels;
    uint16_t bits;
    int32_t rate;
};
AudioTypeInfo Audio_TypeInfo(int32_t type);

// 0, or -1 when the frame's type is neither 128..157 nor 254.
int32_t Audio_GetStreamFormat(const media::MediaAudioFrame& frame, AudioStreamFormat& format);
// 0, -1 (no session or the first frame is not audio), -2 (no frame within about 800 ms).
int32_t Audio_ProbeFormat(int32_t cacheId, AudioStreamFormat& format);
void Audio_MapPostFormat(AudioStreamFormat& format);

} // namespace kernel::audio
