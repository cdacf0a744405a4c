/*
 * Forwards each PlaybackKernel call to the kernel control, passing each tessaline pane by address.
 * Connect adds the pane code and the fixed kPlaybackConnection kind. The two calls that take
 * 64-bit times check them first and return -1 without calling the control when a time does not fit
 * a non-negative 32-bit value.
 */
#include "viewer/playback/DrumvanePlaybackKernel.h"

#include "drumvane_nb/Drumvane.h"
#include "platform/tessaline/Tessaline.h"

#include <limits>

namespace viewer::playback {

int32_t DrumvanePlaybackKernel::Connect(const PlaybackConnect& r, platform::tessaline::Tessaline& video)
{
    // The pane number goes through PaneCode, and the connection kind passed is always
    // kPlaybackConnection.
    return control_.Connect(PaneCode(r.pane), &video, r.address, r.httpPort, r.videoPort, r.user, r.password,
        r.camera, kPlaybackConnection, r.playGroup);
}

void DrumvanePlaybackKernel::Disconnect(platform::tessaline::Tessaline& video)
{
    control_.Disconnect(&video);
}

int32_t DrumvanePlaybackKernel::GetCurrentPlayTime(platform::tessaline::Tessaline& video)
{
    return control_.GetCurrentPlayTime(&video);
}

int32_t DrumvanePlaybackKernel::StartConvertToAVI(platform::tessaline::Tessaline& video,
    const std::string& folder, const std::string& prefix, int32_t maxMB)
{
    return control_.StartConvertToAVI(&video, folder, prefix, maxMB);
}

void DrumvanePlaybackKernel::StopConvertToAVI(platform::tessaline::Tessaline& video)
{
    control_.StopConvertToAVI(&video);
}

int32_t DrumvanePlaybackKernel::RDB_ConvertAVI_Start(const BackupRequest& r)
{
    constexpr int64_t kMax = std::numeric_limits<int32_t>::max();
    // begin must be non-negative, end must fit int32 and end must come after begin, so the casts
    // below keep both values. For example, begin 100 with end 100 returns -1.
    if (r.begin < 0 || r.end > kMax || r.end <= r.begin)
        return -1;
    return control_.RDB_ConvertAVI_Start(r.channelIndex, r.address, r.httpPort, r.videoPort, r.user,
        r.password, r.camera, static_cast<int32_t>(r.begin), static_cast<int32_t>(r.end), r.folder, r.prefix,
        r.maxMB, r.fileMode);
}

int32_t DrumvanePlaybackKernel::RDB_ConvertAVI_Stop(int32_t converterId)
{
    return control_.RDB_ConvertAVI_Stop(converterId);
}

int32_t DrumvanePlaybackKernel::GetEventPictureToFile(int32_t requestId, const std::string& address,
    int32_t port, const std::string& user, const std::string& password, int32_t channel, int64_t time,
    const std::string& folder, const std::string& name, int32_t flag)
{
    // The kernel takes 32-bit times; a later one cannot be asked for.
    if (time < 0 || time > std::numeric_limits<int32_t>::max())
        return -1;
    return control_.GetEventPictureToFile(
        requestId, address, port, user, password, channel, static_cast<int32_t>(time), folder, name, flag);
}

} // namespace viewer::playback
