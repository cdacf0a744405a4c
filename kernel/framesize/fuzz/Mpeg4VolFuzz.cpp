// Feeds arbitrary bytes to the mpeg4 frame-size parser: it must never read past the data,
// hang or give a negative size.
#include "kernel/framesize/FrameSize.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    int32_t width = 0;
    int32_t height = 0;
    kernel::framesize::ParseMpeg4VolSize(std::span<const uint8_t>(data, size), width, height);
    if (width < 0 || height < 0)
        std::abort();
    return 0;
}
