/*
 * Draws and drives the monitor grid. Free functions hold the arithmetic: the window count, which
 * grid positions carry a number, which row or column a twip position hits, and what a click leads
 * to. The widget keeps a number and a hover flag per grid position, refreshed by
 * DrawFullscreenGrid. It turns mouse positions into twips before calling those functions. Odd rows
 * and columns are the gaps between cells, so cells sit at even indices.
 */
#include "viewer/live/MonitorGrid.h"

#include "common/db/Globals.h"
#include "common/log/Module_Log.h"
#include "common/views/Edition.h"
#include "common/views/ViewGlobals.h"
#include "viewer/live/LiveGrid.h"

#include <QMouseEvent>
#include <QPainter>

#include <cmath>
#include <exception>

namespace viewer::live {

namespace {

constexpr int kTw = 15;
constexpr int kTextNeedNvr = 92;
constexpr int kTextSeqRefusal = 137;
const QColor kNormalText(0, 0, 0);
const QColor kHoverText(236, 100, 31);

int Offset(int index) // twips from the grid's edge to cell `index`
{
    // Two indices make one pitch of cell plus gap: index 3 is 1*675 + 600 = 1275 twips, the right
    // edge of the second cell.
    return (index / 2) * (kMonitorCell_twips + kMonitorGap_twips) + (index % 2) * kMonitorCell_twips;
}

} // namespace

int FullScreenWindowCount(int monitorCount, bool videoWallEdition)
{
    if (videoWallEdition)
        return monitorCount;
    // Example: 4 monitors give 2 windows, 2 monitors give 2, and 1 gives 1.
    return monitorCount < 3 ? monitorCount : 2;
}

int MonitorCellNumber(int row, int col, int windowCount, int monitorCount)
{
    // Gap rows and columns, and positions off the grid, carry no number.
    if (row % 2 != 0 || col % 2 != 0 || row < 0 || col < 0 || row >= kMonitorGridRows
        || col >= kMonitorGridCols)
        return 0;
    // Cells count row by row, five to a row. Position (2, 4) is index 7, and it shows 8 only when
    // both the window count and the monitor count exceed 7.
    const int i = (row / 2) * (kMonitorGridCols / 2) + col / 2;
    return (i <= windowCount - 1 && i < monitorCount) ? i + 1 : 0;
}

int MonitorGridIndex(double twips, int count)
{
    // The limit is count/2 pitches: 10 columns give 5*675 = 3375 twips. Positions at or past the
    // limit, and negative positions, give -1.
    const double limit = count * kMonitorCell_twips / 2.0 + count * kMonitorGap_twips / 2.0;
    if (twips < 0 || twips >= limit)
        return -1;
    const long t = std::lround(twips);
    const long pitch = kMonitorCell_twips + kMonitorGap_twips;
    // Whole pitches give the even index, and the remainder picks cell or gap. At 650 twips, the
    // remainder 650 is at least 600, giving index 1, a gap. At 700 twips, the position is in pitch
    // 1, giving index 2.
    return static_cast<int>(2 * (t / pitch) + (t % pitch >= kMonitorCell_twips ? 1 : 0));
}

MonitorClickResult ClickMonitorCell(int cellNumber, bool anyRecorder, bool seqEnter, int mainViewerMonitor,
    const std::function<int(int)>& windowMonitor)
{
    MonitorClickResult r;
    // A missing recorder is reported before the cell is checked, so even a click on a gap reports
    // it.
    if (!anyRecorder) {
        r.action = MonitorClick::NoRecorder;
        return r;
    }
    if (cellNumber <= 0)
        return r;
    r.window = cellNumber - 1;
    const int monitor = windowMonitor(r.window);
    // While the sequence tab is open, a window on the main viewer's monitor is refused.
    if (seqEnter && mainViewerMonitor == monitor) {
        r.action = MonitorClick::RefusedInSequence;
        return r;
    }
    // Opening a window on monitor 1 asks the caller to stop the main grid's panes first.
    r.stopMainPanes = monitor == 1;
    r.action = MonitorClick::Open;
    return r;
}

MonitorGrid::MonitorGrid(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("GridFullscreen"));
    setMouseTracking(true);
    // The size in pixels comes from the full extent in twips: 10 columns give 3375 twips, or 225
    // pixels, and 4 rows give 1350 twips, or 90 pixels.
    resize(Offset(kMonitorGridCols) / kTw, Offset(kMonitorGridRows) / kTw);
}

QRect MonitorGrid::cellRect(int row, int col) const
{
    return QRect(Offset(col) / kTw, Offset(row) / kTw, kMonitorCell_twips / kTw, kMonitorCell_twips / kTw);
}

void MonitorGrid::DrawFullscreenGrid()
{
    const int windows = FullScreenWindowCount(monitorCount_, Module_DB_Access::kVideoWallEdition);
    for (int r = 0; r < kMonitorGridRows; ++r)
        for (int c = 0; c < kMonitorGridCols; ++c)
            numbers_[static_cast<size_t>(r * kMonitorGridCols + c)]
                = MonitorCellNumber(r, c, windows, monitorCount_);
    // Every hover flag is cleared along with the renumbering.
    hot_.fill(false);
    update();
}

void MonitorGrid::GridFullscreen_Click(int row, int col)
{
    try {
        const auto& kdt = Module_DB_Access::KDTList();
        // A recorder counts when its address is non-empty.
        const bool anyRecorder
            = std::any_of(kdt.begin(), kdt.end(), [](const auto& s) { return !s.sKDT_IP.empty(); });
        const int number = (row >= 0 && col >= 0 && row < kMonitorGridRows && col < kMonitorGridCols)
            ? cellNumber(row, col)
            : 0;
        const auto& layout = Module_DB_Access::ScreenLayoutInfo();
        const auto monitorOf = [&](int n) {
            const auto& list = layout.Form_FullScreen;
            // Window n's monitor comes from the layout's list. It falls back to n+1 when the list
            // is too short or names a monitor outside 1..monitorCount_.
            const int m
                = (n >= 0 && static_cast<size_t>(n) < list.size()) ? list[static_cast<size_t>(n)] : n + 1;
            return (m < 1 || m > monitorCount_) ? n + 1 : m;
        };
        // Without a bound grid, the sequence flag reads false, and the messages and the pane stop
        // are skipped.
        const auto r = ClickMonitorCell(
            number, anyRecorder, grid_ && grid_->layout().seqEnter(), layout.Form_MainViewer, monitorOf);
        switch (r.action) {
        case MonitorClick::NoRecorder:
            if (grid_)
                grid_->showInformation(kTextNeedNvr);
            return;
        case MonitorClick::RefusedInSequence:
            if (grid_)
                grid_->showInformation(kTextSeqRefusal);
            return;
        case MonitorClick::Nothing:
            return;
        case MonitorClick::Open:
            if (r.stopMainPanes && grid_)
                grid_->proVideoStop(true);
            if (open_)
                open_(r.window);
            return;
        }
    } catch (const std::exception& e) {
        // An exception from the layout reads is logged and the click is dropped.
        Module_Log::LogError("Form_MainViewer - GridFullscreen_Click", e.what());
    }
}

void MonitorGrid::GridFullscreen_MouseMove(double x, double y)
{
    const int col = MonitorGridIndex(x, kMonitorGridCols);
    const int row = MonitorGridIndex(y, kMonitorGridRows);
    // The view repaints only when the pointer moves to another grid position.
    if (row == iHoverRow && col == iHoverCol)
        return;
    iHoverRow = row;
    iHoverCol = col;
    hot_.fill(false);
    // Only a numbered cell lights; gaps and positions off the grid leave every flag false.
    if (row >= 0 && col >= 0 && row % 2 == 0 && col % 2 == 0 && cellNumber(row, col) > 0)
        hot_[static_cast<size_t>(row * kMonitorGridCols + col)] = true;
    update();
}

void MonitorGrid::resetHover()
{
    hot_.fill(false);
    iHoverRow = iHoverCol = -1;
    update();
}

void MonitorGrid::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    // Only even positions are cells, and unnumbered cells are not drawn.
    for (int r = 0; r < kMonitorGridRows; r += 2)
        for (int c = 0; c < kMonitorGridCols; c += 2) {
            const int n = cellNumber(r, c);
            if (n == 0)
                continue;
            const bool hot = hovered(r, c);
            const QRect rect = cellRect(r, c);
            p.fillRect(rect, hot ? QColor(255, 226, 200) : QColor(200, 204, 210));
            p.setPen(hot ? kHoverText : kNormalText);
            // The outline is shrunk by one pixel so its right and bottom edges fall inside the
            // cell.
            p.drawRect(rect.adjusted(0, 0, -1, -1));
            p.drawText(rect, Qt::AlignCenter, QString::number(n));
        }
}

void MonitorGrid::mousePressEvent(QMouseEvent* event)
{
    // Multiplying by 15 turns pixels into twips, the inverse of the drawing scale. Rows come from
    // y and columns from x.
    const QPointF t = event->position() * kTw;
    GridFullscreen_Click(
        MonitorGridIndex(t.y(), kMonitorGridRows), MonitorGridIndex(t.x(), kMonitorGridCols));
}

void MonitorGrid::mouseMoveEvent(QMouseEvent* event)
{
    const QPointF t = event->position() * kTw;
    GridFullscreen_MouseMove(t.x(), t.y());
}

} // namespace viewer::live
