/*
 * Copies a frame's linked buffers, in chain order, into one caller buffer. The frame's total is
 * checked against the buffer before anything is copied.
 */
#include "kernel/decode/ComposeFrame.h"

#include "kernel/decode/DebugOutput.h"

#include <algorithm>
#include <cstring>

namespace kernel::decode {

int ComposeFrame(
    const media::MediaVideoFrame& frame, std::span<uint8_t> buffer, uint32_t& size, uint32_t& streamType)
{
    const media::MediaBuffer* link = frame.m_VF_pFirstBuffer;
    if (!link)
        return kComposeNoBuffers;
    if (buffer.empty() || frame.m_VF_ulVideoFrameSize > buffer.size()) {
        // The needed total is reported so the caller can grow the buffer and call again.
        size = frame.m_VF_ulVideoFrameSize;
        return kComposeBufferTooSmall;
    }
    size = 0;
    streamType = link->m_MB_ulStreamType;
    uint32_t remaining = frame.m_VF_ulVideoFrameSize;
    // The loop stops once the total is reached, so later links are ignored; a chain that ends
    // early returns 0 with `size` below the total.
    while (link && remaining > 0) {
        // A link longer than the bytes still owed is rejected: with a total of 100 and links of 60
        // and 50, 40 remain when the 50-byte link comes.
        if (link->m_MB_ulBytesUsed > remaining) {
            std::fill(buffer.begin(), buffer.end(), 0);
            size = 0;
            debugOutput("[ComposeFrame] pvfFrame->m_VF_ulVideoFrameSize is not equal to the sum of "
                        "pmbBuffer->m_MB_ulBytesUsed\r\n");
            return kComposeInconsistent;
        }
        if (static_cast<std::size_t>(size) + link->m_MB_ulBytesUsed > buffer.size()) {
            std::fill(buffer.begin(), buffer.end(), 0);
            size = 0;
            debugOutput("[ComposeFrame] Frame size is larger than nSIZE_OF_IMG_BUF\r\n");
            return kComposeInconsistent;
        }
        // A zero-byte link adds nothing and its data pointer is not read.
        if (link->m_MB_ulBytesUsed > 0)
            std::memcpy(buffer.data() + size, link->m_MB_pData, link->m_MB_ulBytesUsed);
        size += link->m_MB_ulBytesUsed;
        remaining -= link->m_MB_ulBytesUsed;
        link = link->m_MB_pNext;
    }
    return 0;
}

} // namespace kernel::decode
