// Feeds arbitrary bytes, in arbitrary chunks, to both sides' control-connection readers.
#include "kernel/vtc/ControlReader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace {
using namespace kernel::vtc;

// Answers depend only on their inputs, so a given input always takes the same path through the
// reader. seq chooses a command (0 included), one header value in sixteen is refused, ids
// divisible by 3 get no buffer, and code 0xEE stops the reader.
class Handler : public ControlHandler {
public:
    uint8_t commandOf(uint16_t seq) override
    {
        static constexpr uint8_t kCmds[]
            = { 0, kCmdLogin, kCmdKeepAlive, kCmdLogout, kCmdRequest, kCmdRequest51 };
        // The command is chosen by seq % 6; for example, seq 4 gives kCmdRequest.
        return kCmds[seq % 6];
    }
    bool admit(const Header& h, uint8_t) override { return (h.value & 0x0F) != 0x0F; }
    std::optional<std::span<uint8_t>> bufferFor(uint16_t id) override
    {
        if (id % 3 == 0)
            return std::nullopt;
        // The buffer length is id % 700, so it can be empty or shorter than what arrives.
        return std::span<uint8_t>(block.data(), id % block.size());
    }
    bool onMessage(const ControlMessage& m) override
    {
        // Accumulating into sum makes every field of the message get read.
        sum += m.body.size() + m.field + m.size;
        if (m.header.type == kTypeResponse && m.command == kCmdLogin)
            (void)parseLoginReplyBody(m.body);
        if (m.header.type == kTypeRequest && m.command == kCmdLogin)
            (void)parseLoginRecord(m.body);
        return m.header.code != 0xEE;
    }
    std::vector<uint8_t> block = std::vector<uint8_t>(700);
    std::size_t sum = 0;
};
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size == 0)
        return 0;
    // The first byte sets a chunk size from 1 to 64, and the rest of the input is the stream.
    const std::size_t chunk = 1 + data[0] % 64;
    for (ReaderSide side : { ReaderSide::Client, ReaderSide::Server }) {
        ControlReader reader(side);
        Handler h;
        for (std::size_t pos = 1; pos < size;) {
            const std::size_t n = std::min(chunk, size - pos);
            const ReadResult r = reader.feed(std::span<const uint8_t>(data + pos, n), h);
            if (r.status == ReadStatus::Fault)
                break;
            if (r.status == ReadStatus::Paused && r.consumed == 0)
                break; // a paused reader takes nothing until its handler lets it
            pos += r.consumed;
            // A reader that reports consuming more than it was given traps.
            if (r.consumed > n)
                __builtin_trap();
        }
    }
    return 0;
}
