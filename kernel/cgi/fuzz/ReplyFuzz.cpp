// Replies from the fuzzer, cut into chunks at every "\x01", through each reply form.
#include "kernel/cgi/ReplyReader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace kernel::cgi;
    // The first byte only chooses the form and is not part of the reply, so an empty input has
    // nothing to choose with and is skipped.
    if (size < 1)
        return 0;
    const std::string_view reply(reinterpret_cast<const char*>(data) + 1, size - 1);
    ReplyForm form;
    // Every kind but the file: the fuzzer writes nothing.
    static constexpr ReplyKind kKinds[] = { ReplyKind::Keyed, ReplyKind::Match, ReplyKind::BodyArea,
        ReplyKind::CallerBuffer, ReplyKind::Xml };
    // The low bits pick one of the five kinds by remainder and bit 0x80 sets star on its own, so
    // one byte drives both; for example 0x83 is 131, 131 % 5 = 1 gives Match, and star is true.
    form.kind = kKinds[data[0] % 5];
    form.match = "OK";
    form.keys = form.kind == ReplyKind::Xml ? std::vector<std::string> { "a.b", "a.c.d" }
                                            : std::vector<std::string> { "a.b=", "c=" };
    form.converters = { 1, 1 };
    form.star = data[0] & 0x80;
    form.endMarker = "\n";
    std::string area;
    uint8_t buffer[64];
    ReplyTargets targets;
    targets.bodyArea = &area;
    targets.callerBuffer = buffer;
    targets.callerRoom = sizeof buffer;
    ReplyReader reader(nullptr, form, targets);
    std::size_t at = 0;
    // The test is `<=` so an empty reply, or one ending in "\x01", still feeds one empty segment
    // before the loop breaks.
    while (at <= reply.size()) {
        const auto cut = reply.find('\x01', at);
        const auto segment = reply.substr(at, cut == std::string_view::npos ? reply.size() - at : cut - at);
        // A result from feed ends the run at once, so closed() below is reached only when no
        // segment finished the reply.
        if (reader.feed({ segment.data(), segment.size() }))
            return 0;
        if (cut == std::string_view::npos)
            break;
        at = cut + 1;
    }
    reader.closed();
    return 0;
}
