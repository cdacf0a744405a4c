#pragma once
// The data connection's wire format: every message opens with a 12-byte big-endian
// header; video and audio frames follow it with an info body, then their bytes.
#include "kernel/base/Status.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kernel::memchan {

using kernel::base::Status;

inline constexpr uint16_t kFrameMagic = 0x0E0F;
inline constexpr std::size_t kFrameHeaderBytes = 12;
inline constexpr std::size_t kVideoInfoBytes = 46;
inline constexpr std::size_t kAudioInfoBytes = 18;

// Message types.
inline constexpr uint16_t kMsgVideoFrame = 1;
inline constexpr uint16_t kMsgAudioFrame = 18;
inline constexpr uint16_t kMsgStreamBlock = 35;
inline constexpr uint16_t kMsgAck = 4094;
inline constexpr uint16_t kMsgReject = 4095;

struct VTC_FrameHeader {
    uint16_t magic = kFrameMagic;
    uint16_t channelId = 0;
    uint16_t sequence = 0;
    uint16_t type = 0;
    uint32_t length = 0;
};

struct VTC_VideoInfo {
    uint32_t attributes[6] = {}; // carried in the sender's byte order, never converted
    uint32_t bufferCount = 0; // at the sender; the receiver counts its own
    uint32_t frameSize = 0;
    uint32_t sec = 0;
    uint32_t ms = 0;
    uint32_t streamType = 0;
    uint8_t keyFrame = 0;
    uint8_t lastAttributeZero = 0; // informative only
};

struct VTC_AudioInfo {
    uint32_t totalLength = 0;
    uint32_t streamType = 0;
    uint32_t sec = 0;
    uint32_t ms = 0;
    uint8_t mark = 0;
    uint8_t single = 0; // informative only
};

// `size` is the room in `buffer` on entry and the bytes used on return.
Status VTC_PackFrameHeader(const VTC_FrameHeader& header, std::span<uint8_t> buffer, std::size_t& size);
// 70004 when fewer than 12 bytes are given or the magic is not 0x0E0F.
Status VTC_UnpackFrameHeader(VTC_FrameHeader& header, std::span<const uint8_t> buffer, std::size_t& size);
Status VTC_PackVideoInfo(const VTC_VideoInfo& info, std::span<uint8_t> buffer, std::size_t& size);
Status VTC_UnpackVideoInfo(VTC_VideoInfo& info, std::span<const uint8_t> buffer, std::size_t& size);
Status VTC_PackAudioInfo(const VTC_AudioInfo& info, std::span<uint8_t> buffer, std::size_t& size);
Status VTC_UnpackAudioInfo(VTC_AudioInfo& info, std::span<const uint8_t> buffer, std::size_t& size);

} // namespace kernel::memchan
