// Feeds recorder replies to the event-log search readers: the brand-1 text reply, the XML
// reply and the search tag. The list must keep its size, its order and its places.
#include "viewer/events/EventLogReplies.h"

#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace viewer::events;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<viewer::device::CurrentEventRec> list(8);
    EventLogReplies::MergeCgiReply(list, 3, text);
    EventLogReplies::MergeXmlReply(list, 3, text);
    EventLogReplies::ParseSearchTag(text);
    if (list.size() != 8)
        __builtin_trap();
    bool empty = false;
    int32_t last = 0;
    for (const auto& e : list) {
        if (e.lTime == -1) {
            empty = true;
            continue;
        }
        if (empty || e.lTime < last || e.iChannel < 0 || e.iChannel > 63 || e.iServer != 3)
            __builtin_trap();
        last = e.lTime;
    }
    return 0;
}
