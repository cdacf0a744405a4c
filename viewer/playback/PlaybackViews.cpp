/*
 * Three passive widgets keep what their setters hand them, repaint from it, and turn a mouse
 * release into an index signal. They are a grid of cells laid out by a fixed column count, a
 * four-row bar of 360 one-pixel units with a red cursor, and a strip of fixed-width pictures under
 * two text lines. Layout is worked out again from the current size on every paint and every click,
 * so drawing and hit-testing use the same rectangles.
 */
#include "viewer/playback/PlaybackViews.h"

#include <QMouseEvent>
#include <QPainter>

namespace viewer::playback {

CellGridView::CellGridView(int columns, QWidget* parent)
    : QWidget(parent)
    , columns_(std::max(1, columns))
{
}

void CellGridView::setCells(std::vector<Cell> cells)
{
    cells_ = std::move(cells);
    update();
}

QRect CellGridView::cellRect(int index) const
{
    // Rows are the cell count divided by the columns, rounded up and at least one: 31 cells in 7
    // columns give 5 rows, and 24 in 24 give 1. Index 9 with 7 columns sits in column 2 of row 1,
    // and the one-pixel shortfall in size leaves a gap between cells.
    const int rows = std::max<int>(1, (static_cast<int>(cells_.size()) + columns_ - 1) / columns_);
    const int w = width() / columns_;
    const int h = height() / rows;
    return QRect((index % columns_) * w, (index / columns_) * h, w - 1, h - 1);
}

void CellGridView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        const QRect r = cellRect(i);
        p.fillRect(r, cells_[static_cast<size_t>(i)].back);
        p.setPen(cells_[static_cast<size_t>(i)].fore);
        p.drawText(r, Qt::AlignCenter, cells_[static_cast<size_t>(i)].text);
    }
}

void CellGridView::mouseReleaseEvent(QMouseEvent* e)
{
    for (int i = 0; i < static_cast<int>(cells_.size()); ++i) {
        // A disabled cell takes the click without emitting anything.
        if (cellRect(i).contains(e->position().toPoint()) && cells_[static_cast<size_t>(i)].enabled)
            emit cellClicked(i);
    }
}

HourBarView::HourBarView(QWidget* parent)
    : QWidget(parent)
{
}

void HourBarView::setUnits(
    const std::array<std::array<bool, 360>, 4>& units, const std::array<bool, 4>& used, int cursor)
{
    units_ = units;
    used_ = used;
    cursor_ = cursor;
    update();
}

void HourBarView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    // Each slot gets a quarter of the height. A unit is one pixel wide, so the bar covers x 0 to
    // 359 whatever the widget width, and slots not marked used stay blank.
    const int rowHeight = std::max(1, height() / 4);
    for (int slot = 0; slot < 4; ++slot) {
        const int y = rowHeight * slot;
        if (used_[static_cast<size_t>(slot)]) {
            for (int v = 0; v < 360; ++v)
                if (units_[static_cast<size_t>(slot)][static_cast<size_t>(v)])
                    p.fillRect(v, y, 1, rowHeight - 1, QColor(55, 55, 55));
        }
        // Light lines separate the rows.
        if (slot > 0)
            p.fillRect(0, y, 360, 1, QColor(200, 200, 200));
    }
    // The two-pixel cursor is drawn just left of its unit.
    if (cursor_ > 0 && cursor_ < 360)
        p.fillRect(cursor_ - 2, 0, 2, height(), QColor(255, 0, 0));
}

void HourBarView::mouseReleaseEvent(QMouseEvent* e)
{
    const int x = static_cast<int>(e->position().x());
    if (e->button() == Qt::LeftButton && x > 0 && x < 360)
        emit released(x);
}

EventStripView::EventStripView(QWidget* parent)
    : QWidget(parent)
{
}

void EventStripView::setItems(std::vector<Item> items, int gapPx)
{
    items_ = std::move(items);
    gap_ = gapPx;
    update();
}

QRect EventStripView::itemRect(int k) const
{
    // The picture width is a fixed 137 pixels, whatever the widget width. Item k starts at gap/2 +
    // k*(137+gap): with a gap of 10, item 0 starts at x 5 and item 1 at x 152.
    const int pictureWidth = 2055 / 15;
    return QRect(gap_ / 2 + k * (pictureWidth + gap_), 0, pictureWidth, height());
}

void EventStripView::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(0xD9, 0xD9, 0xD9));
    for (int k = 0; k < static_cast<int>(items_.size()); ++k) {
        const Item& item = items_[static_cast<size_t>(k)];
        const QRect r = itemRect(k);
        p.setPen(QColor(1, 1, 1));
        p.drawText(QRect(r.x(), 0, r.width(), 16), Qt::AlignCenter, item.channel);
        p.setPen(QColor(255, 0, 0));
        p.drawText(QRect(r.x(), 16, r.width(), 16), Qt::AlignCenter, item.time);
        // Two 16-pixel text lines (channel, then time in red) sit above the picture, which fills
        // the rest from y 34. Without a picture the same area is a dark box showing the caption.
        const QRect pic(r.x(), 34, r.width(), r.height() - 34);
        if (!item.picture.isNull()) {
            p.drawImage(pic, item.picture);
        } else {
            p.fillRect(pic, QColor(50, 50, 50));
            p.setPen(QColor(200, 200, 200));
            p.drawText(pic, Qt::AlignCenter, item.caption);
        }
    }
}

void EventStripView::mouseReleaseEvent(QMouseEvent* e)
{
    for (int k = 0; k < static_cast<int>(items_.size()); ++k) {
        if (itemRect(k).contains(e->position().toPoint()))
            emit pictureClicked(k);
    }
}

} // namespace viewer::playback
