#include "common/app/AppGlobals.h"
#include "common/login/MessageBoxSink.h"
#include "common/views/Edition.h"
#include "platform/quillon/Quillon.h"
#include "platform/unix_signals/QuitOnSignal.h"
#include "setup/controlhost/SetupControlHost.h"
#include "setup/shell/Form_Initial.h"
#include "setup/startup/SetupPages.h"

#include <QApplication>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Prelune");
    common::app::setAppFolder(common::app::resolveAppFolder({ argv, static_cast<size_t>(argc) }));
    platform::QuitOnSignal quitOnSignal;

    // The controls every page sends through; without the kernel library the program carries on.
    setup::controlhost::SetupControlHost controls;
    controls.LoadKernel(common::app::AppFolder() / "libdrumvane_nb.so");
    controls.quillon().Initialize();

    common::login::QtMessageBoxSink messages;
    const auto pages = setup::startup::BuildPageTable();
    // Until the login step is built every row is offered; no page can change anything yet.
    const setup::shell::MenuRights rights { .setting = true, .exportRight = true, .kdvControl = true };
    setup::shell::Form_Initial window(pages, rights, Module_DB_Access::kVideoWallEdition, messages);
    window.setWindowTitle("Prelune");
    QObject::connect(
        &quitOnSignal, &platform::QuitOnSignal::signalled, [&window](int) { window.endWithoutQuestion(); });
    window.show();
    return QApplication::exec();
}
