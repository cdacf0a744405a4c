#pragma once
// The kernel's one gateway to the codec library: a fixed table of codec slots shared by
// the video decode threads, audio playback and audio post. Opening and closing a codec
// run under the pool lock; decoding runs without it, one thread per slot at a time.
//
// Input buffers: every compressed input is handed over as the whole buffer that holds it
// and the length of its data; the buffer must hold kInputPadding writable bytes past the
// data (the pool zeroes them), otherwise the call fails without decoding.
#include "drumvane_nb/DisplayPicture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

namespace kernel::decode {

// The codec library's input padding (AV_INPUT_BUFFER_PADDING_SIZE; checked in the source).
inline constexpr std::size_t kInputPadding = 64;

// Video decoder types.
inline constexpr int16_t kDecoderMjpeg = 256;
inline constexpr int16_t kDecoderMpeg4 = 768;
inline constexpr int16_t kDecoderH264 = 1024;

// Audio decoder types (audio MediaStreamType values); 150 is also the one encoder type.
inline constexpr int16_t kAudioAac = 138;
inline constexpr int16_t kAudioMp2 = 146;
inline constexpr int16_t kAudioMp2Alt = 156;
inline constexpr int16_t kAudioGsm = 150;

inline constexpr uint16_t kDefaultSlotCount = 144; // a first Init with 0 slots
inline constexpr int64_t kGsmBitRate = 13200;

// Results of the decode and encode calls.
inline constexpr uint8_t kNoPicture = 0;
inline constexpr uint8_t kPicture = 1;
inline constexpr uint8_t kOutputTooSmall = 2;

class DecoderPool {
public:
    DecoderPool();
    ~DecoderPool();
    DecoderPool(const DecoderPool&) = delete;
    DecoderPool& operator=(const DecoderPool&) = delete;

    // First reference builds the table with n slots (144 for 0); later ones only count.
    // -1 while the last reference is being dropped.
    int16_t init(uint16_t slotCount);
    // Last reference closes every slot and frees the table; 0 also when not running.
    int16_t deinit();

    int16_t openVideoDecoder(int16_t type);
    int16_t openAudioDecoder(int16_t type, std::span<const uint8_t> config);
    int16_t openAudioEncoder(int16_t type, int32_t sampleRate, int32_t channels);
    int16_t closeDecoder(int16_t slot);
    int16_t closeAudioEncoder(int16_t slot);

    // 1 a picture (its size in width/height), 0 none (sizes 0; untouched for a free slot).
    uint8_t decodeVideo(
        int16_t slot, std::span<uint8_t> input, std::size_t length, int32_t& width, int32_t& height);

    // 1 a picture converted into `output` as packed blue-green-red rows of 3 x width
    // bytes (capacity = output.size()); 2 output too small (capacity = bytes needed,
    // sizes of the picture); 0 none. After a 2 the slot keeps the picture: the next call
    // on the slot, made again with the same frame, converts that picture and does not feed
    // the frame to the decoder a second time (that would corrupt inter-coded streams).
    uint8_t decodeVideoToBgr(int16_t slot, std::span<uint8_t> input, std::size_t length,
        std::span<uint8_t> output, std::size_t& capacity, int32_t& width, int32_t& height);

    // The picture a decoder still holds after the last frame it was given: one that keeps
    // pictures back for reordering (a stream with B-frames) gives none for a lone key frame.
    // Ends the slot's input, takes that picture and leaves the slot ready for a new stream.
    // Results and `capacity` as decodeVideoToBgr (after a 2 the next call converts it).
    uint8_t flushVideoToBgr(
        int16_t slot, std::span<uint8_t> output, std::size_t& capacity, int32_t& width, int32_t& height);

    // The picture of the slot's last decode that gave one, shared as it came from the
    // decoder (no conversion); null for a slot without a picture or without memory.
    std::shared_ptr<const drumvane_nb::DisplayPicture> sharePicture(int16_t slot) const;

    // Interleaved 16-bit samples into `output` (bytes); outLength = bytes written.
    uint8_t decodeAudio(int16_t slot, std::span<uint8_t> input, std::size_t length, std::span<uint8_t> output,
        std::size_t& outLength, int32_t& sampleRate, int32_t& channels);

    // One codec frame of samples (the encoder's frame size x channels) into `output`.
    uint8_t encodeAudio(
        int16_t slot, std::span<const int16_t> samples, std::span<uint8_t> output, std::size_t& outLength);

    // Inspection for the control shell and tests.
    uint16_t slotCount() const;
    int16_t referenceCount() const;
    std::size_t configCapacity(int16_t slot) const;
    int32_t encoderFrameSamples(int16_t slot) const;

private:
    struct Slot;
    Slot* openSlot(int16_t slot) const;
    int16_t close(int16_t slot);
    int16_t takeFreeSlot() const;
    uint8_t receiveVideo(Slot& s, std::span<uint8_t> input, std::size_t length, bool& failed);

    mutable std::mutex mutex_;
    int16_t refs_ = 0;
    uint16_t count_ = 0;
    std::vector<std::unique_ptr<Slot>> slots_;
};

// The process-wide pool that the control shell, the decode threads and the audio parts share.
DecoderPool& processDecoderPool();

int16_t DecoderPool_Init(uint16_t slotCount);
int16_t DecoderPool_Deinit();
int16_t DecoderPool_OpenVideoDecoder(int16_t type);
int16_t DecoderPool_OpenAudioDecoder(int16_t type, std::span<const uint8_t> config);
int16_t DecoderPool_OpenAudioEncoder(int16_t type, int32_t sampleRate, int32_t channels);
int16_t DecoderPool_CloseDecoder(int16_t slot);
int16_t DecoderPool_CloseAudioEncoder(int16_t slot);
uint8_t DecoderPool_DecodeVideo(
    int16_t slot, std::span<uint8_t> input, std::size_t length, int32_t& width, int32_t& height);
uint8_t DecoderPool_DecodeVideoToBGR(int16_t slot, std::span<uint8_t> input, std::size_t length,
    std::span<uint8_t> output, std::size_t& capacity, int32_t& width, int32_t& height);
uint8_t DecoderPool_FlushVideoToBGR(
    int16_t slot, std::span<uint8_t> output, std::size_t& capacity, int32_t& width, int32_t& height);
std::shared_ptr<const drumvane_nb::DisplayPicture> DecoderPool_SharePicture(int16_t slot);
uint8_t DecoderPool_DecodeAudio(int16_t slot, std::span<uint8_t> input, std::size_t length,
    std::span<uint8_t> output, std::size_t& outLength, int32_t& sampleRate, int32_t& channels);
uint8_t DecoderPool_EncodeAudio(
    int16_t slot, std::span<const int16_t> samples, std::span<uint8_t> output, std::size_t& outLength);

} // namespace kernel::decode
