/*
 * Draws the e-map window's pictures with QPainter instead of loading files. The nine skin pieces
 * form a 3x3 grid: 1-3 are the top row, 7-9 the bottom, 1/4/7 the left column and 3/6/9 the right.
 * Each keyed icon is a 64x64 pixmap whose colour comes from keyColour and whose shape comes from
 * the key's prefix. The default maps are a tinted background with a white street grid and six
 * blocks.
 */
#include "viewer/emap/EMapArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <array>

namespace viewer::emap::EMapArt {
namespace {

// The corner pieces share the edge width so they line up with the left and right edge pieces.
constexpr int kTop = 44, kSide = 16, kBottom = 16, kCorner = kSide; // corners as wide as the edges

// The order of checks matters: "CamGroup" is tested before "Cam", which would otherwise also match
// it. Keys such as "Sel_Off" and "Icon_DockOff" fall through to grey.
QColor keyColour(std::string_view key)
{
    if (key.starts_with("Event_"))
        return key == "Event_Unknown" ? QColor(150, 150, 150) : QColor(220, 60, 40);
    if (key == "Home")
        return QColor(60, 140, 220);
    if (key == "Group")
        return QColor(70, 170, 90);
    if (key.starts_with("Nvr"))
        return QColor(200, 150, 40);
    if (key.starts_with("CamGroup"))
        return QColor(150, 90, 190);
    if (key.starts_with("Cam"))
        return QColor(40, 160, 170);
    if (key == "Sel_On" || key == "Icon_Dock")
        return QColor(70, 190, 70);
    return QColor(110, 110, 110);
}

// Icon draws only these 22 exact keys; any other key, even one with a known prefix, gets a null
// pixmap.
constexpr std::array<std::string_view, 22> kKeys { "Home", "Group", "Nvr", "CamGroup", "Cam", "Sel_On",
    "Sel_Off", "Icon_Dock", "Icon_DockOff", "Event_DI", "Event_MD", "Event_Attack", "Event_OBLoss",
    "Event_OverLine", "Event_ThreatReset", "Event_ObjectLossReset", "Event_Face", "Event_Unknown", "Nvr1",
    "Cam1", "CamGroup1", "Event_Cam" };

} // namespace

QSize SkinPieceSize(int n)
{
    // The top corners are 16x44 and the bottom corners 16x16; the edge pieces have a 64-pixel
    // length to stretch. Piece 5 and any number outside 1-9 get 64x64.
    switch (n) {
    case 1:
    case 3:
        return { kCorner, kTop };
    case 2:
        return { 64, kTop };
    case 4:
    case 6:
        return { kSide, 64 };
    case 7:
    case 9:
        return { kCorner, kBottom };
    case 8:
        return { 64, kBottom };
    default:
        return { 64, 64 };
    }
}

QImage SkinPiece(int n, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    QPainter p(&img);
    QLinearGradient g(0, 0, 0, size.height());
    // Top-row pieces get a lighter vertical gradient than the rest.
    if (n <= 3) {
        g.setColorAt(0, QColor(70, 78, 92));
        g.setColorAt(1, QColor(34, 38, 46));
    } else {
        g.setColorAt(0, QColor(40, 44, 52));
        g.setColorAt(1, QColor(30, 33, 40));
    }
    p.fillRect(img.rect(), g);
    p.setPen(QColor(96, 108, 128));
    // Border lines are drawn only on the outer sides: left for 1/4/7, right for 3/6/9, top for 1-3
    // and bottom for 7-9.
    if (n == 1 || n == 4 || n == 7)
        p.drawLine(0, 0, 0, size.height());
    if (n == 3 || n == 6 || n == 9)
        p.drawLine(size.width() - 1, 0, size.width() - 1, size.height());
    if (n <= 3)
        p.drawLine(0, 0, size.width(), 0);
    if (n >= 7)
        p.drawLine(0, size.height() - 1, size.width(), size.height() - 1);
    return img;
}

QString SkinFileName(int n)
{
    // Zero-padded to two digits: piece 3 gives "Tamsel_General_03.png".
    return QStringLiteral("Tamsel_General_%1.png").arg(n, 2, 10, QLatin1Char('0'));
}

QPixmap Icon(std::string_view key)
{
    if (std::find(kKeys.begin(), kKeys.end(), key) == kKeys.end())
        return {};
    QPixmap pm(64, 64);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor c = keyColour(key);
    p.setPen(QPen(c.darker(160), 3));
    p.setBrush(c);
    // Prefix order decides the shape: switches first, then every "Cam" key (including CamGroup) as
    // a camera, events as a warning disc, both dock keys as a box, and the rest (Home, Group,
    // Nvr...) as a map pin.
    if (key.starts_with("Sel_")) {
        p.drawRoundedRect(QRectF(4, 20, 56, 24), 12, 12);
        p.setBrush(Qt::white);
        // The knob sits on the right for Sel_On and on the left for Sel_Off.
        p.drawEllipse(key == "Sel_On" ? QPointF(48, 32) : QPointF(16, 32), 10, 10);
    } else if (key.starts_with("Cam")) {
        p.drawRoundedRect(QRectF(6, 18, 40, 28), 5, 5);
        QPainterPath lens;
        lens.moveTo(46, 26);
        lens.lineTo(60, 18);
        lens.lineTo(60, 46);
        lens.lineTo(46, 38);
        lens.closeSubpath();
        p.drawPath(lens);
    } else if (key.starts_with("Event_")) {
        p.drawEllipse(QRectF(6, 6, 52, 52));
        p.setPen(QPen(Qt::white, 5));
        p.drawLine(32, 16, 32, 38);
        p.drawPoint(32, 48);
    } else if (key.starts_with("Icon_Dock")) {
        p.drawRect(QRectF(12, 12, 40, 40));
        // Only "Icon_Dock" gets the filled inner square; "Icon_DockOff" stays an outline.
        if (key == "Icon_Dock")
            p.fillRect(QRectF(20, 20, 24, 24), Qt::white);
    } else {
        QPainterPath pin;
        pin.moveTo(32, 62);
        pin.cubicTo(4, 34, 8, 4, 32, 4);
        pin.cubicTo(56, 4, 60, 34, 32, 62);
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(32, 26), 9, 9);
    }
    return pm;
}

QImage DefaultMap(bool mainMap, QSize size)
{
    QImage img(size, QImage::Format_RGB32);
    img.fill(mainMap ? QColor(214, 222, 206) : QColor(206, 214, 226));
    QPainter p(&img);
    p.setPen(QPen(QColor(255, 255, 255), 6));
    // The street spacing is a twelfth of the width, but never under 40: a 1200-wide map gets 100.
    const int step = std::max(40, size.width() / 12);
    for (int x = step; x < size.width(); x += step)
        p.drawLine(x, 0, x, size.height());
    for (int y = step; y < size.height(); y += step)
        p.drawLine(0, y, size.width(), y);
    p.setPen(QPen(QColor(150, 160, 150), 3));
    p.setBrush(mainMap ? QColor(188, 176, 160) : QColor(176, 186, 200));
    for (int i = 0; i < 6; ++i)
        p.drawRect(
            QRect(step / 4 + (i * 2 + 1) * step / 1, step / 4 + (i % 3) * 2 * step, step / 2 * 3, step));
    return img;
}

} // namespace viewer::emap::EMapArt
