#include "viewer/playback/PlaybackWindowHost.h"

#include "viewer/device/Form_COM.h"
#include "viewer/device/ProSessions.h"
#include "viewer/playback/Form_PlayBack.h"
#include "viewer/playback/PlaybackKernel.h"

#include "common/app/AppGlobals.h"
#include "common/db/CheckPrivilege.h"
#include "common/db/Globals.h"
#include "common/time/Clock.h"

namespace viewer::playback {

PlaybackWindowHost::PlaybackWindowHost(std::function<viewer::device::Form_COM*()> controlHost,
    std::function<PlaybackKernel*()> kernel, std::function<int16_t()> loginGroup)
    : controlHost_(std::move(controlHost))
    , kernel_(std::move(kernel))
    , loginGroup_(std::move(loginGroup))
{
}

PlaybackWindowHost::~PlaybackWindowHost()
{
    Close();
}

Form_PlayBack* PlaybackWindowHost::window() const
{
    return window_.data();
}

void PlaybackWindowHost::Close()
{
    if (auto* host = controlHost_ ? controlHost_() : nullptr)
        host->setEventPictureReceiver({});
    delete window_.data();
}

void PlaybackWindowHost::OpenPlayBack()
{
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    viewer::device::Form_COM* host = controlHost_ ? controlHost_() : nullptr;
    if (!host)
        return;
    PlaybackKernel* kernel = kernel_ ? kernel_() : nullptr;
    EngineDeps engine { host->QuillonCtrl1(), host->Zephyrix(), kernel, common::time::TheSystemClock(),
        Module_DB_Access::KDTList(), (common::app::AppFolder() / "EventSnapshot").string(), [](int32_t id) {
            for (const auto& e : viewer::device::ProConnectionTable())
                if (e.lConnectID == id)
                    return e.iServiceStatus > 0;
            return false;
        } };
    auto group = loginGroup_;
    SessionDeps deps { engine, nullptr, {}, {}, 6 };
    deps.mayPlay = [group](int16_t recorder, int16_t channel) {
        return Module_PublicFunction::CheckPrivilege(group ? group() : 0, recorder, channel, 2);
    };
    deps.hostSession = [](int16_t recorder) { return Module_PublicFunction::FindProConnection(recorder); };
    window_ = new Form_PlayBack(std::move(deps), boxes_, kernel);
    window_->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<Form_PlayBack> w = window_;
    host->setEventPictureReceiver([w](int32_t id, const std::string& path, int32_t result, int32_t time) {
        if (w)
            w->session().engine().onKernelPictureResult(id, path, result, time);
    });
    window_->show();
}

} // namespace viewer::playback
