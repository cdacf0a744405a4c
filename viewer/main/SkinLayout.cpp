/*
 * Lays out the eleven skin tiles for a W x H window and then places the panels anchored to them.
 * Every tile starts at the origin with its design size, and tiles 01, 03, 07 and 11 take their
 * loaded sizes from ownSize instead. The remaining tiles are then positioned and stretched in a
 * fixed order, because each step reads sizes set by earlier steps. A width or height below zero is
 * not applied and is counted in failures.
 */
#include "viewer/main/SkinLayout.h"

#include <algorithm>

namespace viewer::main {

SkinLayout ComputeSkinLayout(int W, int H, const std::array<QSize, kSkinTileCount>& ownSize, int iconWidth)
{
    SkinLayout L;
    auto& p = L.tile;
    for (int i = 0; i < kSkinTileCount; ++i)
        p[static_cast<size_t>(i)] = QRect(QPoint(0, 0), kSkinDesignSize[static_cast<size_t>(i)]);
    // Only these four tiles use their loaded size; the others keep the design size until a setW or
    // setH below changes it.
    for (int i : { 0, 2, 6, 10 })
        p[static_cast<size_t>(i)].setSize(ownSize[static_cast<size_t>(i)]);
    // A negative width leaves the rectangle unchanged and adds one to failures. A narrow window
    // therefore keeps the tile's earlier width instead of collapsing it.
    const auto setW = [&L](QRect& r, int w) {
        if (w < 0) {
            ++L.failures;
            return;
        }
        r.setWidth(w);
    };
    const auto setH = [&L](QRect& r, int h) {
        if (h < 0) {
            ++L.failures;
            return;
        }
        r.setHeight(h);
    };
    const auto place = [](QRect& r, int x, int y) { r.moveTo(x, y); };

    QRect &p01 = p[0], &p02 = p[1], &p03 = p[2], &p04 = p[3], &p05 = p[4], &p06 = p[5], &p07 = p[6],
          &p08 = p[7], &p09 = p[8], &p10 = p[9], &p11 = p[10];
    place(p01, 0, 0);
    place(p02, p01.width(), 0);
    // With the design sizes and W = 1024 this is 1024 - (22 + 276) = 726.
    setW(p02, W - (p01.width() + p03.width()));
    setH(p02, 42);
    place(p03, W - p03.width(), 0);
    place(p04, 0, p01.height());
    setW(p04, 22);
    // With H = 768 this is 768 - (42 + 156) = 570.
    setH(p04, H - (p01.height() + p07.height()));
    place(p05, p04.width(), p04.y());
    setW(p05, W - (p04.width() + p06.width()));
    // p08 still has its design height of 156 here, so the video area's height is H - 198.
    setH(p05, H - (p02.height() + p08.height()));
    place(p06, p05.x() + p05.width(), p04.y());
    setW(p06, 276);
    setH(p06, H - (p02.height() + p11.height()));
    place(p07, 0, H - p07.height());
    // p09's width must be set before p08's width and p09's position, because both read it. With
    // iconWidth 40 it is 320.
    setW(p09, 8 * iconWidth);
    setH(p09, 156);
    place(p08, p07.width(), H - p08.height());
    // At W = 1024 this is 1024 - (22 + 320 + 187 + 276) = 219. At W = 800 it is -5, which is not
    // applied, so p08 stays 318 wide.
    setW(p08, W - (p07.width() + p09.width() + p10.width() + p11.width()));
    setH(p08, 156);
    place(p09, W - (p09.width() + p10.width() + p11.width()), H - p09.height());
    place(p10, W - (p10.width() + p11.width()), H - p10.height());
    setW(p10, 187);
    setH(p10, 156);
    place(p11, W - p11.width(), H - p11.height());

    // Each panel is inset from its tile. Widths and heights that shrink with the tile are clamped
    // at zero.
    L.tabSplit = QRect(p09.x() + 25, p09.y() + 20, std::max(0, p09.width() - 40), kTabSplitHeight);
    L.videoArea = p05;
    L.tabControl = QRect(p06.x() + 18, p06.y() + 5, kTabControlWidth, std::max(0, p06.height() - 10));
    L.tabPtz = QRect(QPoint(p11.x() + 18, p11.y() + 15), kTabPtzSize);
    L.tabInfo = QRect(p08.x() + 10, p08.y() + 10, std::max(0, p08.width() - 18), kTabInfoHeight);
    L.statusCaption = QPoint(p10.x() + 15, p10.y() + 18);
    return L;
}

} // namespace viewer::main
