/*
 * Draws a 16 by 16 icon for an image-list position: a white centred letter on a square of the
 * table's colour. A position not in the table leaves the pixmap fully transparent.
 */
#include "setup/analytics/AnalyticsArtwork.h"

#include <QColor>
#include <QPainter>

namespace setup::analytics {

// A letter on the kind's colour, grey without a region.
QPixmap KindIcon(int position)
{
    struct Look {
        int position;
        char letter;
        QColor colour;
    };
    static const Look kLooks[] = { { 6, 'M', QColor(0, 150, 0) }, { 19, 'M', Qt::gray },
        { 7, 'A', QColor(200, 0, 0) }, { 15, 'O', QColor(0, 90, 200) }, { 21, 'O', Qt::gray },
        { 16, 'T', QColor(200, 130, 0) }, { 22, 'T', Qt::gray }, { 23, 'C', QColor(120, 0, 160) } };
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    // Positions in the table are unique, so at most one entry paints; each painter ends with its
    // loop pass.
    for (const Look& l : kLooks) {
        if (l.position != position)
            continue;
        QPainter paint(&p);
        paint.fillRect(p.rect(), l.colour);
        paint.setPen(Qt::white);
        paint.drawText(p.rect(), Qt::AlignCenter, QString(QLatin1Char(l.letter)));
    }
    return p;
}

} // namespace setup::analytics
