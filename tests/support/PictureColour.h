#pragma once
// The mean colour of a picture's pixels that are not near black (the simulator's moving
// bar, keep-ratio bars and on-screen text are black or nearly), and a colour check with
// the tolerance that H.264's 4:2:0 conversion needs.
#include <QColor>
#include <QImage>

#include <cstdlib>

namespace dv::test {

inline QColor MeanColour(const QImage& image)
{
    const QImage img = image.convertToFormat(QImage::Format_RGB32);
    long long r = 0, g = 0, b = 0, n = 0;
    for (int y = 0; y < img.height(); y += 2)
        for (int x = 0; x < img.width(); x += 2) {
            const QColor c = img.pixelColor(x, y);
            if (c.red() + c.green() + c.blue() < 60)
                continue;
            r += c.red();
            g += c.green();
            b += c.blue();
            ++n;
        }
    if (n == 0)
        return QColor(0, 0, 0);
    return QColor(static_cast<int>(r / n), static_cast<int>(g / n), static_cast<int>(b / n));
}

inline bool NearColour(QColor a, int r, int g, int b)
{
    constexpr int kTolerance = 48;
    return std::abs(a.red() - r) <= kTolerance && std::abs(a.green() - g) <= kTolerance
        && std::abs(a.blue() - b) <= kTolerance;
}

} // namespace dv::test
