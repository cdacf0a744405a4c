// Feeds a recorder's preset answer to both readers of the preset page: the XML preset list
// and a command recorder's comma-separated items. Each must give at most eight items.
#include "viewer/ptz/PresetPage.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view answer(reinterpret_cast<const char*>(data), size);
    if (viewer::ptz::PresetListItems(answer).size() != 8)
        std::abort();
    const std::string list = viewer::ptz::GetPresetListText(answer);
    if (std::count(list.begin(), list.end(), ',') < 7)
        std::abort();
    if (viewer::ptz::CommandPresetItems(answer).size() > 8)
        std::abort();
    return 0;
}
