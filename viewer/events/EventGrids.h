#pragma once
// The layout and filling of the window's three grids: current events (0), events waiting
// for a reset (1) and the system log (2).
#include "viewer/device/DeviceRecords.h"
#include "viewer/events/ResetEvents.h"

#include <QPixmap>
#include <QString>

#include <functional>

namespace platform::flexgrid {
class FlexGrid;
}

namespace viewer::events::EventGrids {

using platform::flexgrid::FlexGrid;

inline constexpr int kRowHeight = 255; // twips
inline constexpr int kEventGridCols = 9;

// Grid_EventInfo_Set for one event grid (index 0 or 1): columns, titles, rows from the height.
void SetUpEventGrid(FlexGrid& grid, int index);
// Grid_EventInfo_Set for the system-log grid.
void SetUpSystemLogGrid(FlexGrid& grid);
// PrintEventGridTitle: 9 columns, title row, widths and alignments.
void PrintEventGridTitle(FlexGrid& grid);
// UpdateCurrentEventListToGrid.
void FillCurrentEvents(
    FlexGrid& grid, const device::CurrentEventList& list, const std::function<QPixmap(int32_t)>& eventIcon);
// RefreshResetList.
void FillResetEvents(FlexGrid& grid, const std::vector<NonResetEventRec>& list);
// SystemLogRec's grid part: appends a row and scrolls it to the top.
void AppendSystemLog(FlexGrid& grid, int number, const QString& localTime, const QString& text);
// The local time of UTC seconds in a pattern.
QString LocalTimeText(int64_t utcSeconds, const QString& pattern);

} // namespace viewer::events::EventGrids
