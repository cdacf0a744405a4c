#include "viewer/startup/KernelHost.h"

#include "common/log/Module_Log.h"
#include "drumvane_nb/ControlFactory.h"
#include "drumvane_nb/DrumvaneEvents.h"
#include "viewer/device/Form_COM.h"
#include "viewer/live/DrumvaneLiveKernel.h"
#include "viewer/live/HostKernel.h"

#include <QTimer>

namespace viewer::startup {

// The control's events, fired from inside OnTimer on this thread, go to the control host.
class KernelHost::Events : public drumvane_nb::_DDrumvaneEvents {
public:
    explicit Events(viewer::device::Form_COM& host)
        : host_(host)
    {
    }
    void OnIMDetectStart(int32_t channel, int32_t mode, int32_t time, int32_t trigger) override
    {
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

KernelHost::KernelHost(viewer::device::Form_COM& host)
    : host_(host)
    , events_(std::make_unique<Events>(host))
{
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("KernelTimer"));
    timer_->setInterval(drumvane_nb::kControlTimerMs);
    connect(timer_, &QTimer::timeout, this, [this] {
        if (control_)
            control_->OnTimer();
    });
}

KernelHost::~KernelHost()
{
    timer_->stop();
    if (viewer::live::HostLiveKernel() == live_.get())
        viewer::live::HostLiveKernel() = nullptr;
    if (control_) {
        control_->SetEventSink(nullptr);
        control_.reset();
    }
    // The library stays mapped: objects it made may still unwind through it at exit.
}

bool KernelHost::Load(const std::filesystem::path& library)
{
    library_.setFileName(QString::fromStdString(library.string()));
    if (!library_.load()) {
        Module_Log::LogError("Form_COM - LoadKernel", library_.errorString().toStdString());
        return false;
    }
    using GetClassObject = int32_t (*)(const char*, drumvane_nb::ClassFactory**);
    auto get = reinterpret_cast<GetClassObject>(library_.resolve("DllGetClassObject"));
    drumvane_nb::ClassFactory* factory = nullptr;
    if (!get || get(drumvane_nb::kDrumvaneClassId, &factory) != drumvane_nb::kSOk || !factory) {
        Module_Log::LogError("Form_COM - LoadKernel", "no class factory for the kernel control");
        return false;
    }
    control_ = factory->CreateControl();
    if (!control_) {
        Module_Log::LogError("Form_COM - LoadKernel", "the kernel control could not be created");
        return false;
    }
    control_->SetEventSink(events_.get());
    live_ = std::make_unique<viewer::live::DrumvaneLiveKernel>(*control_);
    viewer::live::HostLiveKernel() = live_.get();
    timer_->start();
    return true;
}

void KernelHost::Shutdown()
{
    if (control_)
        control_->Shutdown();
}

void KernelHost::IM_Release()
{
    if (control_)
        control_->IM_Release();
}

} // namespace viewer::startup
