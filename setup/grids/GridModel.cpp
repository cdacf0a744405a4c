/*
 * Turns a GridModel into the state of a FlexGrid. ShareWidths splits a width by fractions for the
 * grid builders, and ComposeIconStrip paints a cell's small pictures onto one pixmap. FillGrid
 * writes the columns, the header and the data rows while redrawing is off. Each per-cell format
 * call acts on the grid's current cell, so FillGrid sets the row and the column before every such
 * call.
 */
#include "setup/grids/GridModel.h"

#include "platform/flexgrid/FlexGrid.h"

#include <QPainter>

#include <cmath>

namespace setup::grids {

std::vector<int> ShareWidths(int availableTwips, const std::vector<double>& shares)
{
    std::vector<int> out;
    out.reserve(shares.size());
    for (double share : shares)
        out.push_back(static_cast<int>(std::nearbyint(availableTwips * share)));
    return out;
}

QPixmap ComposeIconStrip(const std::vector<int>& icons, const IconArtwork& artwork)
{
    constexpr int kTwipsPerPixel = 15;
    // Twips are converted to pixels at 15 per pixel, so the canvas is 3045/15 = 203 pixels wide
    // and 480/15 = 32 pixels high.
    QPixmap canvas(3045 / kTwipsPerPixel, kRowHeightTwips / kTwipsPerPixel);
    canvas.fill(Qt::white);
    QPainter painter(&canvas);
    int k = 0;
    for (int position : icons) {
        // k counts every entry, even when artwork is unset, so each icon keeps its slot. The third
        // icon starts at 24*3-8 = 64 pixels.
        ++k;
        if (artwork)
            painter.drawPixmap(QRect(24 * k - 8, 8, 16, 16), artwork(position));
    }
    return canvas;
}

void FillGrid(platform::flexgrid::FlexGrid& grid, const GridModel& model, const Artwork& artwork,
    const IconArtwork& icons)
{
    grid.Clear();
    grid.setRedraw(false);
    // Two rows exist before the top row and the fixed row are set; the real row count is set after
    // the columns.
    grid.setRows(2);
    grid.setTopRow(1);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    grid.setAppearance(0);
    grid.setAllowUserResizing(1);
    grid.setSelectionMode(0);
    grid.setHighLight(0);
    grid.setFocusRect(0);
    grid.setScrollBars(model.scrollBar ? 2 : 0);
    grid.setScrollTrack(true);
    const int cols = static_cast<int>(model.columns.size());
    grid.setCols(cols);
    // One header row plus one row per data row; an empty model leaves only the header.
    grid.setRows(1 + static_cast<int>(model.rows.size()));
    grid.setRowHeight(0, kRowHeightTwips);
    for (int c = 0; c < cols; ++c) {
        const Column& column = model.columns[c];
        grid.setColWidth(c, column.widthTwips);
        grid.setColAlignment(c, column.alignment);
        // The bold and font-size calls below format the current cell, so the cursor is moved to
        // the header cell first.
        grid.setRow(0);
        grid.setCol(c);
        grid.setCellFontBold(true);
        grid.setCellFontSize(model.headerFontPoints);
        grid.setTextMatrix(0, c, column.header);
    }
    for (int r = 0; r < static_cast<int>(model.rows.size()); ++r) {
        const int row = r + 1;
        grid.setRowHeight(row, kRowHeightTwips);
        const auto& cells = model.rows[r];
        // Cells beyond the column count are ignored, and a short row leaves its remaining cells
        // empty.
        for (int c = 0; c < cols && c < static_cast<int>(cells.size()); ++c) {
            grid.setRow(row);
            grid.setCol(c);
            grid.setCellFontSize(model.dataFontPoints);
            grid.setTextMatrix(row, c, cells[c].text);
            // A picture role takes precedence over an icon strip. When a role is set but artwork
            // is not, the cell falls through to its icons, if it has any.
            if (cells[c].picture != Picture::None && artwork)
                grid.setCellPicture(artwork(cells[c].picture));
            else if (!cells[c].icons.empty())
                grid.setCellPicture(ComposeIconStrip(cells[c].icons, icons));
        }
    }
    // The cursor is left on the first data cell only when there is one; otherwise it stays
    // wherever the header loop left it.
    if (!model.rows.empty()) {
        grid.setRow(1);
        grid.setCol(0);
    }
    grid.setRedraw(true);
}

} // namespace setup::grids
