/*
 * Draws 16-pixel tile pictures in code for the pane tool icons and the device tree. Both lookups
 * end in Tile, which paints a rounded, bordered square in one colour with a white bold mark on it.
 * PaneIconPicture searches a fixed numbered table and DevicePicture a switch; a number that is not
 * listed gives a null QPixmap. Each call paints a fresh pixmap, and nothing is cached.
 */
#include "viewer/live/PanePictures.h"

#include <QPainter>

#include <array>

namespace viewer::live {

namespace {

constexpr int kIconPx = 16;

// One small picture: a rounded tile of a colour with a short mark on it.
QPixmap Tile(QColor colour, const QString& mark)
{
    QPixmap pm(kIconPx, kIconPx);
    // The transparent fill lets the background show at the corners outside the rounded rectangle.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    p.setBrush(colour);
    // The border is a darker shade of the fill. The 0.5 offset and the width of kIconPx-1 put the
    // one-pixel pen on pixel centres inside the tile, so the outline stays sharp with
    // antialiasing.
    p.setPen(colour.darker(160));
    p.drawRoundedRect(QRectF(0.5, 0.5, kIconPx - 1, kIconPx - 1), 3, 3);
    QFont f = p.font();
    // A 9-pixel bold font keeps a single character within the 16-pixel tile.
    f.setPixelSize(9);
    f.setBold(true);
    p.setFont(f);
    p.setPen(Qt::white);
    p.drawText(QRect(0, 0, kIconPx, kIconPx), Qt::AlignCenter, mark);
    return pm;
}

} // namespace

QPixmap PaneIconPicture(int n)
{
    // Off pictures grey, on pictures coloured; the marks name the tool.
    struct Art {
        int number;
        QColor colour;
        const char* mark;
    };
    // As a function-local static, the table is built once on the first call. Numbers missing from
    // it, such as 8 and 13 to 17, return a null picture.
    static const std::array<Art, 30> arts { {
        { 1, QColor(90, 90, 90), "R" },
        { 2, QColor(70, 70, 70), "A" },
        { 3, QColor(40, 140, 60), "A" },
        { 4, QColor(230, 140, 20), "A" },
        { 5, QColor(70, 70, 70), "M" },
        { 6, QColor(40, 110, 170), "M" },
        { 7, QColor(200, 60, 40), "M" },
        { 9, QColor(90, 90, 90), "S" },
        { 10, QColor(70, 70, 70), "P" },
        { 11, QColor(40, 110, 170), "P" },
        { 12, QColor(30, 60, 220), "P" },
        { 18, QColor(130, 80, 170), "D" },
        { 19, QColor(70, 70, 70), "E" },
        { 20, QColor(200, 170, 30), "E" },
        { 21, QColor(70, 70, 70), "K" },
        { 22, QColor(40, 140, 60), "K" },
        { 23, QColor(70, 70, 70), "V" },
        { 24, QColor(200, 30, 30), "V" },
        { 25, QColor(70, 70, 70), "o" },
        { 26, QColor(40, 110, 170), "o" },
        { 27, QColor(70, 70, 70), "p" },
        { 28, QColor(40, 110, 170), "p" },
        { 29, QColor(70, 70, 70), "q" },
        { 30, QColor(40, 110, 170), "q" },
        { 31, QColor(70, 70, 70), "s" },
        { 32, QColor(40, 110, 170), "s" },
        { 33, QColor(70, 70, 70), "d" },
        { 34, QColor(40, 110, 170), "d" },
        { 35, QColor(70, 70, 70), "t" },
        { 36, QColor(40, 110, 170), "t" },
    } };
    // A linear search in which the first matching entry wins.
    for (const auto& a : arts)
        if (a.number == n)
            return Tile(a.colour, QString::fromLatin1(a.mark));
    return {};
}

QPixmap DevicePicture(int n)
{
    switch (n) {
    // Only numbers 1 to 5 have pictures; any other number falls to the null default.
    case 1:
        return Tile(QColor(60, 60, 160), "T");
    case 2:
        return Tile(QColor(40, 120, 60), "N");
    case 3:
        return Tile(QColor(160, 100, 30), "N");
    case 4:
        return Tile(QColor(40, 110, 170), "C");
    case 5:
        return Tile(QColor(190, 40, 40), "x");
    default:
        return {};
    }
}

} // namespace viewer::live
