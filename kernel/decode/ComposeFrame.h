#pragma once
// Joins the buffer chain of one compressed video frame into one block.
#include "kernel/media/MediaFrames.h"

#include <cstdint>
#include <span>

namespace kernel::decode {

inline constexpr int kComposeNoBuffers = -1;
inline constexpr int kComposeBufferTooSmall = -2;
inline constexpr int kComposeInconsistent = -3;

// 0 joined (`size` bytes, `streamType` of the first buffer; a chain shorter than the
// frame's total is not an error); -1 no first buffer; -2 no buffer given or the frame's
// total is above buffer.size() (`size` = the total); -3 the buffers do not add up or do not
// fit (`buffer` zeroed, `size` 0).
int ComposeFrame(
    const media::MediaVideoFrame& frame, std::span<uint8_t> buffer, uint32_t& size, uint32_t& streamType);

} // namespace kernel::decode
