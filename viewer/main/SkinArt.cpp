/*
 * Paints the main viewer's skin images in code onto transparent pixmaps: numbered frame tiles,
 * split-mode icons, split page buttons, menu icons, the menu bar and the tab marker. Each function
 * returns a fresh pixmap. The frame colours, the empty-size guard and the two-stop frame gradient
 * are shared between them.
 */
#include "viewer/main/SkinArt.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <array>

namespace viewer::main::SkinArt {

namespace {

const QColor kFrameDark(36, 41, 49);
const QColor kFrameMid(52, 59, 70);
const QColor kAccent(64, 140, 210);

QPixmap blank(QSize size)
{
    // An empty size becomes 1 x 1, so painting always has a non-empty surface.
    QPixmap p(size.isEmpty() ? QSize(1, 1) : size);
    p.fill(Qt::transparent);
    return p;
}

void frameGradient(QPainter& g, QRect r, bool vertical)
{
    // vertical runs the gradient across the width, for upright strips; otherwise it runs from top
    // to bottom.
    QLinearGradient grad(r.topLeft(), vertical ? r.topRight() : r.bottomLeft());
    grad.setColorAt(0, kFrameMid);
    grad.setColorAt(1, kFrameDark);
    g.fillRect(r, grad);
}

} // namespace

QString SkinFileName(int nn, const QString& extension)
{
    // nn is zero-padded to two digits, so 7 with ".bmp" ends in "07.bmp"; 123 keeps all three
    // digits.
    return QStringLiteral("Tamsel_MainViewer_%1%2").arg(nn, 2, 10, QLatin1Char('0')).arg(extension);
}

QPixmap SkinTile(int nn, QSize size)
{
    QPixmap p = blank(size);
    QPainter g(&p);
    const QRect r = p.rect();
    switch (nn) {
    case 1:
    case 2:
    case 3: { // top bar: a title strip with an accent line
        frameGradient(g, r, false);
        g.setPen(kAccent);
        // The accent line sits one pixel above the tile's last row.
        g.drawLine(r.left(), r.bottom() - 1, r.right(), r.bottom() - 1);
        if (nn == 1) {
            g.setBrush(kAccent);
            g.setPen(Qt::NoPen);
            g.drawEllipse(QRect(5, 13, 12, 12));
        }
        break;
    }
    case 4:
    case 7:
        frameGradient(g, r, true);
        break;
    case 5: // video area background
        g.fillRect(r, QColor(16, 19, 23));
        g.setPen(QColor(30, 34, 40));
        for (int x = 0; x < r.width(); x += 32)
            g.drawLine(x, 0, x, r.height());
        for (int y = 0; y < r.height(); y += 32)
            g.drawLine(0, y, r.width(), y);
        break;
    case 6:
    case 11: // side column and PTZ corner
        frameGradient(g, r, true);
        g.setPen(QColor(70, 78, 92));
        g.drawRect(r.adjusted(8, 2, -9, -3));
        break;
    // Catches 8 to 10 and any other number, including 0.
    default: // bottom row panels 08-10
        frameGradient(g, r, false);
        g.setPen(QColor(70, 78, 92));
        g.drawRect(r.adjusted(4, 4, -5, -5));
        break;
    }
    return p;
}

QPixmap SplitIcon(int i, bool hover)
{
    QPixmap p = blank(QSize(40, 40));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing, false);
    g.fillRect(p.rect(), hover ? QColor(255, 160, 60) : QColor(225, 230, 236));
    g.setPen(QColor(40, 46, 56));
    g.drawRect(QRect(1, 1, 37, 37));
    const QRect in(4, 4, 32, 32);
    g.fillRect(in, QColor(60, 120, 190));
    g.setPen(QPen(Qt::white, 1));
    // grid(n) draws n - 1 lines each way across the 32-pixel inner square; n = 3 puts them at 14
    // and 25.
    const auto grid = [&](int n) {
        for (int k = 1; k < n; ++k) {
            const int x = in.left() + in.width() * k / n;
            const int y = in.top() + in.height() * k / n;
            g.drawLine(x, in.top(), x, in.bottom());
            g.drawLine(in.left(), y, in.right(), y);
        }
    };
    switch (i) {
    case 0:
        break;
    case 1:
        grid(2);
        break;
    // With c = 10, the full lines at 24 leave a 20 x 20 pane at the top left, and the short lines
    // at 14 split the right column and the bottom row into five cells.
    case 2: { // one large pane and five small ones on a 3 x 3 grid
        const int c = in.width() / 3;
        g.drawLine(in.left() + 2 * c, in.top(), in.left() + 2 * c, in.bottom());
        g.drawLine(in.left(), in.top() + 2 * c, in.right(), in.top() + 2 * c);
        g.drawLine(in.left() + c, in.top() + 2 * c, in.left() + c, in.bottom());
        g.drawLine(in.left() + 2 * c, in.top() + c, in.right(), in.top() + c);
        break;
    }
    case 3:
        grid(3);
        break;
    case 4: { // a large centre pane among twelve
        grid(4);
        const int c = in.width() / 4;
        // With c = 8, this 15 x 15 fill from 13 to 27 paints over the lines inside the middle 2 x
        // 2 cells and leaves the twelve cells around it.
        g.fillRect(QRect(in.left() + c + 1, in.top() + c + 1, 2 * c - 1, 2 * c - 1), QColor(60, 120, 190));
        break;
    }
    case 5:
        grid(4);
        break;
    case 6:
        grid(5);
        break;
    case 7:
        grid(6);
        break;
    // Index 8 and above draw an 8 x 8 grid.
    default:
        grid(8);
        break;
    }
    return p;
}

QPixmap SplitPageButton(int page)
{
    QPixmap p = blank(QSize(22, 44));
    QPainter g(&p);
    // Page 0 is blue with "#"; every other page is grey with "M".
    g.fillRect(p.rect(), page == 0 ? QColor(64, 140, 210) : QColor(90, 98, 112));
    g.setPen(Qt::white);
    g.drawText(p.rect(), Qt::AlignCenter, page == 0 ? QStringLiteral("#") : QStringLiteral("M"));
    return p;
}

QPixmap MenuIcon(int i)
{
    static const std::array<QColor, 12> colours { QColor(64, 140, 210), QColor(220, 90, 60),
        QColor(80, 170, 90), QColor(150, 100, 200), QColor(60, 160, 170), QColor(200, 60, 60),
        QColor(120, 120, 130), QColor(64, 140, 210), QColor(220, 160, 40), QColor(110, 130, 150),
        QColor(90, 90, 100), QColor(200, 120, 40) };
    QPixmap p = blank(QSize(39, 37));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    // Colours repeat every 12 icons, so 13 takes the second colour.
    g.setBrush(colours[static_cast<size_t>(i % 12)]);
    g.setPen(QPen(QColor(255, 255, 255, 200), 2));
    g.drawRoundedRect(QRectF(4, 3, 31, 31), 7, 7);
    return p;
}

QPixmap MenuBar()
{
    QPixmap p = blank(QSize(166, 42));
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QLinearGradient grad(0, 0, 0, 42);
    grad.setColorAt(0, QColor(250, 251, 253));
    grad.setColorAt(1, QColor(214, 220, 228));
    g.setBrush(grad);
    g.setPen(QColor(170, 178, 190));
    // The half-pixel offsets put the 1-pixel pen on whole pixels.
    g.drawRoundedRect(QRectF(0.5, 3.5, 164, 34), 8, 8);
    return p;
}

QPixmap TabMarker(QSize size)
{
    QPixmap p = blank(size);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(QColor(64, 140, 210));
    g.setPen(Qt::NoPen);
    // Inset by half a pixel so the antialiased edge stays inside the pixmap.
    g.drawRoundedRect(QRectF(p.rect()).adjusted(0.5, 0.5, -0.5, -0.5), 5, 5);
    return p;
}

} // namespace viewer::main::SkinArt
