/*
 * Adapter that turns LiveKernel calls into calls on one kernel control. The control is held by
 * reference and never owned, so the control must outlive every DrumvaneLiveKernel built on it.
 */
#pragma once
// The live grid's kernel calls made on the kernel control's automation interface.
#include "viewer/live/LiveKernel.h"

namespace drumvane_nb {
// A forward declaration is enough here because the header only names the control by reference; the
// .cpp includes its full definition.
class _DDrumvane;
}

namespace viewer::live {

class DrumvaneLiveKernel : public LiveKernel {
public:
    explicit DrumvaneLiveKernel(drumvane_nb::_DDrumvane& control)
        : control_(control)
    {
    }
    int32_t Connect(const ConnectRequest& request, platform::tessaline::Tessaline& video) override;
    void Disconnect(platform::tessaline::Tessaline& video) override;
    int32_t SetAudioEnable(platform::tessaline::Tessaline& video, bool on) override;
    int32_t SetAudioPostEnable(platform::tessaline::Tessaline& video, bool on) override;
    int32_t GetCurrentAudioChannel() override;
    void SetDisplaySourceType(platform::tessaline::Tessaline& video, int32_t type) override;
    int32_t GetDisplaySourceType(platform::tessaline::Tessaline& video) override;
    int32_t GetRPMTry2RemoveCount() override;
    bool SnapshotToFile(int32_t id, platform::tessaline::Tessaline& video, std::string_view folder,
        std::string_view name, int32_t fileType, int32_t count, int32_t interval_100ms) override;
    void SetJoystickChannel(int32_t channelCode) override;

private:
    // A reference member binds once in the constructor and cannot be reseated, so the adapter has
    // no copy assignment.
    drumvane_nb::_DDrumvane& control_;
};

} // namespace viewer::live
