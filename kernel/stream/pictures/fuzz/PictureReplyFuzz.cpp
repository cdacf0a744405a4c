// A recorder's event-picture reply, parsed and cut as SaveHTTPPicture does, saved, and the
// buffer grown to what it announces and the reply played again; the same bytes as the
// back-up's getuid.cgi and backupdb.cgi replies.
#include "kernel/stream/pictures/BackupSession.h"
#include "kernel/stream/pictures/HttpPicture.h"

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <string>

using namespace kernel::stream::pictures;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const std::filesystem::path folder = [] {
        auto p = std::filesystem::temp_directory_path() / ("dv-picture-fuzz-" + std::to_string(getpid()));
        std::filesystem::create_directories(p);
        return p;
    }();
    const std::span<const uint8_t> received(data, size);
    const auto head = parsePictureReply(received);
    const auto picture = pictureBytes(received, head);
    if (!picture.empty() && (picture.data() < data || picture.data() + picture.size() > data + size))
        __builtin_trap();

    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (const auto uid = parseUidReply(text); uid && *uid < 0)
        __builtin_trap();
    (void)backupReplyOk(text);

    HttpPicture http;
    if (http.create() != 0)
        return 0;
    for (int round = 0; round < 2; ++round) {
        http.playReply(received);
        std::filesystem::path file = folder / "p.bmp";
        int isBmp = -1;
        (void)http.save(file, isBmp);
        if (http.grow() != 0)
            break;
        if (http.bufferSize() > kMaxPictureBufferBytes)
            __builtin_trap();
    }
    return 0;
}
