#pragma once
// Where each pane of a layout lies in the video area, shared by the main viewer, the
// full-screen windows and the video-wall windows. The panes tile the area exactly: no
// gaps, borders or margins of the layout's own.
#include "common/splitlayout/SplitMode.h"

#include <span>
#include <vector>

namespace common::splitlayout {

// One layout position: top and left as fractions of the area's height and width, and
// the cells per side the pane covers (2 for the large pane of 6 and 13, else 1).
struct PaneCell {
    double top = 0;
    double left = 0;
    int span = 1;
};

// A pane's place in the unit of the area it was laid into (pixels, twips, ...).
struct PaneGeometry {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
};

// The layout positions 0 .. split - 1 of a split; empty for a value that is not a split.
// Splits 6 and 13 put the large pane at position 0 and the single cells after it, row
// by row; the others run row by row from the top-left cell.
std::span<const PaneCell> SplitLayoutTable(int split);

// Position p of a split laid into an area of width x height, computed in floating point
// without rounding: the width is span / k of the area's width, the height span / k of
// its height. A value that is not a split or a position outside it gives an empty pane.
PaneGeometry PaneGeometryOf(int split, int position, double areaWidth, double areaHeight);

// Every position of a split in order; empty for a value that is not a split.
std::vector<PaneGeometry> LayoutPanes(int split, double areaWidth, double areaHeight);

// The on-screen text size the layout gives a display of this height in twips: the height
// rounded to a whole number (a half to the even neighbour), divided by 130, the
// remainder dropped.
int OsdSizeForHeightTwips(double heightTwips);

} // namespace common::splitlayout
