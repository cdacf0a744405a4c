#include "common/app/AppGlobals.h"
#include "platform/unix_signals/QuitOnSignal.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Prelune");
    common::app::setAppFolder(common::app::resolveAppFolder({argv, static_cast<size_t>(argc)}));
    platform::QuitOnSignal quitOnSignal;

    QMainWindow window;
    window.setWindowTitle("Prelune");
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
