#pragma once
// One codec of a video decode module: a decoder pool slot and the size of its last picture.
#include "drumvane_nb/DisplayPicture.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

namespace kernel::decode {

class CVideoDecoder {
public:
    CVideoDecoder() = default;
    ~CVideoDecoder() = default; // the slot is closed by DestroyDecoder, never implicitly
    CVideoDecoder(const CVideoDecoder&) = delete;
    CVideoDecoder& operator=(const CVideoDecoder&) = delete;

    // 0, or -1 when the pool has no slot for the type.
    int CreateDecoder(int16_t decoderType);
    void DestroyDecoder();

    // -1 without input, output or slot; otherwise the pool's result (1 picture, 2 output
    // too small with `capacity` = bytes needed, 0 none). `input` holds the frame's
    // `length` bytes plus kInputPadding writable bytes.
    int Decode(
        std::span<uint8_t> input, std::span<uint8_t> output, std::size_t length, std::size_t& capacity);

    // The picture the codec still holds after the last frame (a lone key frame of a stream
    // with B-frames); ends the codec's input and readies it for a new stream. Results as
    // Decode.
    int Flush(std::span<uint8_t> output, std::size_t& capacity);
    // Decodes without converting: 1 a picture, 0 none, -1 without input or slot.
    int DecodeOnly(std::span<uint8_t> input, std::size_t length);
    // The picture of the last decode that gave one, as the decoder made it; null none.
    std::shared_ptr<const drumvane_nb::DisplayPicture> SharePicture() const;

    void GetSize(int32_t& width, int32_t& height) const
    {
        width = width_;
        height = height_;
    }
    int32_t slot() const { return slot_; }

    // The first call takes one decoder pool reference; PoolRelease gives it back.
    void PoolAddRef(uint16_t slotCount);
    void PoolRelease();

private:
    int32_t width_ = 0;
    int32_t height_ = 0;
    int32_t slot_ = -1;
    bool poolRef_ = false;
};

} // namespace kernel::decode
