/*
 * Wraps one decoder pool slot, where -1 means no slot. Decode, DecodeOnly and Flush forward to the
 * pool, which writes the picture size into width_ and height_ through references, so GetSize
 * reports the last call's size. PoolAddRef and PoolRelease keep a per-object flag, so each object
 * holds at most one pool reference.
 */
#include "kernel/decode/CVideoDecoder.h"

#include "kernel/decode/DecoderPool.h"

#include <exception>

namespace kernel::decode {

int CVideoDecoder::CreateDecoder(int16_t decoderType)
{
    slot_ = DecoderPool_OpenVideoDecoder(decoderType);
    return slot_ < 0 ? -1 : 0;
}

void CVideoDecoder::DestroyDecoder()
{
    // The slot is cleared even when none was open, so a second DestroyDecoder call does nothing.
    if (slot_ >= 0)
        DecoderPool_CloseDecoder(static_cast<int16_t>(slot_));
    slot_ = -1;
}

int CVideoDecoder::Decode(
    std::span<uint8_t> input, std::span<uint8_t> output, std::size_t length, std::size_t& capacity)
{
    if (input.empty() || output.empty() || slot_ < 0)
        return -1;
    try {
        return DecoderPool_DecodeVideoToBGR(
            static_cast<int16_t>(slot_), input, length, output, capacity, width_, height_);
    } catch (const std::exception&) {
        // A throwing codec is treated as giving no picture, and its size is reset, so GetSize then
        // reports 0 x 0.
        width_ = 0;
        height_ = 0;
        return 0;
    }
}

int CVideoDecoder::Flush(std::span<uint8_t> output, std::size_t& capacity)
{
    if (output.empty() || slot_ < 0)
        return -1;
    return DecoderPool_FlushVideoToBGR(static_cast<int16_t>(slot_), output, capacity, width_, height_);
}

int CVideoDecoder::DecodeOnly(std::span<uint8_t> input, std::size_t length)
{
    if (input.empty() || slot_ < 0)
        return -1;
    try {
        return DecoderPool_DecodeVideo(static_cast<int16_t>(slot_), input, length, width_, height_);
    } catch (const std::exception&) {
        width_ = 0;
        height_ = 0;
        return 0;
    }
}

std::shared_ptr<const drumvane_nb::DisplayPicture> CVideoDecoder::SharePicture() const
{
    return slot_ < 0 ? nullptr : DecoderPool_SharePicture(static_cast<int16_t>(slot_));
}

void CVideoDecoder::PoolAddRef(uint16_t slotCount)
{
    // Repeated calls take no further pool references; one PoolRelease gives back the only one.
    if (poolRef_)
        return;
    DecoderPool_Init(slotCount);
    poolRef_ = true;
}

void CVideoDecoder::PoolRelease()
{
    if (!poolRef_)
        return;
    DecoderPool_Deinit();
    poolRef_ = false;
}

} // namespace kernel::decode
