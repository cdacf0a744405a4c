#pragma once
// Where a picture lands in a pane and which region of it is shown: keep-ratio placement and
// the digital zoom within the picture. Pure functions, no widget.
#include <QPointF>
#include <QRectF>
#include <QSize>
#include <QSizeF>

namespace platform::tessaline {

// The digital zoom: how far the picture is magnified and which point of it (as fractions
// of its width and height) lies in the middle of the pane.
struct DigitalZoom {
    double scale = 1.0;
    double centerX = 0.5;
    double centerY = 0.5;
};

inline constexpr double kMaxZoom = 8.0;
// Magnification per wheel notch (120 units of turn).
inline constexpr double kZoomPerNotch = 1.25;

// The rectangle of the pane that the picture covers: the whole pane, or with keepRatio
// the largest centred rectangle of the shown region's aspect ratio. Empty for an empty
// pane or picture.
QRectF PictureTargetRect(QSizeF pane, QSize picture, bool keepRatio);

// The region of the picture shown, in picture pixels.
QRectF ZoomSourceRect(QSize picture, const DigitalZoom& zoom);

// The zoom multiplied by `factor`, kept between 1 and kMaxZoom, with the picture point
// under `at` (fractions of the shown region) staying where it is; the shown region never
// leaves the picture.
DigitalZoom ZoomAt(const DigitalZoom& zoom, double factor, QPointF at);

// The shown region moved by a drag of `delta` (fractions of the shown region's size; a drag
// to the right moves the picture to the right), kept inside the picture.
DigitalZoom PanBy(const DigitalZoom& zoom, QPointF delta);

// A point of the picture (in picture pixels) in pane coordinates.
QPointF PictureToPane(QPointF picturePoint, const QRectF& source, const QRectF& target);

} // namespace platform::tessaline
