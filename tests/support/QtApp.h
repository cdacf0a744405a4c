#pragma once
// A QApplication for widget tests, made once per test binary on first use.
#include <QApplication>
#include <memory>

namespace dv::test {

inline QApplication& qtApp()
{
    static int argc = 1;
    static char name[] = "dv-test";
    static char* argv[] = {name, nullptr};
    static std::unique_ptr<QApplication> app = [] {
        return std::make_unique<QApplication>(argc, argv);
    }();
    return *app;
}

} // namespace dv::test
