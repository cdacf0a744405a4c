/*
 * Hosts one kernel control: the constructor creates the timer as a child of the host, and Load
 * maps the library, resolves DllGetClassObject, gets the class factory, creates the control, hands
 * it the listener and only then starts the timer. Every timer tick calls the control's OnTimer,
 * which is where its events reach the listener. The destructor stops the timer and detaches the
 * listener before freeing the control.
 */
#include "common/kernelhost/KernelHost.h"

#include "common/log/Module_Log.h"
#include "drumvane_nb/ControlFactory.h"

#include <QTimer>

namespace common::kernelhost {

KernelHost::KernelHost(KernelListener& listener, std::string hostName)
    : listener_(listener)
    , hostName_(std::move(hostName))
{
    timer_ = new QTimer(this);
    timer_->setObjectName(QStringLiteral("KernelTimer"));
    timer_->setInterval(drumvane_nb::kControlTimerMs);
    // Guarded so that a tick with no control does nothing.
    connect(timer_, &QTimer::timeout, this, [this] {
        if (control_)
            control_->OnTimer();
    });
}

KernelHost::~KernelHost()
{
    timer_->stop();
    if (control_) {
        // The event sink is cleared before the control is freed, so the control holds no pointer
        // to the listener while it is destroyed.
        control_->SetEventSink(nullptr);
        control_.reset();
    }
    // The library stays mapped: objects it made may still unwind through it at exit.
}

bool KernelHost::Load(const std::filesystem::path& library)
{
    const std::string source = hostName_ + " - LoadKernel";
    library_.setFileName(QString::fromStdString(library.string()));
    if (!library_.load()) {
        Module_Log::LogError(source, library_.errorString().toStdString());
        return false;
    }
    using GetClassObject = int32_t (*)(const char*, drumvane_nb::ClassFactory**);
    auto get = reinterpret_cast<GetClassObject>(library_.resolve("DllGetClassObject"));
    drumvane_nb::ClassFactory* factory = nullptr;
    // The null check on `get` comes before the call; a result other than kSOk or a null factory
    // counts as failure too.
    if (!get || get(drumvane_nb::kDrumvaneClassId, &factory) != drumvane_nb::kSOk || !factory) {
        Module_Log::LogError(source, "no class factory for the kernel control");
        return false;
    }
    control_ = factory->CreateControl();
    if (!control_) {
        Module_Log::LogError(source, "the kernel control could not be created");
        return false;
    }
    // The sink is set before the timer starts, because events are only fired from inside the timer
    // tick.
    control_->SetEventSink(&listener_);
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

} // namespace common::kernelhost
