/*
 * Connects the kernel control's events to Form_COM and publishes the live kernel globally. Events
 * forwards each listener callback to the matching Drumvane_* handler, copying string views into
 * strings. KernelHost owns the listener, the shared kernel host built on it and, once Load
 * succeeds, the live kernel it places in HostLiveKernel.
 */
#include "viewer/startup/KernelHost.h"

#include "viewer/device/Form_COM.h"
#include "viewer/live/DrumvaneLiveKernel.h"
#include "viewer/live/HostKernel.h"

namespace viewer::startup {

// The control's events, fired from inside OnTimer on this thread, go to the control host.
class KernelHost::Events : public common::kernelhost::KernelListener {
public:
    explicit Events(viewer::device::Form_COM& host)
        : host_(host)
    {
    }
    void OnIMDetectStart(int32_t channel, int32_t mode, int32_t time, int32_t trigger) override
    {
        // The 32-bit time widens to the handler's 64-bit timeUtc.
        host_.Drumvane_OnIMDetectStart(channel, mode, time, trigger);
    }
    void OnGetEventPictureResult(int32_t id, std::string_view path, int32_t result, int32_t time) override
    {
        host_.Drumvane_OnGetEventPictureResult(id, std::string(path), result, time);
    }
    void OnGetSnapshot(int32_t id, int32_t index, std::string_view path) override
    {
        host_.Drumvane_OnGetSnapshot(id, index, std::string(path));
    }
    void OnConvertToAVIResult(int32_t id, int32_t result) override
    {
        host_.Drumvane_OnConvertToAVIResult(id, result);
    }
    void OnRemoteHostEvent(int32_t connection, int32_t time, int32_t event, int32_t action,
        int32_t actionChannel, int32_t actionTrigger, int32_t channel, int32_t trigger) override
    {
        host_.Drumvane_OnRemoteHostEvent(
            connection, time, event, action, actionChannel, actionTrigger, channel, trigger);
    }

private:
    viewer::device::Form_COM& host_;
};

// events_ is declared before kernel_, so the listener already exists when kernel_ is handed a
// reference to it.
KernelHost::KernelHost(viewer::device::Form_COM& host)
    : events_(std::make_unique<Events>(host))
    , kernel_(*events_, "Form_COM")
{
}

KernelHost::~KernelHost()
{
    // Clears the global only while it still points at this host's live kernel.
    if (viewer::live::HostLiveKernel() == live_.get())
        viewer::live::HostLiveKernel() = nullptr;
}

bool KernelHost::Load(const std::filesystem::path& library)
{
    if (!kernel_.Load(library))
        return false;
    // The live kernel is made only after the library loads; on failure HostLiveKernel stays as it
    // was.
    live_ = std::make_unique<viewer::live::DrumvaneLiveKernel>(*kernel_.control());
    viewer::live::HostLiveKernel() = live_.get();
    return true;
}

} // namespace viewer::startup
