#pragma once
// Rounded corners for a borderless window.
#include <QRect>

class QWidget;

namespace Module_PublicFunction {

struct RoundRegionShape {
    QRect box; // left, top, right and bottom edges in pixels
    int cornerWidth = 0; // the corner ellipse
    int cornerHeight = 0;
};

// The region for a window of `width` x `height` pixels: from (7, 5) to its right and
// bottom edges, with 12 x 12 corner ellipses.
RoundRegionShape RoundRegionFor(int width, int height);

// Gives the window that region as its mask and redraws it.
void SetRoundRegion(QWidget& form);

} // namespace Module_PublicFunction
