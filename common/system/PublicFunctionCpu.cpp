/*
 * Turns two samples of /proc/stat into a load percentage formatted in the system locale, keeping
 * the previous sample in a static between calls.
 */
#include "common/system/PublicFunctionCpu.h"

#include "common/system/SystemInfoParsers.h"

#include <QLocale>

namespace Module_PublicFunction {

std::optional<QString> GetCPUUsageText(const common::system::SystemInfoSource& source)
{
    // One previous sample for the whole program, zero at its start.
    static common::system::CpuTimes previous;
    const auto stat = source.readText("/proc/stat");
    const auto now = stat ? common::system::parseCpuTimes(*stat) : std::nullopt;
    if (!now)
        return std::nullopt;
    const auto busy = common::system::cpuBusyPercent(previous, *now);
    // Saved even when no percentage results, so the next call measures from this sample; an
    // unreadable sample leaves the previous one in place.
    previous = *now;
    if (!busy)
        return std::nullopt;
    // 37 becomes "37%" in the locale's digits and percent sign.
    return QLocale::system().toString(*busy) + QLocale::system().percent();
}

std::optional<QString> GetCPUUsageText()
{
    return GetCPUUsageText(common::system::LinuxSystemInfoSource {});
}

} // namespace Module_PublicFunction
