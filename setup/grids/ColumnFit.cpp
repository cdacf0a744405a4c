/*
 * Fits grid columns to their text and to the grid's width, and turns wheel messages on a window
 * into one-row scrolls of a grid. AdjustColWidth first runs FixColWidth on each leading column.
 * FixColWidth measures every cell's text in that cell's own font and asks FittedColumnWidth for a
 * width. AdjustColWidth then reads all widths back and passes them to AdjustColumnWidths, which
 * fills or trims them to grid.Width(). FixColWidth moves the grid's current cell to read cell
 * fonts and restores it afterwards. WheelHook is an event filter that holds one window and grid
 * pair; nothing scrolls until HookWheel has set both.
 */
#include "setup/grids/ColumnFit.h"

#include "platform/flexgrid/FlexGrid.h"

#include <QEvent>
#include <QFontMetrics>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace setup::grids {

// Example: a widest text of 1200 twips at 15 twips per pixel gives 1200 + 90 = 1290 on the twips
// scale, and 1200 * 18 = 21600 on the pixel scale.
std::optional<int> FittedColumnWidth(
    int widestTextTwips, bool headerEmpty, ScaleMode scale, int twipsPerPixel)
{
    if (headerEmpty)
        return std::nullopt;
    switch (scale) {
    case ScaleMode::Twips:
        return widestTextTwips + 6 * twipsPerPixel;
    case ScaleMode::Pixels:
        return widestTextTwips * 18;
    case ScaleMode::Other:
        break;
    }
    // Reached only for ScaleMode::Other, which leaves the width unchanged.
    return std::nullopt;
}

namespace {
// A 16-bit running sum: a width that would take it past 32767 is left out.
int sum16(const std::vector<int>& widths, int except)
{
    int total = 0;
    for (int c = 0; c < static_cast<int>(widths.size()); ++c) {
        if (c == except)
            continue;
        // A width that would overflow is skipped, not a stop, so smaller widths after it are still
        // added.
        if (total + widths[c] > 32767)
            continue;
        total += widths[c];
    }
    return total;
}
} // namespace

// Example with no hidden column: widths {1000, 2000, 500}, grid 4000, fill 1. The total is 3500,
// which fits. The others sum to 1500, so column 1 becomes 2500. Shrink example: widths {1000,
// 3000, 500}, grid 3000. The total is 4500, which is too wide. The widest is column 1, the rest is
// 1500, so column 1 becomes 1500.
std::vector<int> AdjustColumnWidths(std::vector<int> widths, int gridWidth, int fillColumn, int hiddenColumn)
{
    const int cols = static_cast<int>(widths.size());
    // Zeroing the hidden column before summing keeps its old width out of both totals.
    if (hiddenColumn >= 0 && hiddenColumn < cols)
        widths[hiddenColumn] = 0;
    const int total = sum16(widths, -1);
    if (gridWidth >= total) {
        if (fillColumn < 0 || fillColumn >= cols)
            return widths;
        const int others = sum16(widths, fillColumn);
        // The fill column only grows: if what the others leave is less than its current width,
        // nothing changes.
        if (gridWidth - others >= widths[fillColumn])
            widths[fillColumn] = gridWidth - others - (hiddenColumn != -1 ? 45 : 0);
        return widths;
    }
    int widest = 0;
    // The search starts from column 0, so on a tie the earliest column counts as widest.
    for (int c = 1; c < cols; ++c)
        if (widths[c] > widths[widest])
            widest = c;
    // The widest column shrinks only while the rest still leave it a positive width; otherwise
    // every width stays and the columns run past the grid.
    if (cols > 0 && gridWidth > total - widths[widest])
        widths[widest] = gridWidth - (total - widths[widest]);
    return widths;
}

void FixColWidth(platform::flexgrid::FlexGrid& grid, int column)
{
    // An empty header leaves the width as it is, which matches FittedColumnWidth's headerEmpty
    // rule.
    if (column < 0 || column >= grid.Cols() || grid.TextMatrix(0, column).isEmpty())
        return;
    // The current cell is saved because the loop below moves Row and Col to read per-cell fonts.
    const int keepRow = grid.Row(), keepCol = grid.Col();
    int widest = 0;
    grid.setCol(column);
    for (int r = 0; r < grid.Rows(); ++r) {
        grid.setRow(r);
        QFont font = grid.Font();
        // A cell font size of zero or less means the cell has none of its own, so the grid font's
        // size is kept.
        font.setPointSizeF(grid.CellFontSize() > 0 ? grid.CellFontSize() : font.pointSizeF());
        font.setBold(grid.CellFontBold());
        font.setItalic(grid.CellFontItalic());
        // horizontalAdvance is in pixels; multiplying by kTwipsPerPixel puts every width in the
        // twips the grid stores.
        const int twips = QFontMetrics(font).horizontalAdvance(grid.TextMatrix(r, column))
            * platform::flexgrid::kTwipsPerPixel;
        widest = std::max(widest, twips);
    }
    // On the twips scale with a header present a width always comes back, so this only unwraps it.
    if (const auto width
        = FittedColumnWidth(widest, false, ScaleMode::Twips, platform::flexgrid::kTwipsPerPixel))
        grid.setColWidth(column, *width);
    grid.setRow(keepRow);
    grid.setCol(keepCol);
}

void AdjustColWidth(platform::flexgrid::FlexGrid& grid, int fillColumn, int skipCount, int hiddenColumn)
{
    const int cols = grid.Cols();
    // Columns from Cols - skipCount onward keep their widths. The hidden column is not fitted, but
    // AdjustColumnWidths zeroes it.
    for (int c = 0; c < cols - skipCount; ++c)
        if (c != hiddenColumn)
            FixColWidth(grid, c);
    std::vector<int> widths;
    for (int c = 0; c < cols; ++c)
        widths.push_back(grid.ColWidth(c));
    widths = AdjustColumnWidths(std::move(widths), grid.Width(), fillColumn, hiddenColumn);
    for (int c = 0; c < cols; ++c)
        grid.setColWidth(c, widths[c]);
}

// Example: top 1 with a positive distance stays 1, top 1 with a negative distance in 10 rows goes
// to 2, and top 9 with a negative distance in 10 rows stays 9. A distance of 0 changes nothing.
int WheelTopRow(int topRow, int rows, int distance)
{
    if (rows <= 1)
        return topRow;
    if (distance < 0 && topRow + 1 < rows)
        return topRow + 1;
    // Because of the check against 1, scrolling up stops at row 1 and never reaches row 0.
    if (distance > 0 && topRow > 1)
        return topRow - 1;
    return topRow;
}

void WheelHook::HookWheel(QObject* window, platform::flexgrid::FlexGrid* grid)
{
    // Hooking the same window again only swaps the grid, so the filter is not installed twice.
    if (window == window_) {
        grid_ = grid;
        return;
    }
    // A different window takes the hook away from the old one first, which keeps at most one
    // window filtered.
    UnhookWheel();
    window_ = window;
    grid_ = grid;
    if (window_ != nullptr)
        window_->installEventFilter(this);
}

void WheelHook::UnhookWheel()
{
    if (window_ != nullptr)
        window_->removeEventFilter(this);
    window_ = nullptr;
    grid_ = nullptr;
}

bool WheelHook::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == window_ && grid_ != nullptr && event->type() == QEvent::Wheel) {
        const auto* wheel = static_cast<QWheelEvent*>(event);
        // Redraw is switched off around the move so the grid repaints once rather than twice.
        grid_->setRedraw(false);
        grid_->setTopRow(WheelTopRow(grid_->TopRow(), grid_->Rows(), wheel->angleDelta().y()));
        grid_->setRedraw(true);
    }
    return false; // the window still gets every message
}

} // namespace setup::grids
