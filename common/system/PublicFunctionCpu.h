#pragma once
// The viewer's CPU-load text for its status bar.
#include "common/system/SystemInfoSource.h"

#include <QString>
#include <optional>

namespace Module_PublicFunction {

// The CPU load since the previous call anywhere in the program, such as "37%". The first
// call reports the average since the system started. nullopt when the load cannot be told
// (no /proc/stat, or no time passed since the previous call): the caller's handler decides.
std::optional<QString> GetCPUUsageText();
std::optional<QString> GetCPUUsageText(const common::system::SystemInfoSource& source);

} // namespace Module_PublicFunction
