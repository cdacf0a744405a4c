/*
 * Keeps at most one playback window, built on demand from the control host's controls, the kernel
 * and the login group, and routes the kernel's results to it. The window is tracked by a guarded
 * pointer and deletes itself on close, so the next OpenPlayBack builds a fresh one. AVI results
 * with no window go to the log, and snapshots with no window are dropped. Close detaches the
 * event-picture route from the control host before deleting the window.
 */
#include "viewer/playback/PlaybackWindowHost.h"

#include "viewer/device/Form_COM.h"
#include "viewer/device/ProSessions.h"
#include "viewer/live/HostKernel.h"
#include "viewer/playback/Form_PlayBack.h"
#include "viewer/playback/PlaybackKernel.h"

#include "common/app/AppGlobals.h"
#include "common/db/CheckPrivilege.h"
#include "common/db/Globals.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/time/Clock.h"

namespace viewer::playback {
namespace {

// Nobody is there to read it: the outcome goes to the log.
void LogAviResult(int32_t id, int32_t result)
{
    // A default AviState stands for no window at all, so the text is the one for a result no
    // window is waiting on. The id and result are appended in parentheses.
    const AviResultEffect e = AviResult(AviState {}, id, result);
    const AviMessage m { e.text, e.fixed, e.lineBreak };
    const std::string words
        = e.text ? Module_PublicFunction::GetLangText(e.text).toStdString() : std::string();
    Module_Log::LogSave(common::app::kAppName, Module_Log::LogSys, common::app::LoginUserName(),
        "Form_Service - Drumvane_OnConvertToAVIResult",
        AviMessageText(m, words) + " (" + std::to_string(id) + ", " + std::to_string(result) + ")");
}

} // namespace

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
    // Clearing the receiver first stops the control host from routing further picture results.
    // Deleting through the guarded pointer does nothing when the window already closed itself.
    if (auto* host = controlHost_ ? controlHost_() : nullptr)
        host->setEventPictureReceiver({});
    delete window_.data();
}

void PlaybackWindowHost::OnConvertToAVIResult(int32_t id, int32_t result)
{
    if (window_) {
        window_->onAviResult(id, result);
        return;
    }
    LogAviResult(id, result);
}

void PlaybackWindowHost::OnGetSnapshot(int32_t id, int32_t index, const std::string& path)
{
    if (window_)
        window_->onSnapshot(id, index, path);
}

void PlaybackWindowHost::OpenPlayBack()
{
    // An existing window is only brought forward, not rebuilt.
    if (window_) {
        window_->show();
        window_->raise();
        window_->activateWindow();
        return;
    }
    viewer::device::Form_COM* host = controlHost_ ? controlHost_() : nullptr;
    // Without a control host nothing is built and no window opens.
    if (!host)
        return;
    PlaybackKernel* kernel = kernel_ ? kernel_() : nullptr;
    EngineDeps engine { host->QuillonCtrl1(), host->Zephyrix(), kernel, common::time::TheSystemClock(),
        Module_DB_Access::KDTList(), (common::app::AppFolder() / "EventSnapshot").string(), [](int32_t id) {
            // A protocol session counts as up only if the connection table has an entry with that
            // id and a positive service status.
            for (const auto& e : viewer::device::ProConnectionTable())
                if (e.lConnectID == id)
                    return e.iServiceStatus > 0;
            return false;
        } };
    auto group = loginGroup_;
    SessionDeps deps { engine, nullptr, {}, {}, 6 };
    // The login group is read at each check rather than at build time, and 0 is used when there is
    // no group source.
    deps.mayPlay = [group](int16_t recorder, int16_t channel) {
        return Module_PublicFunction::CheckPrivilege(group ? group() : 0, recorder, channel, 2);
    };
    deps.hostSession = [](int16_t recorder) { return Module_PublicFunction::FindProConnection(recorder); };
    PlaybackWindowDeps tools;
    tools.playKernel = kernel;
    tools.toolKernel = viewer::live::HostLiveKernel();
    tools.appFolder = common::app::AppFolder();
    tools.mayAudio = [group](int16_t recorder, int16_t channel) {
        return Module_PublicFunction::CheckPrivilege(group ? group() : 0, recorder, channel, 3);
    };
    tools.snapCount = [] { return static_cast<int>(Module_DB_Access::BasicDefaultInfo().iSnapCount); };
    window_ = new Form_PlayBack(std::move(deps), boxes_, std::move(tools));
    // On close Qt deletes the window and the guarded pointer becomes null, which is what the
    // checks in this class rely on.
    window_->setAttribute(Qt::WA_DeleteOnClose);
    QPointer<Form_PlayBack> w = window_;
    // The receiver holds its own guarded pointer, so a result arriving after the window is gone is
    // dropped.
    host->setEventPictureReceiver([w](int32_t id, const std::string& path, int32_t result, int32_t time) {
        if (w)
            w->session().engine().onKernelPictureResult(id, path, result, time);
    });
    window_->show();
}

} // namespace viewer::playback
