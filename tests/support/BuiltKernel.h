#pragma once
// The kernel control of the build's libdrumvane_nb.so, loaded as the programs load it; the
// library stays loaded for the rest of the test process.
#include "drumvane_nb/ControlFactory.h"
#include "tests/support/ProcessRunner.h"

#include <QLibrary>

#include <memory>
#include <string>

namespace dv::test {

// A new control; null with the reason in `error` when the library or its factory is missing.
inline std::unique_ptr<drumvane_nb::IDrumvaneControl> CreateBuiltKernelControl(std::string& error)
{
    QLibrary library(QString::fromStdString(binaryDir() + "/bin/libdrumvane_nb.so"));
    if (!library.load()) {
        error = library.errorString().toStdString();
        return nullptr;
    }
    using GetClassObject = int32_t (*)(const char*, drumvane_nb::ClassFactory**);
    auto get = reinterpret_cast<GetClassObject>(library.resolve("DllGetClassObject"));
    drumvane_nb::ClassFactory* factory = nullptr;
    if (!get || get(drumvane_nb::kDrumvaneClassId, &factory) != drumvane_nb::kSOk || !factory) {
        error = "no class factory in the kernel library";
        return nullptr;
    }
    return factory->CreateControl();
}

} // namespace dv::test
