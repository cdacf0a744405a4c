#include "platform/unix_signals/QuitOnSignal.h"

#include <QApplication>
#include <QMainWindow>

int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    QApplication::setApplicationName("Tarvex");
    platform::QuitOnSignal quitOnSignal;

    QMainWindow window;
    window.setWindowTitle("Tarvex");
    window.resize(1024, 768);
    window.show();
    return QApplication::exec();
}
