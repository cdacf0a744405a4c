#pragma once
// One row of the 32 x 24 motion grid as the analytics tables store it: one character per
// column, column 0 first, "1" inside the region and "0" outside.
#include <bitset>
#include <string>
#include <string_view>

namespace common::viewformats {

inline constexpr size_t kGridColumns = 32;
inline constexpr size_t kGridRows = 24;

using GridRowCells = std::bitset<kGridColumns>; // bit i = column i

struct GridRowParse {
    GridRowCells cells;
    std::string problem; // empty on success
    bool ok() const { return problem.empty(); }
};

// Exactly 32 characters of "0" and "1"; anything else is refused with no cell set.
GridRowParse ParseGridRow(std::string_view text);
std::string WriteGridRow(const GridRowCells& cells);

} // namespace common::viewformats
