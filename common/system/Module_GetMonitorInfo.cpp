/*
 * Fills a global monitor table. FillMonitorTable sizes it from the system's monitor count, then
 * the enumeration stores each monitor's rectangle at the next index. The three records are
 * function-local statics shared by all callers, so FillMonitorTable has to run before
 * MonitorEnumProc is used.
 */
#include "common/system/Module_GetMonitorInfo.h"

#include "common/log/Module_Log.h"

#include <algorithm>

namespace Module_GetMonitorInfo {

std::vector<MonitorRect>& MonitorList()
{
    static std::vector<MonitorRect> list;
    return list;
}

int16_t& MonitorCount()
{
    static int16_t count = 0;
    return count;
}

int16_t& MonitorFillIndex()
{
    static int16_t index = 0;
    return index;
}

int32_t MonitorEnumProc(int32_t, const common::system::PixelRect& rect)
{
    auto& list = MonitorList();
    const int16_t i = MonitorFillIndex();
    if (i < 0 || static_cast<size_t>(i) >= list.size()) {
        // This handler writes its record under the library's own name and no user.
        Module_Log::LogSave("R_QDX", Module_Log::LogSys, "", "Module_GetMonitorInfo - MonitorEnumProc",
            "Subscript out of range");
        return 0;
    }
    // Height comes before width here, matching the field order of MonitorRect.
    list[static_cast<size_t>(i)] = MonitorRect { rect.left, rect.top, rect.height(), rect.width() };
    ++MonitorFillIndex();
    return 1;
}

void EnumDisplayMonitors(const common::system::MonitorProvider& provider)
{
    for (const auto& m : provider.monitors()) {
        // A 0 from the callback stops the walk. With a system count of 0 the list is empty, so the
        // first monitor already gives 0 and is logged.
        if (MonitorEnumProc(m.handle, m.rect) == 0)
            return;
    }
}

void FillMonitorTable(const common::system::MonitorProvider& provider)
{
    // Clamped into 0 to 32767 to fit int16_t; the list is then zeroed to that size and the fill
    // index reset, so a repeated call starts over.
    MonitorCount() = static_cast<int16_t>(std::clamp(provider.systemMonitorCount(), 0, 32767));
    MonitorList().assign(static_cast<size_t>(MonitorCount()), MonitorRect {});
    MonitorFillIndex() = 0;
    EnumDisplayMonitors(provider);
}

} // namespace Module_GetMonitorInfo
