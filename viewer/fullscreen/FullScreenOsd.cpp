/*
 * Maps a pane's channel code and stored indexes to what is drawn over its picture: caption text
 * from the recorder table, text size and colour from fixed tables, status text size from the pane
 * height, and a caption flag for each code.
 */
#include "viewer/fullscreen/FullScreenOsd.h"

namespace viewer::fullscreen {

std::string ChannelCaption(const Module_DB_Access::KDTArray& kdt, int32_t code)
{
    // Codes cover 16 recorders of 64 channels; code 130 is recorder index 2, channel index 2,
    // giving "NVR # 3 Video : 3 [ name ] ".
    if (code < 0 || code >= 16 * 64)
        return {};
    const auto& name = kdt[static_cast<size_t>(code / 64)].sSub_CH_Name[static_cast<size_t>(code % 64)];
    return "NVR # " + std::to_string(code / 64 + 1) + " Video : " + std::to_string(code % 64 + 1) + " [ "
        + name + " ] ";
}

std::optional<int> OsdSizeOf(int16_t index)
{
    static constexpr int sizes[] = { 10, 12, 14 };
    if (index < 0 || index > 2)
        return std::nullopt;
    return sizes[index];
}

std::optional<Rgb> OsdColorOf(int16_t index)
{
    static constexpr Rgb colours[] = { { 255, 0, 0 }, { 255, 255, 0 }, { 0, 255, 0 }, { 0, 255, 255 },
        { 0, 0, 255 }, { 255, 0, 255 }, { 255, 255, 255 } };
    if (index < 0 || index > 6)
        return std::nullopt;
    return colours[index];
}

int StatusSize(int paneHeightPx)
{
    // Integer division: a 300-pixel pane gives 30, and a 9-pixel pane gives 0.
    return paneHeightPx * 15 / 150;
}

bool FlagOf(const OsdFlags& flags, int32_t code)
{
    return code >= 0 && static_cast<size_t>(code) < flags.size() && flags[static_cast<size_t>(code)];
}

} // namespace viewer::fullscreen
