/*
 * Installs handlers for SIGTERM, SIGINT and SIGHUP that write the signal number as one byte into a
 * non-blocking pipe; a QSocketNotifier on its read end lets the event loop drain the pipe, emit
 * signalled for each byte and quit the application. The destructor puts back default handling.
 */
#include "platform/unix_signals/QuitOnSignal.h"

#include <QCoreApplication>
#include <QSocketNotifier>

#include <csignal>
#include <fcntl.h>
#include <unistd.h>

namespace platform {
namespace {

// The write end must be reachable from the signal handler, which cannot take a context.
int g_signalPipe[2] = { -1, -1 };

extern "C" void onSignal(int sig)
{
    const unsigned char b = static_cast<unsigned char>(sig);
    [[maybe_unused]] ssize_t n = ::write(g_signalPipe[1], &b, 1);
}

} // namespace

QuitOnSignal::QuitOnSignal(QObject* parent)
    : QObject(parent)
{
    // The pipe is made once per process and reused; if pipe2 fails, neither the notifier nor the
    // handlers are installed.
    if (g_signalPipe[0] < 0 && ::pipe2(g_signalPipe, O_CLOEXEC | O_NONBLOCK) != 0)
        return;
    notifier_ = new QSocketNotifier(g_signalPipe[0], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &QuitOnSignal::onReadable);
    struct sigaction sa { };
    sa.sa_handler = onSignal;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = SA_RESTART;
    for (int sig : { SIGTERM, SIGINT, SIGHUP })
        ::sigaction(sig, &sa, nullptr);
}

QuitOnSignal::~QuitOnSignal()
{
    for (int sig : { SIGTERM, SIGINT, SIGHUP })
        std::signal(sig, SIG_DFL);
}

void QuitOnSignal::onReadable()
{
    unsigned char b = 0;
    while (::read(g_signalPipe[0], &b, 1) == 1) {
        emit signalled(b);
        QCoreApplication::quit();
    }
}

} // namespace platform
