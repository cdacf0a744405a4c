/*
 * Maps an event's type word or numeric type code to a picture number from 1 to 14, and draws that
 * picture as a 16 x 16 pixmap. Words and codes use separate lookups. Unlisted words and codes both
 * land on picture 14. EventIcon chains the code lookup to the drawing and gives a transparent
 * pixmap for picture 0.
 */
#include "viewer/events/EventPictures.h"

#include <QPainter>

#include <algorithm>
#include <array>
#include <utility>

namespace viewer::events {

int EventPictureOfWord(std::string_view w)
{
    // A word's picture is its index plus one, so "THREAT" at index 2 yields 3. The order must stay
    // in step with EventPicture's table. The comparison is exact and case-sensitive.
    static constexpr std::array<std::string_view, 13> words { "MD", "DI", "THREAT", "THREAT_RESET",
        "OBJECT_LOSS", "OBJECT_LOSS_RESET", "TRIPLE_WIRE", "OBJECT_COUNT", "UNATTENDED_OBJECT",
        "UNATTENDED_OBJECT_RESET", "MANUAL", "FACE_COUNT", "CUSTOM" };
    for (size_t i = 0; i < words.size(); ++i)
        if (words[i] == w)
            return static_cast<int>(i) + 1;
    return 14;
}

int EventPictureOfCode(int32_t code)
{
    // Several codes share a picture: 1, 2 and 3 all give 2, and 2001 and 8193 both give 1.
    switch (code) {
    case -1:
        return 0; // an empty picture
    case 1:
    case 2:
    case 3:
        return 2;
    case 2001:
    case 8193:
        return 1;
    case 2002:
        return 3;
    case 2003:
        return 5;
    case 2004:
        return 7;
    case 2005:
        return 4;
    case 2006:
        return 6;
    case 2007:
        return 8;
    case 2008:
        return 9;
    case 2009:
        return 10;
    case 2011:
        return 12;
    case 3002:
    case 12290:
        return 13;
    case 4001:
        return 11;
    default:
        return 14;
    }
}

QPixmap EventIcon(int32_t code)
{
    const int n = EventPictureOfCode(code);
    // Only code -1 maps to 0, so every other code, known or not, gets a drawn picture.
    if (n > 0)
        return EventPicture(n);
    QPixmap empty(16, 16);
    empty.fill(Qt::transparent);
    return empty;
}

QPixmap EventPicture(int n)
{
    static const std::array<std::pair<const char*, QColor>, 14> looks { { { "M", QColor(230, 150, 30) },
        { "D", QColor(60, 140, 210) }, { "T", QColor(210, 50, 50) }, { "t", QColor(120, 160, 120) },
        { "L", QColor(170, 80, 200) }, { "l", QColor(120, 160, 120) }, { "W", QColor(200, 90, 40) },
        { "C", QColor(50, 160, 160) }, { "U", QColor(160, 120, 60) }, { "u", QColor(120, 160, 120) },
        { "R", QColor(200, 40, 120) }, { "F", QColor(80, 110, 200) }, { "*", QColor(100, 100, 110) },
        { "?", QColor(150, 150, 150) } } };
    // n is clamped first, so 0 draws picture 1 and 20 draws picture 14, instead of reading outside
    // the 14-entry table.
    const auto& look = looks[static_cast<size_t>(std::clamp(n, 1, 14) - 1)];
    QPixmap p(16, 16);
    p.fill(Qt::transparent);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    g.setBrush(look.second);
    g.setPen(Qt::NoPen);
    // The square is inset half a pixel so its antialiased edge stays inside the 16 x 16 pixmap.
    g.drawRoundedRect(QRectF(0.5, 0.5, 15, 15), 3, 3);
    g.setPen(Qt::white);
    QFont f = g.font();
    f.setPixelSize(11);
    f.setBold(true);
    g.setFont(f);
    g.drawText(p.rect(), Qt::AlignCenter, QString::fromLatin1(look.first));
    return p;
}

} // namespace viewer::events
