#pragma once
// The media-info header: a tag-length-value block with the magic "TOLB" in front of audio
// frames of stream type 254, naming the real audio type of the payload and its format.
#include <cstdint>
#include <span>

namespace kernel::media {

inline constexpr uint32_t kMediaInfoAbsent32 = 0xFFFFFFFFu;
inline constexpr uint16_t kMediaInfoAbsent16 = 0xFFFFu;
inline constexpr uint8_t kMediaInfoAbsent8 = 0xFFu;
inline constexpr uint32_t kMediaInfoMinSize = 8; // magic, length, audio type

struct MediaInfo {
    uint16_t audioType = 0;
    uint32_t headerLength = 0; // total bytes of the header; the payload starts here
    uint32_t sampleRate = kMediaInfoAbsent32;
    uint16_t channels = kMediaInfoAbsent16;
    uint16_t bitsPerSample = kMediaInfoAbsent16;
    uint8_t attribute4 = kMediaInfoAbsent8;
    uint8_t attribute5 = kMediaInfoAbsent8;
    uint16_t extraLength = kMediaInfoAbsent16;
    const uint8_t* extraData = nullptr; // 4 bytes inside the buffer read or written from; null = absent
};

// 0, or -1 when the header does not fit into `out` (then headerLength is not set).
int16_t MediaInfo_Write(MediaInfo& info, std::span<uint8_t> out);
// 0; -1 wrong magic (info untouched); -2 a length field below 2 or beyond `in` (info
// untouched), or an item of tags 1..6 with a wrong value length or any item running past
// the declared header (fields read before it stay filled).
int16_t MediaInfo_Read(MediaInfo& info, std::span<const uint8_t> in);

} // namespace kernel::media
