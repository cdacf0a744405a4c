/*
 * Converts one 32-character motion grid row to a bitset and back, refusing any row of another
 * length or with a character other than "0" or "1".
 */
#include "common/viewformats/GridRow.h"

namespace common::viewformats {

GridRowParse ParseGridRow(std::string_view text)
{
    GridRowParse r;
    if (text.size() != kGridColumns) {
        r.problem
            = "grid row has " + std::to_string(text.size()) + " cells, not " + std::to_string(kGridColumns);
        return r;
    }
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '1') {
            r.cells.set(i);
        } else if (text[i] != '0') {
            // Cells set before the bad character are cleared, so a refused row never carries part
            // of its content.
            r.cells.reset();
            r.problem = "grid row cell " + std::to_string(i) + " is neither 0 nor 1";
            return r;
        }
    }
    return r;
}

std::string WriteGridRow(const GridRowCells& cells)
{
    std::string out(kGridColumns, '0');
    for (size_t i = 0; i < kGridColumns; ++i)
        if (cells.test(i))
            out[i] = '1';
    return out;
}

} // namespace common::viewformats
