/*
 * Dispatches on the stream type: the three known types call their parser, drop its result and
 * return 0; any other type returns 1.
 */
#include "kernel/framesize/FrameSize.h"

namespace kernel::framesize {

int ParseFrameSize(int32_t streamType, std::span<const uint8_t> data, int32_t& width, int32_t& height)
{
    switch (streamType) {
    case kStreamJpeg:
        ParseJpegSize(data, width, height);
        return 0;
    case kStreamMpeg4:
        ParseMpeg4VolSize(data, width, height);
        return 0;
    case kStreamH264:
        ParseH264SpsSize(data, width, height);
        return 0;
    default:
        return 1;
    }
}

} // namespace kernel::framesize
