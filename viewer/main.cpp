#include "common/app/AppGlobals.h"
#include "common/login/MessageBoxSink.h"
#include "common/system/MonitorProvider.h"
#include "platform/unix_signals/QuitOnSignal.h"
#include "viewer/startup/ViewerStartup.h"
#include "viewer/startup/ViewerSubsystems.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvex");
    QApplication::setQuitOnLastWindowClosed(false); // the service form ends the viewer
    common::app::setAppFolder(common::app::resolveAppFolder({argv, static_cast<size_t>(argc)}));
    platform::QuitOnSignal quitOnSignal;

    common::login::QtMessageBoxSink messages;
    viewer::startup::ViewerSubsystems hooks;
    viewer::service::DetachedLauncher launcher;
    common::system::QtMonitorProvider monitors;
    viewer::startup::ViewerStartup startup({ messages, hooks, launcher, monitors, {}, {}, true });
    hooks.setServiceForm([&startup] { return startup.service(); });
    if (!startup.start())
        return startup.exitCode();
    const int rc = QApplication::exec();
    startup.finishAfterEventLoop();
    return startup.ended() ? startup.exitCode() : rc;
}
