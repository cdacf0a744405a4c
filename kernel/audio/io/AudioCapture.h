#pragma once
// Capture of the PC's sound input for audio post: up to 48 captures, one per format,
// shared by every post that needs that format. Each capture's thread moves the device's
// filled 4096-byte buffers into a memory-pool stream of eight 4096-byte slots.
#include <cstdint>

namespace kernel::audio::io {

inline constexpr int kAudioInSlots = 48;
inline constexpr int kAudioInBuffers = 8;
inline constexpr uint32_t kAudioInBufferBytes = 4096;

int32_t AudioIn_Init();
int32_t AudioIn_Deinit();
// The capture stream id (a memory-pool stream), or -1.
int32_t AudioIn_Open(uint16_t channels, uint32_t sampleRate, uint16_t bits);
// 0, or -1 when capture is not initialised, the id is negative or no capture has it.
int32_t AudioIn_Close(int32_t streamId);

// Observation for diagnostics and tests: users of a capture stream (0 = none), and the
// buffers it has published.
uint16_t AudioIn_Users(int32_t streamId);
uint64_t AudioIn_BuffersPublished(int32_t streamId);

} // namespace kernel::audio::io
