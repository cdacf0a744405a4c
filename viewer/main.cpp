#include "common/app/AppGlobals.h"
#include "common/login/MessageBoxSink.h"
#include "common/system/MonitorProvider.h"
#include "platform/unix_signals/QuitOnSignal.h"
#include "viewer/service/ProgramLauncher.h"
#include "viewer/startup/ViewerStartup.h"
#include "viewer/startup/ViewerSubsystems.h"

#include <QApplication>
#include <QDialog>

namespace {

void dismiss(QWidget* w)
{
    // reject() ends a dialog even where close() would be refused (a box without a cancel).
    if (auto* dialog = qobject_cast<QDialog*>(w))
        dialog->reject();
    else
        w->close();
}

// Once the session has asked the viewer to stop, no window may wait for an operator: the
// modal ones open now and any the start-up still opens are dismissed as if cancelled.
class ModalDismisser : public QObject {
public:
    void arm()
    {
        if (!armed_) {
            armed_ = true;
            qApp->installEventFilter(this);
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w->isModal())
                dismiss(w);
    }

protected:
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show && o->isWidgetType()) {
            auto* w = static_cast<QWidget*>(o);
            if (w->isWindow() && w->isModal())
                QMetaObject::invokeMethod(
                    w, [w] { dismiss(w); }, Qt::QueuedConnection);
        }
        return false;
    }

private:
    bool armed_ = false;
};

} // namespace

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvex");
    QApplication::setQuitOnLastWindowClosed(false); // the service form ends the viewer
    common::app::setAppFolder(common::app::resolveAppFolder({ argv, static_cast<size_t>(argc) }));
    platform::QuitOnSignal quitOnSignal;
    // quit() does nothing before exec(): a signal caught while the start-up still runs
    // (a modal box, the database conversion) is remembered here instead.
    bool stopRequested = false;
    ModalDismisser dismisser;
    QObject::connect(&quitOnSignal, &platform::QuitOnSignal::signalled, [&stopRequested, &dismisser](int) {
        stopRequested = true;
        dismisser.arm();
    });

    common::login::QtMessageBoxSink messages;
    viewer::startup::ViewerSubsystems subsystems;
    viewer::service::DetachedLauncher launcher;
    common::system::QtMonitorProvider monitors;
    viewer::startup::ViewerStartup startup(
        { messages, subsystems.ports(), launcher, monitors, {}, {}, true });
    subsystems.setServiceForm([&startup] { return startup.service(); });
    if (!startup.start())
        return startup.exitCode();
    const int rc = stopRequested ? 0 : QApplication::exec();
    startup.finishAfterEventLoop();
    return startup.ended() ? startup.exitCode() : rc;
}
