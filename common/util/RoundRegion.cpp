/*
 * Computes a rounded-rectangle region from the window's size and applies it to the window as its
 * mask.
 */
#include "common/util/RoundRegion.h"

#include <QPainterPath>
#include <QRegion>
#include <QWidget>

namespace Module_PublicFunction {

namespace {
constexpr int kInsetLeft_px = 7;
constexpr int kInsetTop_px = 5;
constexpr int kCornerEllipse_px = 12;
} // namespace

RoundRegionShape RoundRegionFor(int width, int height)
{
    RoundRegionShape s;
    // setCoords takes the right and bottom edges themselves, so the box ends at width and height,
    // not at width - 1.
    s.box.setCoords(kInsetLeft_px, kInsetTop_px, width, height);
    s.cornerWidth = kCornerEllipse_px;
    s.cornerHeight = kCornerEllipse_px;
    return s;
}

void SetRoundRegion(QWidget& form)
{
    const RoundRegionShape s = RoundRegionFor(form.width(), form.height());
    // The box's right and bottom edges are exclusive, as a region's are.
    const QRectF area(s.box.left(), s.box.top(), s.box.right() - s.box.left(), s.box.bottom() - s.box.top());
    QPainterPath path;
    // addRoundedRect takes corner radii, so the 12-pixel corner ellipse becomes 6-pixel radii.
    path.addRoundedRect(area, s.cornerWidth / 2.0, s.cornerHeight / 2.0);
    // The curved path is flattened to an integer polygon to build the region.
    form.setMask(QRegion(path.toFillPolygon().toPolygon()));
    form.update();
}

} // namespace Module_PublicFunction
