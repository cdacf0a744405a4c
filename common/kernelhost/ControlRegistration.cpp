#include "common/kernelhost/ControlRegistration.h"

namespace common::kernelhost {

bool RegisterControls(platform::registry::RegistryStore& store, const std::filesystem::path& appFolder)
{
    // The kernel is a library beside the programs; the display control lives inside them.
    const bool kernel = store.SetValue(kKernelControlKey, "Path", (appFolder / "libdrumvane_nb.so").string());
    const bool display = store.SetValue(kDisplayControlKey, "Path", (appFolder / "tarvex").string());
    return kernel && display;
}

} // namespace common::kernelhost
