#pragma once
// The playback window's drawn parts: the channel grid, the calendar, the day bar, the hour
// bar and the event strip. Each paints what it is given and reports clicks; none decides.
#include "viewer/playback/PlaybackViewModel.h"

#include <QImage>
#include <QWidget>

#include <array>
#include <vector>

namespace viewer::playback {

// A row of cells: channel grid, calendar (7 per row) or day bar (24 in one row).
class CellGridView : public QWidget {
    Q_OBJECT
public:
    using Cell = CellLook;
    CellGridView(int columns, QWidget* parent = nullptr);
    void setCells(std::vector<Cell> cells);
    const std::vector<Cell>& cells() const { return cells_; }

signals:
    void cellClicked(int index);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRect cellRect(int index) const;
    int columns_;
    std::vector<Cell> cells_;
};

// 360 units of ten seconds, one row per channel slot, and the play-time cursor.
class HourBarView : public QWidget {
    Q_OBJECT
public:
    explicit HourBarView(QWidget* parent = nullptr);
    void setUnits(
        const std::array<std::array<bool, 360>, 4>& units, const std::array<bool, 4>& used, int cursor);

signals:
    void released(int x); // in units, 0-359 inside the bar

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    std::array<std::array<bool, 360>, 4> units_ {};
    std::array<bool, 4> used_ {};
    int cursor_ = -1;
};

// The pictures of the hour's events with channel and time above each.
class EventStripView : public QWidget {
    Q_OBJECT
public:
    struct Item {
        QString channel = QStringLiteral("-");
        QString time = QStringLiteral("-");
        QImage picture;
        QString caption; // shown where no picture is
    };
    explicit EventStripView(QWidget* parent = nullptr);
    void setItems(std::vector<Item> items, int gapPx);
    const std::vector<Item>& items() const { return items_; }

signals:
    void pictureClicked(int position);

protected:
    void paintEvent(QPaintEvent*) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    QRect itemRect(int k) const;
    std::vector<Item> items_;
    int gap_ = 0;
};

} // namespace viewer::playback
