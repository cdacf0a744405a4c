#pragma once
// A QApplication for widget tests, made once per test binary on first use.
#include <QApplication>
#include <memory>

namespace dv::test {

inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "dv-test";
    static char* argv[] = { name, nullptr };
    // Kept to the end of the process and never destroyed: Qt's own statics (the pointing
    // devices that mouse events create) are gone before a static QApplication would be
    // destroyed, and its destructor would touch them.
    static QApplication* app = std::make_unique<QApplication>(argc, argv).release();
    return *app;
}

} // namespace dv::test
