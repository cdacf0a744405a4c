#pragma once
// The first run's registration of the kernel control and the display control: their
// records in our registry store (no system tool is run).
#include "platform/registry/RegistryStore.h"

#include <filesystem>

namespace common::kernelhost {

inline constexpr const char* kKernelControlKey = "Controls/Drumvane";
inline constexpr const char* kDisplayControlKey = "Controls/Tessaline";

// Writes both records (module path of each control); false when the store cannot be written.
bool RegisterControls(platform::registry::RegistryStore& store, const std::filesystem::path& appFolder);

} // namespace common::kernelhost
