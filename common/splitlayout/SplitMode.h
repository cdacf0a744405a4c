#pragma once
// The pane count of a video layout. Every layout lies on a square grid of k x k cells;
// in 6 and 13 one pane spans two cells each way.
#include <array>
#include <cstdint>

namespace common::splitlayout {

// Kept as a plain 16-bit number: callers pass any value, and a value that is not one of
// the nine lays nothing out.
using SplitMode = int16_t;

inline constexpr std::array<SplitMode, 9> kSplitModes = { 1, 4, 6, 9, 13, 16, 25, 36, 64 };

// The largest layout has 64 panes.
inline constexpr int kMaxPanes = 64;

constexpr bool IsSplitMode(int split)
{
    for (SplitMode s : kSplitModes)
        if (s == split)
            return true;
    return false;
}

// Cells per side of the layout's grid; 0 for a value that is not a split.
constexpr int CellsPerSide(int split)
{
    switch (split) {
    case 1:
        return 1;
    case 4:
        return 2;
    case 6:
        return 3;
    case 9:
        return 3;
    case 13:
        return 4;
    case 16:
        return 4;
    case 25:
        return 5;
    case 36:
        return 6;
    case 64:
        return 8;
    default:
        return 0;
    }
}

// Panes of the layout: the split itself, 0 for a value that is not a split.
constexpr int PaneCount(int split)
{
    return IsSplitMode(split) ? split : 0;
}

} // namespace common::splitlayout
