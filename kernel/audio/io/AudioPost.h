#pragma once
// Audio post: the PC's captured sound encoded into the audio type a recorder accepts
// and written as audio frames into an output media cache. Up to 48 posts; a post whose
// type, channels and rate equal a running post's copies that post's frames instead of
// encoding again, and every post of one capture format reads one shared capture.
#include <cstdint>

namespace kernel::audio::io {

inline constexpr int kAudioPostSlots = 48;

// Called once per start, by the post's thread, after the first frame the cache accepted.
using AudioPostFirstFrame = void (*)(int32_t postType, void* user);

int32_t AudioPost_Init();
int32_t AudioPost_Deinit();
// Post slot 0..47, or -1 (not initialised, a type that cannot be posted, 143 without
// two channels, 155 without one or two, a frame length that makes no PCM frame, no free
// slot, no capture).
int32_t AudioPost_Start(int32_t cacheId, int32_t type, uint16_t channels, uint32_t sampleRate,
    uint16_t frameLength, uint8_t attribute4, uint8_t attribute5, uint8_t headerFlag,
    AudioPostFirstFrame firstFrame, void* user);
// 0, or -1 when not initialised, the slot is above 47 or free. Returns after the post's
// thread has ended.
int32_t AudioPost_Stop(int32_t slot);

// PCM bytes that make one encoded frame of `frameLength` bytes (0: 200 ms of PCM);
// 0 when the combination makes no frame.
uint32_t AudioPost_PcmBytesPerFrame(int32_t type, uint16_t frameLength, uint32_t sampleRate);

// Observation for diagnostics and tests.
struct AudioPostSlotInfo {
    bool running = false;
    bool copying = false; // reads another post's output cache
    int32_t sourceCache = -1;
    int32_t captureStream = -1;
    uint64_t framesPublished = 0;
};
bool AudioPost_GetSlotInfo(int32_t slot, AudioPostSlotInfo& info);

} // namespace kernel::audio::io
