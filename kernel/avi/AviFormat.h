#pragma once
// The layout of the kernel's AVI files: audio stream formats by audio type, the 344-byte
// header, and the re-packing of audio payloads that the file format wants differently.
#include <cstdint>
#include <span>
#include <vector>

namespace kernel::avi {

inline constexpr uint32_t kAviHeaderBytes = 344; // chunks start here
inline constexpr uint32_t kAviVideoMjpeg = 257;
inline constexpr uint32_t kAviVideoMpeg4 = 259;
inline constexpr uint32_t kAviVideoH264 = 260;

// The audio stream of a file, from the audio type and the frame's format.
struct AviAudioFormat {
    int32_t type = -1; // MediaStreamType; -1 none
    uint16_t tag = 0; // wave format tag, 0 = no audio stream
    uint16_t channels = 0;
    uint32_t sampleRate = 0;
    uint16_t bits = 0;
    uint16_t extraCount = 0; // 0 or 2
    bool repackG726 = false; // codes arrive least significant bits first
};

// The format for an audio type (tag 0 for a type without a stream); `accepted` false when
// the type has a stream but the channels, rate or bits do not fit it.
AviAudioFormat aviAudioFormatFor(
    int32_t type, uint16_t channels, uint32_t rate, uint16_t bits, bool& accepted);

struct AviHeaderValues {
    uint32_t videoType = 0; // 0 while unknown
    uint32_t frameRate = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t videoChunks = 0;
    uint32_t videoBytes = 0;
    uint32_t audioChunks = 0;
    uint32_t audioBytes = 0;
    uint32_t largestAudio = 0;
    AviAudioFormat audio;
    uint8_t extra[2] = { 0, 0 }; // AAC: the first configuration bytes
};

// The 344 header bytes of a finished file.
std::vector<uint8_t> buildAviHeader(const AviHeaderValues& v);

// G.726 codes packed first-code-in-the-low-bits to first-code-in-the-high-bits, per
// packing group (a trailing cut group as far as its bytes reach).
void repackG726(std::span<const uint8_t> in, int bits, std::span<uint8_t> out);

// GSM 06.10 frame (33 bytes, signature 0xD) to its 260 parameter bits packed least
// significant bit first from bit `bitOffset` of `out` (bits not written are left alone).
bool gsmFrameToMsBits(std::span<const uint8_t> frame, std::span<uint8_t> out, uint32_t bitOffset);

} // namespace kernel::avi
