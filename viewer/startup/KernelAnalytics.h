/*
 * Passes event reception's analytics calls to the kernel control when one is loaded. The control
 * is fetched through control_ on every call, so a control loaded or unloaded after construction is
 * picked up. With no control, IM_Initial returns the base port's answer, the other calls that
 * return a value return -1, and the rest do nothing.
 */
#pragma once
// Event reception's kernel port over the loaded kernel control; without a control every call
// answers as the port's defaults do.
#include "drumvane_nb/Drumvane.h"
#include "viewer/events/AnalyticsKernel.h"

#include <functional>

namespace viewer::startup {

class KernelAnalytics final : public viewer::events::AnalyticsKernel {
public:
    // control_ must be set: each method calls it without checking.
    explicit KernelAnalytics(std::function<drumvane_nb::_DDrumvane*()> control)
        : control_(std::move(control))
    {
    }
    int32_t IM_Initial(std::string_view folder, std::string_view sizes) override
    {
        auto* k = control_();
        // IM_Initial is the only call that falls back to the base class's implementation.
        return k ? k->IM_Initial(folder, sizes) : AnalyticsKernel::IM_Initial(folder, sizes);
    }
    int32_t put_IM_ROI(int32_t channel, int32_t row, int32_t col, int32_t value) override
    {
        auto* k = control_();
        return k ? k->put_IM_ROI(channel, row, col, value) : -1;
    }
    void CommitIM_ROI(int32_t channel) override
    {
        if (auto* k = control_())
            k->CommitIM_ROI(channel);
    }
    int32_t SetIM_MotionParam(int32_t channel, int32_t mdType, int32_t dispMode, int32_t noiseTh,
        int32_t motionTh, int32_t updateFreq, int32_t unionFrames, int32_t alarmInterval) override
    {
        auto* k = control_();
        return k ? k->SetIM_MotionParam(
                   channel, mdType, dispMode, noiseTh, motionTh, updateFreq, unionFrames, alarmInterval)
                 : -1;
    }
    int32_t StartIM_Detection(int32_t imChannel, int32_t channel, std::string_view url, int32_t httpPort,
        int32_t vtcPort, std::string_view user, std::string_view password, int32_t cameraId, int32_t chType,
        int32_t userData, int32_t imType) override
    {
        auto* k = control_();
        // All arguments go to the control unchanged and in the same order.
        return k ? k->StartIM_Detection(imChannel, channel, url, httpPort, vtcPort, user, password, cameraId,
                   chType, userData, imType)
                 : -1;
    }
    int32_t IM_ResetAlarm(int32_t channel, int32_t type, int32_t trigger) override
    {
        auto* k = control_();
        return k ? k->IM_ResetAlarm(channel, type, trigger) : -1;
    }
    int32_t ConnectEventNotify(
        std::string_view ip, int32_t port, std::string_view user, std::string_view password) override
    {
        auto* k = control_();
        return k ? k->ConnectEventNotify(ip, port, user, password) : -1;
    }
    void put_FrameRateNotifyInterval(int32_t ms) override
    {
        if (auto* k = control_())
            k->put_FrameRateNotifyInterval(ms);
    }

private:
    // Returns the current control, or null when none is loaded; each method calls it once.
    std::function<drumvane_nb::_DDrumvane*()> control_;
};

} // namespace viewer::startup
