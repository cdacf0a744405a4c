#pragma once
// The media pool manager: media caches (an audio side and a video side, each a memory-pool
// stream) whose slots carry frame records from three process-wide pools. A writer session
// fills records in place and publishes them; reader sessions take the published frames
// and give them back. Nothing waits: result 1 means "nothing now", and the session's
// module receives one of the notices below when a retry is worth it.
#include "kernel/media/MediaFrames.h"

#include <cstdint>

namespace kernel::media {

inline constexpr int kMediaCacheCount = 192; // ids 1..192
inline constexpr int kMediaSessionCount = 3264; // ids 1..3264
inline constexpr uint32_t kMediaCacheMaxFrames = 1024; // per side

// Notices to a session's module; the 4-byte payload is the session's user value.
inline constexpr uint16_t kNoticeAudioRecordFree = 0x110F; // audio writer
inline constexpr uint16_t kNoticeAudioSlotFree = 0x1110; // audio writer
inline constexpr uint16_t kNoticeMediaBufferFree = 0x1111; // video writer
inline constexpr uint16_t kNoticeVideoRoomFree = 0x1112; // video writer
inline constexpr uint16_t kNoticeAudioFrameReady = 0x1113; // audio reader
inline constexpr uint16_t kNoticeVideoFrameReady = 0x1114; // video reader

inline constexpr int32_t kReadStateKeyFrameWaiting = 80;

// Session kinds and the values of `Oriented`.
inline constexpr uint8_t kSessionReader = 1;
inline constexpr uint8_t kSessionWriter = 2;
inline constexpr uint8_t kOrientedEveryFrame = 1; // a reader that must see every frame
inline constexpr uint8_t kOrientedMayLose = 2; // a reader that may lose frames

int32_t MPM_Init(uint32_t audioFrames, uint32_t mediaBuffers, uint32_t videoFrames);
int32_t MPM_Deinit();

int32_t MPM_Create_Media_Cache(uint32_t ACCnt, uint32_t VCCnt);
int32_t MPM_Destroy_Cache(int32_t CacheID);

int32_t MPM_RegisterSession(
    int32_t CacheID, uint8_t Oriented, uint8_t kind, uint32_t userValue, uint16_t moduleId);
int32_t MPM_RegisterAudioSession(int32_t CacheID, uint8_t Oriented, uint8_t startFlag, uint8_t kind,
    uint32_t userValue, uint16_t moduleId);
int32_t MPM_UnregisterSession(int32_t sessionId);
void MPM_UnregisterAudioSession(int32_t sessionId);

// Audio: a writer gets a free record (chain more for a longer frame) and publishes the
// chain head; a reader gets the next published chain head and gives it back.
int32_t MPM_GetAudioFrame(int32_t sessionId, MediaAudioFrame*& frame);
int32_t MPM_PutAudioFrame(int32_t sessionId, MediaAudioFrame* frame);
int32_t MPM_FreeAudioFrame(int32_t sessionId, MediaAudioFrame* frame);

// Video: a writer gets a frame record and buffers, chains the buffers from
// m_VF_pFirstBuffer and publishes; a reader gets the next published frame and gives it back.
int32_t MPM_GetMediaBuffer(int32_t sessionId, MediaBuffer*& buffer);
int32_t MPM_FreeMediaBuffer(int32_t sessionId, MediaBuffer* buffer);
int32_t MPM_GetVideoFrame(int32_t sessionId, MediaVideoFrame*& frame);
// A writer's frame is refused (-1, still the writer's) when its chain does not hold
// exactly m_VF_ulBufferCount buffers whose bytes add up to m_VF_ulVideoFrameSize.
int32_t MPM_PutVideoFrame(int32_t sessionId, MediaVideoFrame* frame);
int32_t MPM_FreeVideoFrame(int32_t sessionId, MediaVideoFrame* frame);

void MPM_ClearCache(int32_t CacheID);
int32_t MPM_ResetCacheStatistics(int32_t CacheID);
int32_t MPM_GetCacheStatistics(int32_t CacheID, MediaCacheStatistics& stats);
// 80 when a key frame is queued at or after the reader's next frame (the reader lags).
int32_t MPM_GetReadState(int32_t sessionId);

// Sizes and free counts of the three pools, so writers can tell a frame that can never
// fit from one that only has to wait.
struct MediaPoolCounts {
    uint32_t audioFrames = 0;
    uint32_t mediaBuffers = 0;
    uint32_t videoFrames = 0;
};
int32_t MPM_GetPoolCounts(MediaPoolCounts& total, MediaPoolCounts& available);

// Frames that a cache lost unread: taken back by the writer's reclaim when every slot was full.
struct MediaCacheDrops {
    uint32_t audioFramesReclaimed = 0;
    uint32_t videoFramesReclaimed = 0;
};
int32_t MPM_GetCacheDrops(int32_t CacheID, MediaCacheDrops& drops);

} // namespace kernel::media
