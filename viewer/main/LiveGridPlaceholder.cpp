/*
 * Keeps per-pane state for 64 panes (channel code, state-light colour, flash timer) and paints the
 * current split as numbered black panes, each with a title band and a light. Every setter stores
 * its value and schedules a repaint, so paintEvent is the only reader of the arrays.
 */
#include "viewer/main/LiveGridPlaceholder.h"

#include <QPainter>
#include <QTimer>

#include <cmath>

namespace viewer::main {

LiveGridPlaceholder::LiveGridPlaceholder(QWidget* parent) : QWidget(parent)
{
    setObjectName("LiveVideoGridPlaceholder");
    // -1 means no channel, and paintEvent then titles the pane CHnn from its position.
    channel_.fill(-1);
    light_.fill(QColor(8, 8, 8));
    for (int i = 0; i < kPaneCount; ++i) {
        auto* t = new QTimer(this);
        t->setObjectName(QStringLiteral("Timer_Tri_%1").arg(i));
        t->setInterval(kFlash_ms);
        t->setSingleShot(false);
        // The timer repeats, but this slot stops it on its first timeout, so each start gives one
        // 5 s flash that ends with a blue light and flashEnded.
        connect(t, &QTimer::timeout, this, [this, i, t] {
            setStateLight(i, QColor(0, 0, 255));
            t->stop();
            emit flashEnded(i);
        });
        flash_[static_cast<size_t>(i)] = t;
    }
}

void LiveGridPlaceholder::setCurrentChannel(int pane, int32_t code)
{
    // at() throws std::out_of_range for a pane outside 0..63.
    channel_.at(static_cast<size_t>(pane)) = code;
    update();
}

void LiveGridPlaceholder::setStateLight(int pane, QColor colour)
{
    light_.at(static_cast<size_t>(pane)) = colour;
    update();
}

void LiveGridPlaceholder::setCurrentSplit(int split)
{
    // Out-of-range splits are pinned: 0 paints one pane and 100 paints 64.
    split_ = std::clamp(split, 1, kPaneCount);
    update();
}

void LiveGridPlaceholder::paintEvent(QPaintEvent*)
{
    QPainter g(this);
    // This is the side of the square grid. Split 6 gives ceil(2.45) = 3, so the grid is 3 x 3 with
    // only the first six cells painted. Split 13 gives a 4 x 4 grid.
    const int n = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(split_))));
    const double cw = static_cast<double>(width()) / n;
    const double ch = static_cast<double>(height()) / n;
    QFont titleFont = font();
    titleFont.setPixelSize(11);
    QFont osd = font();
    osd.setPixelSize(std::max(10, static_cast<int>(ch / 4)));
    for (int i = 0; i < std::min(split_, n * n); ++i) {
        const QRectF pane(cw * (i % n) + 1, ch * (i / n) + 1, cw - 2, ch - 2);
        g.fillRect(pane, Qt::black);
        const QRectF title(pane.left(), pane.top(), pane.width(), 17);
        g.fillRect(title, QColor(28, 32, 38));
        g.setFont(titleFont);
        g.setPen(QColor(192, 192, 192));
        const int32_t code = channel_[static_cast<size_t>(i)];
        g.drawText(title.adjusted(4, 0, -20, 0), Qt::AlignVCenter | Qt::AlignLeft,
                   code < 0 ? QStringLiteral("CH%1").arg(i + 1, 2, 10, QLatin1Char('0'))
                            : QStringLiteral("NVR%1 CH%2").arg(code / 64 + 1).arg(code % 64 + 1, 2, 10, QLatin1Char('0')));
        const QRectF light(title.right() - 16, title.top() + 1, 15, 15);
        g.fillRect(light, light_[static_cast<size_t>(i)]);
        g.setPen(QColor(0, 255, 0));
        g.drawRect(light);
        g.setFont(osd);
        g.setPen(QColor(30, 30, 30).lighter(250));
        g.drawText(pane.adjusted(0, 17, 0, 0), Qt::AlignCenter, QString::number(i + 1));
    }
}

} // namespace viewer::main
