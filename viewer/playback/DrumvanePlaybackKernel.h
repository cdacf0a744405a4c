/*
 * Declares the PlaybackKernel implementation that keeps a reference to a drumvane_nb::_DDrumvane
 * control and sends each override on to it.
 */
#pragma once
// The playback window's kernel calls on the kernel control's automation interface.
#include "viewer/playback/PlaybackKernel.h"

namespace drumvane_nb {
class _DDrumvane;
}

namespace viewer::playback {

class DrumvanePlaybackKernel final : public PlaybackKernel {
public:
    explicit DrumvanePlaybackKernel(drumvane_nb::_DDrumvane& control)
        : control_(control)
    {
    }
    int32_t Connect(const PlaybackConnect& request, platform::tessaline::Tessaline& video) override;
    void Disconnect(platform::tessaline::Tessaline& video) override;
    int32_t GetCurrentPlayTime(platform::tessaline::Tessaline& video) override;
    int32_t StartConvertToAVI(platform::tessaline::Tessaline& video, const std::string& folder,
        const std::string& prefix, int32_t maxMB) override;
    void StopConvertToAVI(platform::tessaline::Tessaline& video) override;
    int32_t RDB_ConvertAVI_Start(const BackupRequest& request) override;
    int32_t RDB_ConvertAVI_Stop(int32_t converterId) override;
    int32_t GetEventPictureToFile(int32_t requestId, const std::string& address, int32_t port,
        const std::string& user, const std::string& password, int32_t channel, int64_t time,
        const std::string& folder, const std::string& name, int32_t flag) override;

private:
    // A reference, not ownership: the control must outlive this kernel object.
    drumvane_nb::_DDrumvane& control_;
};

} // namespace viewer::playback
