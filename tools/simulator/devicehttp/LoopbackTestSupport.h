#pragma once
// Helpers for tests that talk to a simulated device: one QCoreApplication per test binary
// and a bounded wait that runs the event loop until a condition holds.
#include <QCoreApplication>
#include <QDeadlineTimer>

#include <memory>

namespace simulator::devicehttp {

inline QCoreApplication& coreApp()
{
    static int argc = 1;
    static char name[] = "dv-test";
    static char* argv[] = { name, nullptr };
    static std::unique_ptr<QCoreApplication> app = [] {
        return QCoreApplication::instance() ? nullptr : std::make_unique<QCoreApplication>(argc, argv);
    }();
    return *QCoreApplication::instance();
}

// Runs the event loop until done() is true or timeoutMs have passed; returns done().
template <typename Predicate> bool waitUntil(Predicate done, int timeoutMs = 30000)
{
    QDeadlineTimer deadline(timeoutMs);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return done();
}

} // namespace simulator::devicehttp
