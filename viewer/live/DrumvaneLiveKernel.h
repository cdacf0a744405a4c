#pragma once
// The live grid's kernel calls made on the kernel control's automation interface.
#include "viewer/live/LiveKernel.h"

namespace drumvane_nb {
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
    int32_t GetRPMTry2RemoveCount() override;
    void SetJoystickChannel(int32_t channelCode) override;

private:
    drumvane_nb::_DDrumvane& control_;
};

} // namespace viewer::live
