#pragma once
// The viewer's monitor table: one rectangle per monitor, filled once at start-up in the
// order in which the system enumerates the monitors, then only read.
#include "common/system/MonitorProvider.h"

#include <cstdint>
#include <vector>

namespace Module_GetMonitorInfo {

struct MonitorRect {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Height = 0;
    int32_t Width = 0;
    bool operator==(const MonitorRect&) const = default;
};

// The global records: entries 0 .. MonitorCount - 1; entries the enumeration does not
// reach stay zero.
std::vector<MonitorRect>& MonitorList();
int16_t& MonitorCount();
int16_t& MonitorFillIndex();

// The enumeration callback: stores the rectangle at MonitorFillIndex and advances it.
// Gives 1 to go on, or 0 after an error (more monitors than MonitorCount announced),
// which is logged and ends the enumeration.
int32_t MonitorEnumProc(int32_t hMonitor, const common::system::PixelRect& rect);

// Runs the callback over every monitor the provider enumerates until it gives 0.
void EnumDisplayMonitors(const common::system::MonitorProvider& provider);

// The start-up's monitor step: MonitorCount from the system, a zeroed MonitorList of that
// size, MonitorFillIndex 0, then the enumeration.
void FillMonitorTable(const common::system::MonitorProvider& provider);

} // namespace Module_GetMonitorInfo
