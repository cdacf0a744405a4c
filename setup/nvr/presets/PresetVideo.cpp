/*
 * Adapts the preset page's video calls to the kernel control. Each method forwards to `control_`
 * with the display control passed by pointer. Snapshots always ask for one BMP picture using the
 * fixed options above. The snapshot handler reaches the control host only through the `listen_`
 * function given at construction.
 */
#include "setup/nvr/presets/PresetVideo.h"

#include "drumvane_nb/Drumvane.h"
#include "platform/tessaline/Tessaline.h"

namespace setup::nvr::presets {

namespace {

constexpr int32_t kBmpFile = 1;
constexpr int32_t kOnePicture = 1;
constexpr int32_t kWithinOneSecond = 10; // tenths

} // namespace

void KernelPresetVideo::Connect(const PresetVideoSource& s, platform::tessaline::Tessaline& video)
{
    control_.Connect(s.channelCode, &video, s.address, s.httpPort, s.videoPort, s.user, s.password,
        s.cameraId, s.channelType, 0);
}

void KernelPresetVideo::Disconnect(platform::tessaline::Tessaline& video)
{
    control_.Disconnect(&video);
}

void KernelPresetVideo::SnapshotToFile(
    platform::tessaline::Tessaline& video, std::string_view folder, std::string_view name)
{
    // The channel comes from the display control's current channel, not from the source given to
    // Connect.
    control_.SnapshotToFile(
        video.lCurrentChannel(), &video, folder, name, kBmpFile, kOnePicture, kWithinOneSecond);
}

int32_t KernelPresetVideo::VideoWidth(platform::tessaline::Tessaline& video)
{
    return control_.GetVideoWidth(&video);
}

int32_t KernelPresetVideo::VideoHeight(platform::tessaline::Tessaline& video)
{
    return control_.GetVideoHeight(&video);
}

void KernelPresetVideo::SetSnapshotHandler(SnapshotHandler handler)
{
    // With an empty `listen_` the handler is dropped and no snapshot event will reach the page.
    if (listen_)
        listen_(std::move(handler));
}

} // namespace setup::nvr::presets
