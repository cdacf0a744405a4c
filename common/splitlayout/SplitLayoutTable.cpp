#include "common/splitlayout/SplitLayoutTable.h"

#include <array>
#include <cmath>

namespace common::splitlayout {

namespace {

// The regular k x k layouts, row by row.
template <int K> constexpr std::array<PaneCell, K * K> regularLayout()
{
    std::array<PaneCell, K * K> cells {};
    for (int p = 0; p < K * K; ++p)
        cells[p] = PaneCell { static_cast<double>(p / K) / K, static_cast<double>(p % K) / K, 1 };
    return cells;
}

constexpr auto kSplit1 = regularLayout<1>();
constexpr auto kSplit4 = regularLayout<2>();
constexpr auto kSplit9 = regularLayout<3>();
constexpr auto kSplit16 = regularLayout<4>();
constexpr auto kSplit25 = regularLayout<5>();
constexpr auto kSplit36 = regularLayout<6>();
constexpr auto kSplit64 = regularLayout<8>();

// One large pane of 2 x 2 cells at the top left, then the right column and the bottom row.
constexpr std::array<PaneCell, 6> kSplit6 = { {
    { 0.0, 0.0, 2 },
    { 0.0, 2.0 / 3, 1 },
    { 1.0 / 3, 2.0 / 3, 1 },
    { 2.0 / 3, 0.0, 1 },
    { 2.0 / 3, 1.0 / 3, 1 },
    { 2.0 / 3, 2.0 / 3, 1 },
} };

// One large pane of 2 x 2 cells in the centre, ringed by twelve single cells.
constexpr std::array<PaneCell, 13> kSplit13 = { {
    { 0.25, 0.25, 2 },
    { 0.0, 0.0, 1 },
    { 0.0, 0.25, 1 },
    { 0.0, 0.5, 1 },
    { 0.0, 0.75, 1 },
    { 0.25, 0.0, 1 },
    { 0.25, 0.75, 1 },
    { 0.5, 0.0, 1 },
    { 0.5, 0.75, 1 },
    { 0.75, 0.0, 1 },
    { 0.75, 0.25, 1 },
    { 0.75, 0.5, 1 },
    { 0.75, 0.75, 1 },
} };

} // namespace

std::span<const PaneCell> SplitLayoutTable(int split)
{
    switch (split) {
    case 1:
        return kSplit1;
    case 4:
        return kSplit4;
    case 6:
        return kSplit6;
    case 9:
        return kSplit9;
    case 13:
        return kSplit13;
    case 16:
        return kSplit16;
    case 25:
        return kSplit25;
    case 36:
        return kSplit36;
    case 64:
        return kSplit64;
    default:
        return {};
    }
}

PaneGeometry PaneGeometryOf(int split, int position, double areaWidth, double areaHeight)
{
    const auto table = SplitLayoutTable(split);
    if (position < 0 || static_cast<std::size_t>(position) >= table.size())
        return {};
    const PaneCell& cell = table[static_cast<std::size_t>(position)];
    const double k = CellsPerSide(split);
    return PaneGeometry {
        cell.left * areaWidth,
        cell.top * areaHeight,
        cell.span * areaWidth / k,
        cell.span * areaHeight / k,
    };
}

std::vector<PaneGeometry> LayoutPanes(int split, double areaWidth, double areaHeight)
{
    std::vector<PaneGeometry> panes;
    const int n = static_cast<int>(SplitLayoutTable(split).size());
    panes.reserve(static_cast<std::size_t>(n));
    for (int p = 0; p < n; ++p)
        panes.push_back(PaneGeometryOf(split, p, areaWidth, areaHeight));
    return panes;
}

int OsdSizeForHeightTwips(double heightTwips)
{
    // nearbyint follows the default rounding mode: a half goes to the even neighbour.
    const double whole = std::nearbyint(heightTwips);
    if (!(whole >= 0) || whole > 2.0e9)
        return 0; // no display, or a height no window has
    return static_cast<int>(whole) / 130;
}

} // namespace common::splitlayout
