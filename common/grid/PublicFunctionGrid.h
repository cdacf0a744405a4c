#pragma once
// Grid helpers of the windows: the calendar and channel block layout, the number of
// characters that fit into a cell, and the row highlight of channel lists.
#include "platform/flexgrid/FlexGrid.h"

#include <QString>
#include <cstdint>
#include <string_view>

class QWidget;

namespace Module_PublicFunction {

// Lays the grid out as q x r equal content cells (at even row and column numbers)
// separated by thin white spacer rows and columns: 2q rows and 2r - 1 columns, none fixed.
// Sizes in twips. With numbering the content cells show 1, 2, 3 ... row by row. With
// fixedRow every content row is 285 twips high and 300 twips of the width stay free for
// a scroll bar. colourText is accepted for the callers' sake and not used.
void G_Grid_Draw(platform::flexgrid::FlexGrid& grid, int16_t q, int16_t r, int32_t heightTwips,
    int32_t widthTwips, float ratio, std::string_view colourText, bool numbering, int16_t fontSize,
    bool fixedRow);

// How many characters of text fit into the cell (row, col) in the cell's font, measured
// the way `form` measures (twips). The room of a cell that holds no text yet is 0, so a
// non-empty text gives -1 there; the callers rely on that. 0 on failure.
int16_t calFixColTextCount(
    const QWidget& form, platform::flexgrid::FlexGrid& grid, int16_t col, int16_t row, const QString& text);

// Paints `row` as selected (blue, window-background text) or normal, and returns every
// coloured row below it to normal colours. Row 0 is the title row and is never painted.
void GridHighLight(platform::flexgrid::FlexGrid& grid, int16_t row, bool selected, bool redraw);

} // namespace Module_PublicFunction
