#pragma once
// A channel's motion region (24 rows of 32 cells) written into the kernel's analytics cell by
// cell: from its stored rows, or cleared.
#include "common/analyticsdb/AnalyticsRecords.h"

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace viewer::events {

class AnalyticsKernel;

inline constexpr int kRegionRows = 24;
inline constexpr int kRegionCols = 32;

// The kernel's value of each cell (-1 in the region, 0 outside); an empty cell is one whose
// character is no digit: it is not written, the kernel keeps its value.
using RegionCells = std::array<std::array<std::optional<int32_t>, kRegionCols>, kRegionRows>;

// The cells of a stored region. Cells are as wide as ROI_00; a shorter row leaves its missing
// cells unwritten, cells past column 31 are not sent, columns beyond the width are cleared.
RegionCells StoredRegionCells(const Module_DB_Access::MotionROIInfo& roi);
RegionCells ClearedRegionCells();
// A stored region counts when one of its rows holds a "1".
bool RegionMarked(const Module_DB_Access::MotionROIInfo& roi);
// The index of the channel's entry (the last match wins), or none.
std::optional<size_t> FindRegion(
    const std::vector<Module_DB_Access::MotionROIInfo>& list, int server, int channel);

// Writes the cells; each unwritable cell is logged under "Form_Service - Set_MD_ROI".
void Set_MD_ROI(AnalyticsKernel& kernel, int32_t channelCode, const RegionCells& cells);

} // namespace viewer::events
