/*
 * Paints the editor's pictures into transparent pixmaps with QPainter, using one small drawing
 * routine per shape. Draw picks the routine and colour by picture number. The plain, grey and
 * refused variants share a routine: grey passes kGrey, and refused paints a red crossed ring over
 * the plain picture. TreePicture is Draw at 16 pixels.
 */
#include "setup/emap/EMapEditorArt.h"

#include <QPainter>
#include <QPainterPath>

namespace setup::emap::EditorArt {
namespace {

// The one colour used by every grey variant.
const QColor kGrey(150, 150, 150);

void globe(QPainter& p, QRectF r)
{
    p.setBrush(QColor(60, 140, 220));
    // The pen width scales with the picture, so lines keep their proportion at 16 and at 32
    // pixels.
    p.setPen(QPen(Qt::white, r.width() / 16));
    p.drawEllipse(r);
    p.drawLine(QPointF(r.left(), r.center().y()), QPointF(r.right(), r.center().y()));
    p.setBrush(Qt::NoBrush);
    // Narrowing the circle by 30% of its width on each side leaves an upright ellipse that reads
    // as a meridian.
    p.drawEllipse(r.adjusted(r.width() * 0.3, 0, -r.width() * 0.3, 0));
}

void buildings(QPainter& p, QRectF r, QColor c)
{
    // A lower left block (45% wide, starting 30% down) and a full-height right tower, with three
    // white windows on the tower.
    p.setPen(QPen(c.darker(), r.width() / 24));
    p.setBrush(c);
    p.drawRect(QRectF(r.left(), r.top() + r.height() * 0.3, r.width() * 0.45, r.height() * 0.7));
    p.drawRect(QRectF(r.left() + r.width() * 0.5, r.top(), r.width() * 0.5, r.height()));
    p.setBrush(Qt::white);
    // The window tops lie at 15%, 43% and 71% of the height, each window 14% tall, so the last one
    // ends 15% above the bottom.
    for (int k = 0; k < 3; ++k)
        p.drawRect(QRectF(r.left() + r.width() * 0.62, r.top() + r.height() * (0.15 + 0.28 * k),
            r.width() * 0.22, r.height() * 0.14));
}

void recorder(QPainter& p, QRectF r, QColor c)
{
    // The body fills the band from 30% to 75% of the height; a green light sits 15% in from its
    // right end, with a radius of 12% of its height.
    const QRectF box(r.left(), r.top() + r.height() * 0.3, r.width(), r.height() * 0.45);
    p.setPen(QPen(c.darker(), r.width() / 24));
    p.setBrush(c);
    p.drawRoundedRect(box, 2, 2);
    p.setBrush(QColor(80, 220, 80));
    p.drawEllipse(QPointF(box.right() - box.width() * 0.15, box.center().y()), box.height() * 0.12,
        box.height() * 0.12);
}

void camera(QPainter& p, QRectF r, QColor c)
{
    // A body 70% wide in the middle band, and a lens triangle from its right edge to the picture's
    // right edge, spanning 25% to 75% of the height.
    p.setPen(QPen(c.darker(), r.width() / 24));
    p.setBrush(c);
    p.drawRoundedRect(QRectF(r.left(), r.top() + r.height() * 0.3, r.width() * 0.7, r.height() * 0.4), 2, 2);
    QPainterPath lens;
    lens.moveTo(r.left() + r.width() * 0.7, r.center().y());
    lens.lineTo(r.right(), r.top() + r.height() * 0.25);
    lens.lineTo(r.right(), r.bottom() - r.height() * 0.25);
    lens.closeSubpath();
    p.drawPath(lens);
}

void linkedCameras(QPainter& p, QRectF r, QColor c)
{
    // Three half-size cameras, two side by side above and one centred below, each half of the
    // width square.
    const double s = r.width() * 0.5;
    camera(p, QRectF(r.left(), r.top(), s, s), c);
    camera(p, QRectF(r.left() + s, r.top(), s, s), c);
    camera(p, QRectF(r.left() + s / 2, r.top() + s, s, s), c);
    p.setPen(QPen(c.darker(), r.width() / 20));
    // Two strokes run from under the upper cameras to a point between them, joining them to the
    // lower one.
    p.drawLine(QPointF(r.left() + s / 2, r.top() + s * 0.8), QPointF(r.center().x(), r.top() + s * 1.2));
    p.drawLine(QPointF(r.left() + s * 1.5, r.top() + s * 0.8), QPointF(r.center().x(), r.top() + s * 1.2));
}

void prohibited(QPainter& p, QRectF r)
{
    // The ring is inset by 10% on every side, and the slash is inset 15% of the ring's size from
    // its top-left and bottom-right.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(QColor(220, 30, 30), r.width() / 10));
    const QRectF c = r.adjusted(r.width() * 0.1, r.height() * 0.1, -r.width() * 0.1, -r.height() * 0.1);
    p.drawEllipse(c);
    p.drawLine(c.topLeft() + QPointF(c.width() * 0.15, c.height() * 0.15),
        c.bottomRight() - QPointF(c.width() * 0.15, c.height() * 0.15));
}

void arrows(QPainter& p, QRectF r)
{
    // Two crossing strokes whose arms are 45% of the width, with a head at each of the four tips.
    p.setPen(QPen(QColor(220, 30, 30), r.width() / 12));
    const QPointF c = r.center();
    const double a = r.width() * 0.45, h = r.width() * 0.15;
    p.drawLine(QPointF(c.x() - a, c.y()), QPointF(c.x() + a, c.y()));
    p.drawLine(QPointF(c.x(), c.y() - a), QPointF(c.x(), c.y() + a));
    for (const QPointF d : { QPointF(1, 0), QPointF(-1, 0), QPointF(0, 1), QPointF(0, -1) }) {
        const QPointF tip = c + d * a;
        // Swapping the direction's components gives the perpendicular, so tip - d*h ± side*h are
        // the two head strokes at 45 degrees.
        const QPointF side(d.y(), d.x());
        p.drawLine(tip, tip - d * h + side * h);
        p.drawLine(tip, tip - d * h - side * h);
    }
}

// A film strip: a dark or grey rectangle, square holes along the top and bottom edges, and a play
// triangle in the middle.
void infoBox(QPainter& p, QRectF r, bool active)
{
    p.setPen(Qt::NoPen);
    p.setBrush(active ? QColor(10, 10, 10) : QColor(90, 90, 90));
    p.drawRect(r);
    p.setBrush(active ? QColor(230, 230, 230) : QColor(170, 170, 170));
    // The holes are 1/14 of the height and repeat every 2.5 hole widths; the loop stops one hole
    // short of the right edge.
    const double hole = r.height() / 14;
    for (double x = r.left() + hole; x < r.right() - hole; x += hole * 2.5) {
        p.drawRect(QRectF(x, r.top() + hole / 2, hole, hole));
        p.drawRect(QRectF(x, r.bottom() - hole * 1.5, hole, hole));
    }
    QPainterPath play;
    const QPointF c = r.center();
    play.moveTo(c.x() - r.height() * 0.15, c.y() - r.height() * 0.2);
    play.lineTo(c.x() + r.height() * 0.2, c.y());
    play.lineTo(c.x() - r.height() * 0.15, c.y() + r.height() * 0.2);
    play.closeSubpath();
    p.setBrush(active ? QColor(60, 160, 230) : QColor(200, 200, 200));
    p.drawPath(play);
}

} // namespace

// Numbers outside 1..Picture::Count, or an empty size, give a null pixmap.
QPixmap Draw(int n, QSize size)
{
    if (n < 1 || n > Picture::Count || size.isEmpty())
        return {};
    QPixmap pm(size);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    // A 1-pixel margin keeps antialiased strokes from being cut off at the pixmap's edge.
    const QRectF r(1, 1, size.width() - 2, size.height() - 2);
    switch (n) {
    case Picture::Globe:
        globe(p, r);
        break;
    case Picture::Group:
        buildings(p, r, QColor(70, 170, 90));
        break;
    case Picture::GroupGrey:
        buildings(p, r, kGrey);
        break;
    case Picture::Recorder:
        recorder(p, r, QColor(200, 150, 40));
        break;
    case Picture::RecorderRefused:
        recorder(p, r, QColor(200, 150, 40));
        prohibited(p, r);
        break;
    case Picture::RecorderGrey:
        recorder(p, r, kGrey);
        break;
    case Picture::Camera:
        camera(p, r, QColor(40, 160, 170));
        break;
    case Picture::CameraRefused:
        camera(p, r, QColor(40, 160, 170));
        prohibited(p, r);
        break;
    case Picture::CameraGrey:
        camera(p, r, kGrey);
        break;
    case Picture::Move:
        arrows(p, r);
        break;
    case Picture::CameraGroup:
        linkedCameras(p, r, QColor(150, 90, 190));
        break;
    case Picture::CameraGroupGrey:
        linkedCameras(p, r, kGrey);
        break;
    case Picture::InfoBox:
        // Info boxes fill the whole pixmap, with no margin.
        infoBox(p, QRectF(0, 0, size.width(), size.height()), true);
        break;
    case Picture::InfoBoxGrey:
        infoBox(p, QRectF(0, 0, size.width(), size.height()), false);
        break;
    // A number in range with no case of its own gives a transparent pixmap of the requested size.
    default:
        break;
    }
    return pm;
}

QPixmap TreePicture(int n)
{
    // Tree pictures are always 16 by 16 pixels.
    return Draw(n, QSize(16, 16));
}

} // namespace setup::emap::EditorArt
