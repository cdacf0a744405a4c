// A recorder's audio frame as playback takes it: the format from the frame (media-info
// header for type 254), then the payload through the kernel's decoder in output pieces of
// varying size, the codec state kept from frame to frame.
#include "kernel/audio/AudioStreamFormat.h"
#include "kernel/audio/codecs/AudioCodecs.h"
#include "kernel/media/MediaInfo.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using namespace kernel;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 3)
        return 0;
    // Byte 0: 254 or the frame's own type (128..157); byte 1: channels for headerless
    // frames, and the output piece size; byte 2: how many frames the rest is cut into.
    const uint32_t type = data[0] < 0x20 ? 254u : 128u + data[0] % 30;
    const std::size_t piece = 2 + std::size_t(data[1]) * 37;
    const std::size_t frames = 1 + data[2] % 4;
    std::vector<uint8_t> bytes(data + 3, data + size);
    const std::size_t each = bytes.size() / frames + 1;
    audio::codecs::AudioCodecState codec;
    std::vector<uint8_t> out(piece);
    for (std::size_t at = 0; at < bytes.size(); at += each) {
        media::MediaAudioFrame frame;
        frame.m_AF_pData = bytes.data() + at;
        frame.m_AF_ulLength = uint32_t(std::min(each, bytes.size() - at));
        frame.m_AF_ulStreamType = type;
        media::MediaInfo info;
        (void)media::MediaInfo_Read(info, { frame.m_AF_pData, frame.m_AF_ulLength });
        audio::AudioStreamFormat format;
        if (audio::Audio_GetStreamFormat(frame, format) != 0)
            __builtin_trap(); // both kinds of type are known
        audio::Audio_MapPostFormat(format);
        if (format.headerLength > frame.m_AF_ulLength && format.payloadLength != 0)
            __builtin_trap();
        const std::size_t left
            = frame.m_AF_ulLength > format.headerLength ? frame.m_AF_ulLength - format.headerLength : 0;
        std::span<const uint8_t> in(
            frame.m_AF_pData + std::min<std::size_t>(format.headerLength, frame.m_AF_ulLength),
            std::min<std::size_t>(format.payloadLength, left));
        const uint16_t channels = type == 254 ? format.channels : uint16_t(data[1] % 3);
        for (int guard = 0; guard < 100000 && !in.empty(); ++guard) {
            const std::size_t before = in.size();
            const uint16_t n = audio::codecs::Audio_DecodeToPcm(out, format.type, in, channels, codec);
            if (n > out.size() || in.size() > before)
                __builtin_trap();
            if (n == 0 && in.size() == before)
                break;
        }
    }
    return 0;
}
