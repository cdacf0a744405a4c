#pragma once
// The pooled frame records of the media pools. Writers fill them in place, readers read
// them in place; records live in tables allocated once when the media pools start.
// Readers (the decoder, the AVI writer, audio playback) rely on this header staying stable.
#include <cstdint>

namespace kernel::media {

// MediaStreamType values carried in the records.
namespace stream_type {
inline constexpr uint32_t kAudioFirst = 128; // 128..157: audio codings
inline constexpr uint32_t kAudioLast = 157;
inline constexpr uint32_t kAudioWithInfo = 254; // audio led by a media-info header
inline constexpr uint32_t kJpeg = 257;
inline constexpr uint32_t kMpeg4 = 259;
inline constexpr uint32_t kH264 = 260;
} // namespace stream_type

inline constexpr uint32_t kAudioFramePayload = 2112; // bytes of one MediaAudioFrame
inline constexpr uint32_t kMediaBufferPayload = 1600; // bytes of one MediaBuffer

// A slice of a compressed video frame; a frame is a chain of these through m_MB_pNext.
struct MediaBuffer {
    uint8_t* m_MB_pData = nullptr; // start of the valid bytes
    uint32_t m_MB_ulBytesUsed = 0;
    uint8_t* m_MB_pPayload = nullptr; // fixed: the inline payload
    uint32_t m_MB_ulCapacity = 0; // fixed: kMediaBufferPayload
    uint8_t m_MB_bLast = 0; // set on the last buffer of a frame
    uint32_t m_MB_ulStreamType = 0;
    MediaBuffer* m_MB_pNext = nullptr;
    MediaBuffer* m_MB_pPrev = nullptr;
    uint32_t m_MB_ulState = 0; // 0 free, 3 held by the writer, 4 in a published frame
    uint8_t m_MB_Payload[kMediaBufferPayload];
};

// One compressed video frame. m_VF_ulVideoFrameSize always equals the sum of
// m_MB_ulBytesUsed over the m_VF_ulBufferCount buffers chained from m_VF_pFirstBuffer.
struct MediaVideoFrame {
    uint8_t m_VF_bKeyFrame = 0; // 1 = key frame
    uint32_t m_VF_ulState = 0; // 0 free, 5 held by the writer, 6 published
    uint32_t m_VF_ulHeader[6] = {}; // the received stream header words, unchanged
    MediaBuffer* m_VF_pFirstBuffer = nullptr;
    uint32_t m_VF_ulBufferCount = 0;
    uint32_t m_VF_ulVideoFrameSize = 0;
    uint32_t m_VF_ulSec = 0;
    uint32_t m_VF_ulMs = 0;
    MediaVideoFrame* m_VF_pNext = nullptr; // free-list links
    MediaVideoFrame* m_VF_pPrev = nullptr;
};

// An audio (or other data) frame; a longer frame is a chain of these through m_AF_pNext.
struct MediaAudioFrame {
    uint8_t* m_AF_pData = nullptr; // start of the valid bytes
    uint32_t m_AF_ulLength = 0;
    uint8_t* m_AF_pPayload = nullptr; // fixed: the inline payload
    uint32_t m_AF_ulCapacity = 0; // fixed: kAudioFramePayload
    uint32_t m_AF_ulStreamType = 0;
    uint32_t m_AF_ulSec = 0;
    uint32_t m_AF_ulMs = 0;
    uint8_t m_AF_ucMark = 0; // the sender's mark byte, carried unchanged
    MediaAudioFrame* m_AF_pNext = nullptr;
    MediaAudioFrame* m_AF_pPrev = nullptr;
    uint32_t m_AF_ulState = 0; // 0 free, 1 in use
    uint8_t m_AF_Payload[kAudioFramePayload];
};

// Out record of MPM_GetCacheStatistics.
struct MediaCacheStatistics {
    uint32_t startSec = 0;
    uint32_t startMs = 0;
    uint32_t videoFrames = 0;
    uint32_t videoBytes = 0;
    uint64_t startCounter = 0; // steady clock, nanoseconds
};

} // namespace kernel::media
