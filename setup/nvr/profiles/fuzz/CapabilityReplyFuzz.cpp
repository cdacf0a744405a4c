// Feeds a recorder's camera capability reply to its reader, and the records read to the
// stream fillers, as the channel page would.
#include "setup/nvr/profiles/CgiStreamFill.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace setup::nvr::profiles;
    const std::string_view reply(reinterpret_cast<const char*>(data), size);
    if (!ReplyUsable(reply))
        return 0;
    auto read = ReadCapabilities(SplitLines(reply), "10.0.0.9", "");
    StreamLists lists;
    CgiChannel channel { read.list, "KDT", 0, false };
    DisplayCameraSetting(lists, channel, 0);
    for (size_t i = 0; i < lists.format.items.size(); ++i) {
        lists.format.select(static_cast<int>(i));
        DisplayCameraSetting(lists, channel, 1);
    }
    channel.detected = true;
    lists.videoId.items = { "1" };
    lists.videoId.select(0);
    DisplayCameraSetting(lists, channel, 0);
    return 0;
}
