/*
 * LayOutEMap places the nine skin pieces around the window as a 3x3 grid with indices 0-8. Piece 4
 * becomes the client area, and the controls and map are placed from it. The top-row controls chain
 * from right to left: auto label, auto switch, max label, max switch. RefusalOsdPixels converts a
 * video width into a text size.
 */
#include "viewer/emap/EMapLayout.h"

#include <cmath>

namespace viewer::emap {

EMapGeometry LayOutEMap(double W, double H, const std::array<RectT, 9>& sz, double captionWidth,
    double autoLabelWidth, double maxLabelWidth)
{
    EMapGeometry g;
    auto w = [&](int n) { return sz[static_cast<size_t>(n)].width; };
    auto h = [&](int n) { return sz[static_cast<size_t>(n)].height; };
    auto& p = g.pieces;
    // Corners keep their own sizes; the edge pieces stretch to fill the space between them.
    p[0] = { 0, 0, w(0), h(0) };
    p[2] = { W - w(2), 0, w(2), h(2) };
    p[1] = { w(0), 0, W - w(0) - w(2), h(1) };
    p[3] = { 0, h(0), w(3), H - h(0) - h(6) };
    p[5] = { W - w(5), h(2), w(5), H - h(2) - h(8) };
    p[6] = { 0, p[3].top + p[3].height, w(6), h(6) };
    p[7] = { w(6), H - h(7), W - w(6) - w(8), h(7) };
    p[8] = { W - w(8), H - h(8), w(8), h(8) };
    p[4] = { w(0), h(0), W - w(3) - w(5), H - h(1) - h(7) };
    const RectT& c = p[4];

    // The close button sits 510 twips in from the right edge, at a fixed top of 240.
    g.closeButton
        = { W - kCloseButton.twips.width - 510, 240, kCloseButton.twips.width, kCloseButton.twips.height };
    g.caption
        = { kHome.twips.left + kHome.twips.width + 60, c.top + 60, captionWidth, kCaption.twips.height };
    g.autoLabel
        = { c.left + c.width - autoLabelWidth - 60, g.caption.top, autoLabelWidth, kCaption.twips.height };
    // Each control sits 60 twips left of the one before it, with a wider gap of 300 before the max
    // label.
    g.autoSwitch = { g.autoLabel.left - kAutoSwitch.twips.width - 60, c.top + 60, kAutoSwitch.twips.width,
        kAutoSwitch.twips.height };
    g.maxLabel
        = { g.autoSwitch.left - maxLabelWidth - 300, g.caption.top, maxLabelWidth, kCaption.twips.height };
    g.maxSwitch = { g.maxLabel.left - kMaxSwitch.twips.width - 60, c.top + 60, kMaxSwitch.twips.width,
        kMaxSwitch.twips.height };
    // The map is inset 100 twips on each side, 360 from the client top and 100 from the bottom
    // (360 + 100 = 460).
    g.map = { c.left + 100, c.top + 360, c.width - 200, c.height - 460 };
    // The default video frame is 45% of the map, rounded: a 9000-twip map width gives 4050.
    g.frameWidth = std::round(g.map.width * 0.45);
    g.frameHeight = std::round(g.map.height * 0.45);
    return g;
}

int RefusalOsdPixels(int videoWidthPx)
{
    // The width in twips divided by 255, with integer division: 640 px is 9600 twips, which gives
    // 37.
    return videoWidthPx * kTwipsPerPixel / 255;
}

} // namespace viewer::emap
