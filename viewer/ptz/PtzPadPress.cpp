/*
 * Decides which channel a pad image steers and which text refuses the press, and which pictures
 * the images show under the pointer.
 */
#include "viewer/ptz/PtzPadPress.h"

namespace viewer::ptz {

namespace {

constexpr int kFirstAutoPan = 19;

} // namespace

PadPress DecidePadPress(
    int image, int32_t target, int32_t pageChannel, const std::function<bool(int32_t)>& mayPtz)
{
    const bool autoPan = image >= kFirstAutoPan;
    if (target == -1 && !autoPan)
        return { -1, kTextSelectChannelFirst };
    const int32_t channel = autoPan ? pageChannel : target;
    // A missing privilege callback refuses the press, as does a negative page channel.
    if (channel < 0 || !mayPtz || !mayPtz(channel))
        return { channel, kTextUnauthorised };
    return { channel, 0 };
}

std::array<int, kPadImageCount> HoverPictures(int hovered)
{
    std::array<int, kPadImageCount> pictures {};
    // Only images 0 to 18 are set: hovering image 3 gives it picture 8, and the auto-pan entries
    // stay 0, which the panel skips.
    for (int i = 0; i < kFirstAutoPan; ++i)
        pictures[static_cast<size_t>(i)] = i == hovered ? 2 * i + 2 : 2 * i + 1;
    return pictures;
}

std::array<int, kPadImageCount> RestPictures()
{
    std::array<int, kPadImageCount> pictures {};
    for (int i = 0; i < kPadImageCount; ++i)
        pictures[static_cast<size_t>(i)] = 2 * i + 1;
    return pictures;
}

} // namespace viewer::ptz
