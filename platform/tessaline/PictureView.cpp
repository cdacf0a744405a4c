/*
 * Pure geometry for placing a picture in a pane and for the digital zoom. Each function that takes
 * a DigitalZoom first passes it through clamped. That corrects a scale that is below 1, above
 * kMaxZoom or not finite, and a centre that would let the shown region leave the picture. ZoomAt
 * and PanBy clamp their result again, so a stored zoom stays valid between calls.
 */
#include "platform/tessaline/PictureView.h"

#include <algorithm>
#include <cmath>

namespace platform::tessaline {

namespace {

// Keeps the shown region, 1 / scale of the picture each way, inside the picture.
DigitalZoom clamped(DigitalZoom z)
{
    if (!std::isfinite(z.scale) || z.scale < 1.0)
        z.scale = 1.0;
    z.scale = std::min(z.scale, kMaxZoom);
    // At scale 2 the shown region is half the picture each way, so its centre must stay between
    // 0.25 and 0.75.
    const double half = 0.5 / z.scale;
    z.centerX = std::isfinite(z.centerX) ? std::clamp(z.centerX, half, 1.0 - half) : 0.5;
    z.centerY = std::isfinite(z.centerY) ? std::clamp(z.centerY, half, 1.0 - half) : 0.5;
    return z;
}

} // namespace

QRectF PictureTargetRect(QSizeF pane, QSize picture, bool keepRatio)
{
    if (pane.width() <= 0 || pane.height() <= 0 || picture.width() <= 0 || picture.height() <= 0)
        return {};
    if (!keepRatio)
        return QRectF(QPointF(0, 0), pane);
    const double pictureAspect = static_cast<double>(picture.width()) / picture.height();
    double w = pane.width();
    // Fits by width first, then by height if the result is too tall. A 1920x1080 picture in a
    // 400x400 pane gets 400x225, placed at y 87.5.
    double h = w / pictureAspect;
    if (h > pane.height()) {
        h = pane.height();
        w = h * pictureAspect;
    }
    return QRectF((pane.width() - w) / 2, (pane.height() - h) / 2, w, h);
}

QRectF ZoomSourceRect(QSize picture, const DigitalZoom& zoom)
{
    const DigitalZoom z = clamped(zoom);
    const double w = picture.width() / z.scale;
    const double h = picture.height() / z.scale;
    // With scale 2 centred at 0.5, a 1000x500 picture shows a 500x250 region at (250, 125).
    return QRectF(z.centerX * picture.width() - w / 2, z.centerY * picture.height() - h / 2, w, h);
}

DigitalZoom ZoomAt(const DigitalZoom& zoom, double factor, QPointF at)
{
    const DigitalZoom z = clamped(zoom);
    if (!std::isfinite(factor) || factor <= 0)
        return z;
    const double ax = std::clamp(at.x(), 0.0, 1.0);
    const double ay = std::clamp(at.y(), 0.0, 1.0);
    // The picture point under the pointer, before and after, stays at the same place.
    const double px = z.centerX + (ax - 0.5) / z.scale;
    const double py = z.centerY + (ay - 0.5) / z.scale;
    DigitalZoom next = z;
    next.scale = std::clamp(z.scale * factor, 1.0, kMaxZoom);
    next.centerX = px - (ax - 0.5) / next.scale;
    next.centerY = py - (ay - 0.5) / next.scale;
    return clamped(next);
}

DigitalZoom PanBy(const DigitalZoom& zoom, QPointF delta)
{
    DigitalZoom z = clamped(zoom);
    // Subtracting moves the centre left on a drag to the right, so the picture follows the
    // pointer. Dividing by the scale turns a fraction of the shown region into a fraction of the
    // picture.
    z.centerX -= delta.x() / z.scale;
    z.centerY -= delta.y() / z.scale;
    return clamped(z);
}

QPointF PictureToPane(QPointF picturePoint, const QRectF& source, const QRectF& target)
{
    if (source.width() <= 0 || source.height() <= 0)
        return target.topLeft();
    return QPointF(target.x() + (picturePoint.x() - source.x()) * target.width() / source.width(),
        target.y() + (picturePoint.y() - source.y()) * target.height() / source.height());
}

} // namespace platform::tessaline
