#pragma once
// The split panel's monitor grid: one numbered cell per full-screen window the viewer can
// open (at most ten, two rows of five 600-twip squares with 75-twip gaps); a click opens
// that window on its monitor, a hover lights the cell under the pointer.
#include <QWidget>

#include <array>
#include <functional>
#include <string>

namespace viewer::live {

class LiveGrid;

inline constexpr int kMonitorGridCols = 10;
inline constexpr int kMonitorGridRows = 4;
inline constexpr int kMonitorCell_twips = 600;
inline constexpr int kMonitorGap_twips = 75;

// Full-screen windows the viewer keeps: one per monitor, but only two with three or more
// monitors unless the video-wall edition is built.
int FullScreenWindowCount(int monitorCount, bool videoWallEdition);
// The number shown in cell (row, col): 1.. for a numbered cell, 0 for none.
int MonitorCellNumber(int row, int col, int windowCount, int monitorCount);
// The grid row or column under a pointer position in twips; -1 beyond the grid.
int MonitorGridIndex(double twips, int count);

// What a click on a numbered cell leads to.
enum class MonitorClick { NoRecorder, Nothing, RefusedInSequence, Open };
struct MonitorClickResult {
    MonitorClick action = MonitorClick::Nothing;
    int window = -1; // full-screen window n
    bool stopMainPanes = false; // the window covers the main viewer's monitor 1
};
// `windowMonitor(n)` is the 1-based monitor of full-screen window n.
MonitorClickResult ClickMonitorCell(int cellNumber, bool anyRecorder, bool seqEnter, int mainViewerMonitor,
    const std::function<int(int)>& windowMonitor);

class MonitorGrid : public QWidget {
    Q_OBJECT
public:
    explicit MonitorGrid(QWidget* parent = nullptr);

    void setGrid(LiveGrid* grid) { grid_ = grid; }
    // Opens full-screen window n (loads it, binds it, starts it without a sequence, shows it).
    void setOpenFullScreen(std::function<void(int)> open) { open_ = std::move(open); }
    void setMonitorCount(int count) { monitorCount_ = count; }

    void DrawFullscreenGrid();
    void GridFullscreen_Click(int row, int col);
    void GridFullscreen_MouseMove(double xTwips, double yTwips);
    // The pointer over the panel's background: every cell normal, no cell hovered.
    void resetHover();

    int cellNumber(int row, int col) const
    {
        return numbers_.at(static_cast<size_t>(row * kMonitorGridCols + col));
    }
    bool hovered(int row, int col) const
    {
        return hot_.at(static_cast<size_t>(row * kMonitorGridCols + col));
    }
    int iHoverRow = -1;
    int iHoverCol = -1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    QRect cellRect(int row, int col) const;

    LiveGrid* grid_ = nullptr;
    std::function<void(int)> open_;
    int monitorCount_ = 1;
    std::array<int, kMonitorGridCols * kMonitorGridRows> numbers_ {};
    std::array<bool, kMonitorGridCols * kMonitorGridRows> hot_ {};
};

} // namespace viewer::live
