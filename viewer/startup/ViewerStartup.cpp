/*
 * Runs the viewer from start to end. start() takes the single-instance lock, then builds the
 * loading form with callbacks that lead back into this object, and runs its load. The loading form
 * asks for loadService, which creates the service form once. end() runs once: it keeps the exit
 * code, unloads the loading form, releases the database unless the service form has already ended,
 * and stops the event loop only if one is running. finishAfterEventLoop finishes the shutdown
 * through the service form, or directly when none was ever made.
 */
#include "viewer/startup/ViewerStartup.h"

#include "common/app/AppGlobals.h"
#include "common/db/Module_DB_Access.h"
#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "common/login/MessageBoxSink.h"
#include "common/startup/SingleInstance.h"
#include "common/tray/TrayIcon.h"
#include "viewer/service/Form_Service.h"
#include "viewer/service/SessionGlobals.h"
#include "viewer/startup/Form_Loading.h"

#include <QApplication>
#include <QThread>

namespace viewer::startup {

using Module_PublicFunction::GetLangText;

ViewerStartup::ViewerStartup(StartupContext context)
    : context_(std::move(context))
{
}

Form_Loading* ViewerStartup::loadingForm() const
{
    // The QPointer is null once Qt has destroyed the loading form, so callers can get null here.
    return loading_.data();
}

ViewerStartup::~ViewerStartup()
{
    // Deletes the form only while the QPointer still tracks it, so a form that Qt has already
    // destroyed is not deleted a second time.
    if (loading_)
        delete loading_.data();
}

void ViewerStartup::end(int code)
{
    // The loading form's callback, the service form's end callback and finishAfterEventLoop can
    // all reach this; the first call's code is the one kept.
    if (ended_)
        return;
    ended_ = true;
    exitCode_ = code;
    if (loading_)
        loading_->Unload();
    if (!service_ || !service_->ended())
        Module_DB_Access::ReleaseDB();
    // Only a running loop is told to end: with none, the request would stay pending and
    // end the next modal dialog at once.
    if (QThread::currentThread()->loopLevel() > 0)
        QCoreApplication::exit(code);
}

bool ViewerStartup::start()
{
    // The lock is keyed on the program folder and name, so a second copy of the program fails
    // tryLock.
    instance_
        = std::make_unique<common::startup::SingleInstance>(common::app::AppFolder(), common::app::kAppName);
    if (!instance_->tryLock()) {
        // No language is loaded yet: the system's; no styles yet: a plain box.
        context_.messages.Show(nullptr, GetLangText(10), GetLangText(570), viewer::service::InfoBoxStyle());
        // Set directly rather than through end(): nothing has been loaded and no event loop is
        // running yet.
        ended_ = true;
        exitCode_ = 0;
        return false;
    }
    Form_Loading::Callbacks callbacks;
    callbacks.loadService = [this] { loadService(); };
    callbacks.endProgram = [this](int code) { end(code); };
    // These callbacks check service_ because the loading form can call them before loadService has
    // made the service form.
    callbacks.openMainViewer = [this] {
        if (service_)
            service_->OpenMainViewer();
    };
    callbacks.setMainViewerEntryEnabled = [this](bool enabled) {
        if (service_)
            service_->setMainViewerEntryEnabled(enabled);
    };
    callbacks.setHideInSystem = [this] {
        if (service_)
            service_->SetHideInSystem();
    };
    loading_ = new Form_Loading(context_, std::move(callbacks));
    // If a callback has already ended the program during the load, its code is kept; otherwise a
    // failed load ends with 1.
    if (!loading_->Form_Load()) {
        if (!ended_)
            end(1);
        return false;
    }
    // The load can succeed while a callback ended the program within it, and then start still
    // reports false.
    return !ended_;
}

void ViewerStartup::loadService()
{
    if (service_)
        return;
    viewer::service::Form_Service::Services services { context_.messages, context_.ports, context_.launcher,
        context_.makeTray ? context_.makeTray() : common::tray::createTrayIcon(), [this] { end(0); } };
    service_ = std::make_unique<viewer::service::Form_Service>(std::move(services));
    service_->Form_Load();
}

void ViewerStartup::finishAfterEventLoop()
{
    // Already ended, for example through the service form's own end callback, so there is nothing
    // left to do.
    if (ended_)
        return;
    if (service_) {
        service_->FinishShutdownNow();
    } else {
        // Ended before the service form existed: no session to close.
        Module_Log::LogSave("", Module_Log::LogRunningMarker, "", "", "SHUTDOWN");
        end(0);
    }
}

} // namespace viewer::startup
