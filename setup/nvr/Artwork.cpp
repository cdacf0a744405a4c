/*
 * Draws each grid picture on a 16-pixel transparent pixmap with QPainter, so no image files are
 * loaded. Check-box pictures share one outlined box, the configured picture is a filled disc, the
 * modify pictures are a diagonal stroke with a short base line, and the remove pictures are a
 * cross. None yields an empty pixmap.
 */
#include "setup/nvr/Artwork.h"

#include <QPainter>

namespace setup::nvr {

QPixmap RecorderArtwork(grids::Picture picture)
{
    using grids::Picture;
    // None returns a null QPixmap rather than a transparent one, so callers get no picture at all.
    if (picture == Picture::None)
        return {};
    constexpr int kSide = 16;
    QPixmap pixmap(kSide, kSide);
    // The pixmap starts with undefined content, so filling it first keeps every pixel the painter
    // leaves untouched transparent.
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    // The half-pixel origin centres the 1-pixel outline on pixel rows and columns, so the box
    // edges stay sharp under antialiasing.
    const QRectF box(2.5, 2.5, 11, 11);
    switch (picture) {
    case Picture::Unticked:
    case Picture::Ticked:
    case Picture::RightDenied:
    case Picture::RightGranted:
        p.setPen(QPen(Qt::darkGray, 1));
        p.setBrush(Qt::white);
        p.drawRect(box);
        // Only these two add the green tick; Unticked and RightDenied draw just the empty box.
        if (picture == Picture::Ticked || picture == Picture::RightGranted) {
            p.setPen(QPen(QColor(0, 128, 0), 2));
            p.drawPolyline(QPolygonF({ QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 4.5) }));
        }
        break;
    case Picture::Configured:
        p.setPen(Qt::NoPen);
        p.setBrush(QColor(0, 96, 192));
        p.drawEllipse(box);
        p.setPen(QPen(Qt::white, 2));
        p.drawPolyline(QPolygonF({ QPointF(4.5, 8), QPointF(7, 11), QPointF(12, 4.5) }));
        break;
    case Picture::Modify:
    case Picture::ModifyLocked:
        // The locked variant uses the same shape in a lighter grey.
        p.setPen(QPen(picture == Picture::Modify ? QColor(64, 64, 64) : QColor(176, 176, 176), 2));
        p.drawLine(QPointF(3, 13), QPointF(12, 4));
        p.drawLine(QPointF(3, 13), QPointF(6, 13));
        break;
    case Picture::Remove:
    case Picture::RemoveFixed:
        p.setPen(QPen(picture == Picture::Remove ? QColor(192, 0, 0) : Qt::gray, 2));
        p.drawLine(QPointF(4, 4), QPointF(12, 12));
        p.drawLine(QPointF(12, 4), QPointF(4, 12));
        break;
    case Picture::None:
        break;
    }
    return pixmap;
}

} // namespace setup::nvr
