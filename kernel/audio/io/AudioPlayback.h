#pragma once
// Playback of media caches' audio on the PC's sound output: up to 48 streams, one
// device each, all served by the thread "Audio_Play_Main_Thread". Each slot decodes
// into four 16384-byte device buffers that the device's callback plays in order.
#include <cstddef>
#include <cstdint>
#include <span>

namespace kernel::audio::io {

inline constexpr int kAudioPlaySlots = 48;
inline constexpr int kAudioPlayBuffers = 4;
inline constexpr uint32_t kAudioPlayBufferBytes = 16384;

// The MCT module number of playback (the same for every call), or -1 when the message
// framework refused the module.
int32_t AudioPlay_Init();
int32_t AudioPlay_Deinit();
// Slot 0..47, or -1 (not initialised, negative cache, type not 129, no free slot, no
// device).
int32_t AudioPlay_Start(int32_t cacheId, int32_t type);
// 0, or -1 (0xFF as a byte) when playback is not initialised or the slot is above 47.
uint8_t AudioPlay_Stop(int32_t slot);
// The volume of both channels: 0xFFFF is full volume, 0 mutes.
uint8_t AudioPlay_SetVolume(int32_t slot, uint16_t volume);

// Observation for diagnostics and tests.
struct AudioPlaySlotInfo {
    bool playing = false;
    bool dry = false;
    bool paused = false;
    uint16_t channels = 0;
    int32_t sampleRate = 0;
    uint32_t fill = 0; // bytes in the buffer being filled
    int queuedBuffers = 0; // buffers with the device
    uint64_t bytesWritten = 0; // PCM bytes handed to the device
    uint64_t bytesPlayed = 0; // PCM bytes the device consumed
};
// False when not initialised or the slot is out of range.
bool AudioPlay_GetSlotInfo(int32_t slot, AudioPlaySlotInfo& info);

// Sees every PCM byte the device consumes, after the volume, on the device's thread.
// Once a call returns, the tap it replaced is no longer running.
using AudioPlayTap = void (*)(void* user, int32_t slot, std::span<const uint8_t> pcm);
void AudioPlay_SetOutputTap(AudioPlayTap tap, void* user);

} // namespace kernel::audio::io
