/*
 * Draws the pad's pictures: a gradient-filled circle, orange when highlighted, with the image's
 * symbol centred on it. PadListPicture turns a one-based list number into an image index and a
 * state.
 */
#include "common/util/PadPictures.h"

#include <QPainter>
#include <QRadialGradient>

#include <array>

namespace common::util {

QPixmap PadPicture(int image, bool highlighted)
{
    static constexpr std::array<const char*, kPadPictureImages> symbols { "▲", "▼", "◀", "▶", "◤", "◥", "◣",
        "◢", "●", "+", "−", "AF", "F+", "F−", "IA", "I−", "I+", "»", "«", "↺", "↻", "■" };
    QPixmap p(kPadPictureSize, kPadPictureSize);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    QRadialGradient grad(QPointF(11, 9), 20);
    grad.setColorAt(0, highlighted ? QColor(255, 190, 110) : QColor(235, 238, 242));
    grad.setColorAt(1, highlighted ? QColor(230, 120, 30) : QColor(160, 168, 180));
    g.setBrush(grad);
    g.setPen(QColor(60, 66, 78));
    g.drawEllipse(QRectF(1.5, 1.5, 25, 25));
    g.setPen(QColor(30, 34, 40));
    QFont f = g.font();
    // The direction and home symbols are drawn at 11 px, and the two-letter and other symbols at 9
    // px.
    f.setPixelSize(image < 9 ? 11 : 9);
    f.setBold(true);
    g.setFont(f);
    // Wraps any image index, negatives included, into 0..21; for example, -1 gives ((-1 % 22) +
    // 22) % 22 = 21.
    const auto i = static_cast<size_t>(((image % kPadPictureImages) + kPadPictureImages) % kPadPictureImages);
    g.drawText(p.rect(), Qt::AlignCenter, QString::fromUtf8(symbols[i]));
    return p;
}

QPixmap PadListPicture(int n)
{
    // Odd n is the picture at rest and even n is highlighted: n = 3 gives image 1 at rest, and n =
    // 4 gives image 1 highlighted.
    return PadPicture((n - 1) / 2, n % 2 == 0);
}

} // namespace common::util
