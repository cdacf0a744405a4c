/*
 * Turns a channel's stored motion-region rows into per-cell kernel values, finds a channel's
 * stored entry, and writes cells into the kernel's analytics. StoredRegionCells or
 * ClearedRegionCells builds the grid that Set_MD_ROI then sends cell by cell.
 */
#include "viewer/events/MotionRegions.h"

#include "common/log/Module_Log.h"
#include "viewer/events/AnalyticsKernel.h"

#include <string>

namespace viewer::events {

RegionCells StoredRegionCells(const Module_DB_Access::MotionROIInfo& roi)
{
    RegionCells cells {};
    // The length of row 0 sets the width for every row. With width 20, columns 20 to 31 of each
    // row become 0, and a row of only 10 characters leaves columns 10 to 19 empty.
    const size_t width = roi.sGridRow[0].size();
    for (int r = 0; r < kRegionRows; ++r) {
        const std::string& row = roi.sGridRow[static_cast<size_t>(r)];
        for (int c = 0; c < kRegionCols; ++c) {
            auto& cell = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            if (static_cast<size_t>(c) >= width) {
                cell = 0;
                continue;
            }
            if (static_cast<size_t>(c) >= row.size())
                continue;
            const char ch = row[static_cast<size_t>(c)];
            if (ch >= '0' && ch <= '9')
                cell = ch == '0' ? 0 : -1;
        }
    }
    return cells;
}

RegionCells ClearedRegionCells()
{
    RegionCells cells {};
    for (auto& row : cells)
        row.fill(0);
    return cells;
}

bool RegionMarked(const Module_DB_Access::MotionROIInfo& roi)
{
    for (const auto& row : roi.sGridRow)
        if (row.find('1') != std::string::npos)
            return true;
    return false;
}

std::optional<size_t> FindRegion(
    const std::vector<Module_DB_Access::MotionROIInfo>& list, int server, int channel)
{
    std::optional<size_t> found;
    for (size_t i = 0; i < list.size(); ++i)
        if (list[i].iServerNo == server + 1 && list[i].iChannelNo == channel + 1)
            found = i;
    return found;
}

void Set_MD_ROI(AnalyticsKernel& kernel, int32_t channelCode, const RegionCells& cells)
{
    int skipped = 0;
    for (int r = 0; r < kRegionRows; ++r)
        for (int c = 0; c < kRegionCols; ++c) {
            const auto& cell = cells[static_cast<size_t>(r)][static_cast<size_t>(c)];
            // Empty cells count as skipped along with cells the kernel refuses, and one record
            // reports the total.
            if (!cell || kernel.put_IM_ROI(channelCode, r, c, *cell) < 0)
                ++skipped;
        }
    if (skipped > 0)
        Module_Log::LogError("Form_Service - Set_MD_ROI",
            "channel " + std::to_string(channelCode) + ": " + std::to_string(skipped) + " cells not written");
}

} // namespace viewer::events
