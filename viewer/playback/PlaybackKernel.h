#pragma once
// What the playback window asks of the kernel control held by the control host: a pane's
// connection to the recorder's play group (type 1), the play time a pane shows, its
// release, and event pictures to files. Beside the live grid's seam; tests give a fake.
#include "viewer/playback/QueryEngine.h"

#include "viewer/service/SessionGlobals.h"

#include <cstdint>
#include <string>

namespace platform::tessaline {
class Tessaline;
}

namespace viewer::playback {

inline constexpr int32_t kPlaybackConnection = 1; // the kernel's connection type of recorded video

// A pane's connection code: one per pane, so two panes never share a code and no pane's
// code reaches the pop-up's.
inline constexpr int32_t PaneCode(int pane)
{
    return viewer::service::PlaybackVideoIdBase + pane;
}

struct PlaybackConnect {
    int pane = 0;
    std::string address;
    int32_t httpPort = 0;
    int32_t videoPort = 0;
    std::string user;
    std::string password;
    int32_t camera = 0; // channel number
    int32_t playGroup = -1;
};

struct BackupRequest {
    int32_t channelIndex = 0; // channel number - 1
    std::string address;
    int32_t httpPort = 0;
    int32_t videoPort = 0;
    std::string user;
    std::string password;
    int32_t camera = 0;
    int64_t begin = 0;
    int64_t end = 0;
    std::string folder;
    std::string prefix;
    int32_t maxMB = 1000;
    int32_t fileMode = 0;
};

class PlaybackKernel : public EventPictureKernel {
public:
    virtual int32_t Connect(const PlaybackConnect& request, platform::tessaline::Tessaline& video) = 0;
    virtual void Disconnect(platform::tessaline::Tessaline& video) = 0;
    // Seconds since 1970 UTC of the picture the pane shows; 0 or below for none.
    virtual int32_t GetCurrentPlayTime(platform::tessaline::Tessaline& video) = 0;
    // The pane's picture to AVI files; its converter id, or negative when refused.
    virtual int32_t StartConvertToAVI(platform::tessaline::Tessaline& video, const std::string& folder,
        const std::string& prefix, int32_t maxMB)
        = 0;
    virtual void StopConvertToAVI(platform::tessaline::Tessaline& video) = 0;
    // A recorded stretch of one channel to AVI files without playing it; its converter id.
    virtual int32_t RDB_ConvertAVI_Start(const BackupRequest& request) = 0;
    virtual int32_t RDB_ConvertAVI_Stop(int32_t converterId) = 0;
};

} // namespace viewer::playback
