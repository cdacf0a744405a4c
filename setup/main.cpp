/*
 * Starts the setup program. It builds the application and finds its folder, then runs the login
 * dialog through SetupProgram.start. Next it loads the control host and hands its device controls
 * and live sessions to the program, adding preset video when the kernel library gives a control.
 * It then shows the window centred on the primary screen. A quit signal ends the window without
 * its question, and the exit code is the event loop's, or 1 when start-up ends for lack of a
 * database.
 */
#include "common/app/AppGlobals.h"
#include "common/login/Form_Login.h"
#include "common/login/MessageBoxSink.h"
#include "common/time/Clock.h"
#include "platform/quillon/Quillon.h"
#include "platform/unix_signals/QuitOnSignal.h"
#include "setup/analytics/ZephyrixLiveSession.h"
#include "setup/controlhost/SetupControlHost.h"
#include "setup/nvr/presets/PresetVideo.h"
#include "setup/shell/Form_Initial.h"
#include "setup/startup/SetupProgram.h"

#include <QApplication>
#include <QGuiApplication>
#include <QScreen>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Prelune");
    common::app::setAppFolder(common::app::resolveAppFolder({ argv, static_cast<size_t>(argc) }));
    platform::QuitOnSignal quitOnSignal;

    common::login::QtMessageBoxSink messages;
    // Gives no answer when the dialog closes without a login, otherwise the logged-in user's index
    // and name.
    const auto login = [&messages]() -> std::optional<setup::startup::LoginAnswer> {
        common::login::Form_Login dialog(messages);
        dialog.exec();
        if (!dialog.loggedIn())
            return std::nullopt;
        return setup::startup::LoginAnswer { dialog.LoginUserIndex(), dialog.LoginUserName() };
    };
    // At least one monitor is reported, even when Qt lists no screens.
    const auto monitors = static_cast<int16_t>(std::max<qsizetype>(1, QGuiApplication::screens().size()));
    setup::startup::SetupProgram program(messages, common::time::TheSystemClock(), login, monitors);
    if (!program.start())
        return program.endReason() == setup::startup::StartupEnd::NoDatabase ? 1 : 0;

    // The controls every page sends through, once the operator is in; without the kernel
    // library the program carries on.
    setup::controlhost::SetupControlHost controls;
    controls.LoadKernel(common::app::AppFolder() / "libdrumvane_nb.so");
    controls.quillon().Initialize();
    program.setDeviceControls(&controls.quillon(), &controls.scoutwell());
    program.setLiveSessions([&controls] {
        return std::make_unique<setup::analytics::ZephyrixLiveSession>(
            controls.zephyrix(), &controls.serviceStatus());
    });
    if (auto* kernel = controls.kernel().control()) {
        program.setPresetVideo(std::make_unique<setup::nvr::presets::KernelPresetVideo>(
            *kernel, [&controls](setup::nvr::presets::SnapshotHandler handler) {
                // An empty handler clears the snapshot port rather than wrapping a null handler.
                if (!handler) {
                    controls.setSnapshotPort({});
                    return;
                }
                controls.setSnapshotPort(
                    [handler](int32_t, int32_t, std::string_view path) { handler(path); });
            }));
    }

    auto* window = program.window();
    QObject::connect(
        &quitOnSignal, &platform::QuitOnSignal::signalled, [window](int) { window->endWithoutQuestion(); });
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        window->move(screen->geometry().center() - window->rect().center());
    window->show();
    const int code = QApplication::exec();
    // Locals are destroyed in reverse order, so controls would go before program. The preset video
    // is released here, while the kernel control it refers to still exists.
    program.setPresetVideo({}); // the kernel control goes with the control host
    return code;
}
