// A recorder's event-picture reply, parsed and cut as SaveHTTPPicture does.
#include "kernel/stream/pictures/HttpPicture.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::span<const uint8_t> received(data, size);
    const auto head = kernel::stream::pictures::parsePictureReply(received);
    const auto picture = kernel::stream::pictures::pictureBytes(received, head);
    if (!picture.empty() && (picture.data() < data || picture.data() + picture.size() > data + size))
        __builtin_trap();
    return 0;
}
