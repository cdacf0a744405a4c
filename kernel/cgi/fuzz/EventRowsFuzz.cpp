// Camera replies from the fuzzer through every event-server row: each run, set-up,
// removal or query, is driven with the next reply until it ends or its bound is reached.
#include "kernel/cgi/EventServerSetup.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The input is read as follows: byte 0 picks the row, bits 2 to 7 of byte 1 pick the kind modulo
// 7, and its low two bits pick a query (non-zero) or a job run. The remaining bytes are the
// replies, separated by '\x01'.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    using namespace kernel::cgi;
    if (size < 2)
        return 0;
    const auto rows = ioSettingBrandTable();
    const IOSettingBrandRow& row = rows[data[0] % rows.size()];
    static constexpr int32_t kKinds[] = { kIosInputSetup, kIosInputRemove, kIosOutput, kIosMotionSetup,
        kIosMotionRemove, kIosCleanUp, kIosKeepAlive };
    const int32_t kind = kKinds[(data[1] >> 2) % 7];
    const int32_t query = data[1] & 3; // 0: a job run
    const std::string_view replies(reinterpret_cast<const char*>(data) + 2, size - 2);
    IOSettingHandle h;
    // Input set-up and output take their indexes from byte 1, and every other kind uses motion
    // parameters.
    h.params = kind == kIosInputSetup
        ? IOSettingParams::input(data[1] % 4, 1 + data[1] % 4, "10.0.0.5:80", "p", "m")
        : kind == kIosOutput ? IOSettingParams::output(0, data[1] % 3)
                             : IOSettingParams::motion("10.0.0.5", "p", "m");
    bool over = false;
    h.next = [](uint32_t) {};
    h.result = [&](uint32_t, int32_t, uint32_t, const IOSettingCapability*) { over = true; };
    if (row.open(h, kind, query) != 0)
        return 0;
    std::size_t at = 0;
    // A run ends after 64 steps, when the result callback fires or when composing fails. Once the
    // replies are used up, at sits at the end, so every further step gets an empty reply.
    for (int step = 0; step < 64 && !over; ++step) {
        std::string path;
        if ((query ? row.composeQuery(h, path) : row.composeJob(h, path)) != 0)
            break;
        const auto cut = replies.find('\x01', at);
        const std::string reply(
            replies.substr(at, cut == std::string_view::npos ? std::string_view::npos : cut - at));
        at = cut == std::string_view::npos ? replies.size() : cut + 1;
        if (query)
            row.parseQuery(h, reply);
        else
            row.parseJob(h, reply);
    }
    return 0;
}
