/*
 * Lays out, measures and colours FlexGrid cells in twips. G_Grid_Draw builds q by r cells
 * separated by white spacer rows and columns. Cells get the ratio share of the size and spacers
 * get the rest. calFixColTextCount estimates how many characters of a text fit in a cell.
 * GridHighLight recolours the rows below a given row. Each of these moves the grid's current row
 * and column, because the cell setters act on the cell picked by setRow and setCol.
 */
#include "common/grid/PublicFunctionGrid.h"

#include "common/log/Module_Log.h"

#include <QFontMetricsF>
#include <QWidget>
#include <cmath>

namespace Module_PublicFunction {
namespace {

using platform::flexgrid::FlexGrid;
using platform::flexgrid::OleColor;

constexpr OleColor kSpacerBack = 0xFFFFFF;
constexpr OleColor kSelectedBack = 0xFF0000;
constexpr OleColor kSelectedFore = platform::flexgrid::kSysWindowBackground;
constexpr OleColor kNormalBack = platform::flexgrid::kSysWindowBackground;
constexpr OleColor kNormalFore = platform::flexgrid::kSysWindowText;
constexpr int kFixedRowHeight = 285; // twips
constexpr int kScrollBarRoom = 300; // twips kept for the scroll bar with fixed rows
constexpr int kSpacerColumnTrim = 3; // twips taken off each spacer column

// Sizes are whole twips, halves to even (the default rounding mode).
int32_t nearest(double v)
{
    // nearbyint rounds halves to even, so 2.5 gives 2 and 3.5 gives 4.
    return static_cast<int32_t>(std::nearbyint(v));
}

// Colours every cell of one row and leaves the current cell at that row's last column.
void paintRow(FlexGrid& grid, int row, OleColor back, OleColor fore)
{
    grid.setRow(row);
    for (int j = 0; j < grid.Cols(); ++j) {
        grid.setCol(j);
        grid.setCellBackColor(back);
        grid.setCellForeColor(fore);
    }
}

} // namespace

void G_Grid_Draw(FlexGrid& grid, int16_t q, int16_t r, int32_t heightTwips, int32_t widthTwips, float ratio,
    std::string_view /*colourText*/, bool numbering, int16_t fontSize, bool fixedRow)
{
    constexpr std::string_view label = "Module_PublicFunction - G_Grid_Draw";
    // Redraw is off during the many cell changes. Both exits turn it back on.
    grid.setRedraw(false);
    // The size is applied before the argument check, so an invalid q or r still resizes the grid.
    grid.setHeight(heightTwips);
    grid.setWidth(widthTwips);
    if (q < 1 || r < 1) {
        Module_Log::LogError(
            label, "Invalid procedure call or argument: the grid needs at least one row and column");
        grid.setRedraw(true);
        return;
    }
    const double H = grid.Height();
    const double W = grid.Width();
    const double k = ratio;
    grid.setFixedRows(0);
    grid.setFixedCols(0);
    // Each of the q cell rows is followed by a spacer row, giving 2q rows. The r cell columns need
    // r - 1 spacers between them, giving 2r - 1 columns.
    grid.setRows(2 * q);
    grid.setCols(2 * r - 1);
    int16_t number = 1;

    for (int i = 0; i < grid.Rows(); ++i) {
        if (i % 2 == 0) {
            // For example, H 3000, k 0.8 and q 2 give cell rows of 1200 and a spacer row of 3000 *
            // 0.2 / 1 = 600.
            grid.setRowHeight(i, fixedRow ? kFixedRowHeight : nearest(H * k / q));
            for (int j = 0; j < grid.Cols(); ++j) {
                if (j % 2 == 0) {
                    // For example, W 6000, k 0.8 and r 3 give cell columns of 1600 and spacers of
                    // 1200 / 2 - 3 = 597. With fixedRow the cells are 5700 * 0.8 / 3 = 1520 and
                    // the spacers 570.
                    grid.setColWidth(
                        j, fixedRow ? nearest((W - kScrollBarRoom) * k / r) : nearest(W * k / r));
                    grid.setRow(i);
                    grid.setCol(j);
                    grid.setColAlignment(j, platform::flexgrid::flexAlignCenterTop);
                    if (fontSize > 0)
                        grid.setCellFontSize(fontSize);
                    if (numbering) {
                        grid.setCellAlignment(platform::flexgrid::flexAlignCenterCenter);
                        grid.setTextMatrix(i, j, QString::number(number));
                    }
                    // The number goes up even when numbering is off, so the numbers count cells
                    // row by row from 1.
                    ++number;
                } else {
                    grid.setRow(i);
                    grid.setCol(j);
                    grid.setCellBackColor(kSpacerBack);
                    // When r is 1 there are no odd columns, so the division by r - 1 is never
                    // reached.
                    grid.setColWidth(j,
                        fixedRow ? nearest((W - kScrollBarRoom) * (1 - k) / (r - 1))
                                 : nearest(W * (1 - k) / (r - 1) - kSpacerColumnTrim));
                }
            }
        } else {
            // The guard avoids dividing by zero when q is 1; that single trailing spacer row keeps
            // its existing height.
            if (q >= 2)
                grid.setRowHeight(i, nearest(H * (1 - k) / (q - 1)));
            grid.setRow(i);
            for (int j = 0; j < grid.Cols(); ++j) {
                grid.setCol(j);
                grid.setCellBackColor(kSpacerBack);
            }
        }
    }
    grid.setRedraw(true);
}

int16_t calFixColTextCount(const QWidget& form, FlexGrid& grid, int16_t col, int16_t row, const QString& text)
{
    if (col < 0 || row < 0 || col >= grid.Cols() || row >= grid.Rows()) {
        Module_Log::LogError("Module_PublicFunction - calFixColTextCount", "Subscript out of range");
        return 0;
    }
    grid.setCol(col);
    grid.setRow(row);
    // The measuring font is a copy, so the form's own font is never touched.
    QFont f = form.font();
    f.setFamily(grid.CellFontName());
    f.setBold(grid.CellFontBold());
    f.setItalic(grid.CellFontItalic());
    f.setPointSizeF(grid.CellFontSize());
    // w is the text's width in twips, rounded to a whole number.
    const double w = nearest(QFontMetricsF(f).horizontalAdvance(text) * platform::flexgrid::kTwipsPerPixel);
    // An empty cell counts as having no room. For example, a 20-character text 3000 wide in a 1500
    // column returns 1500 / 150 - 1 = 9.
    const double room = grid.TextMatrix(row, col).isEmpty() ? 0 : grid.ColWidth(col);
    if (w > room)
        return static_cast<int16_t>(nearest(room / (w / text.size()) - 1));
    return static_cast<int16_t>(text.size());
}

void GridHighLight(FlexGrid& grid, int16_t row, bool selected, bool redraw)
{
    if (redraw)
        grid.setRedraw(false);
    // Row 0 is skipped and rows above the target are never touched. Rows below it are reset only
    // when their first cell's back colour is not the normal one.
    for (int i = 1; i < grid.Rows(); ++i) {
        if (i == row) {
            paintRow(grid, i, selected ? kSelectedBack : kNormalBack, selected ? kSelectedFore : kNormalFore);
        } else if (i > row) {
            grid.setRow(i);
            grid.setCol(0);
            if (grid.CellBackColor() != kNormalBack)
                paintRow(grid, i, kNormalBack, kNormalFore);
        }
    }
    if (redraw)
        grid.setRedraw(true);
}

} // namespace Module_PublicFunction
