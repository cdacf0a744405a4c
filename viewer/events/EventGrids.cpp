/*
 * Lays out and fills the panel's two event grids and the system-log grid. An event grid has nine
 * columns: icon, server, channel and time are shown, while columns 4-8 keep zero width and hold
 * the raw values that a double click on the reset list reads back. Each fill clears the grid,
 * reprints the title through PrintEventGridTitle and writes one event per data row with redrawing
 * off until it is done. Row counts come from the grid's height divided by kRowHeight.
 */
#include "viewer/events/EventGrids.h"

#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "viewer/events/EventPictures.h"

#include <QDateTime>

#include <algorithm>
#include <cmath>

namespace viewer::events::EventGrids {

namespace {

using Module_PublicFunction::GetLangText;
using platform::flexgrid::oleRgb;

// Widths in twips of the icon column and of each of the two number columns.
constexpr int kCol0 = 250;
constexpr int kColNumber = 500;

// The grid colours only its current cell, so each title cell is selected before it is coloured.
void titleBackground(FlexGrid& grid, platform::flexgrid::OleColor colour)
{
    for (int c = 0; c < grid.Cols(); ++c) {
        grid.setRow(0);
        grid.setCol(c);
        grid.setCellBackColor(colour);
    }
}

// Whole rows that fit the grid's height, title row included, never fewer than one; e.g. a height
// of 2600 twips gives 10.
int rowsFor(const FlexGrid& grid)
{
    return std::max(1, grid.Height() / kRowHeight);
}

} // namespace

QString LocalTimeText(int64_t utcSeconds, const QString& pattern)
{
    return QDateTime::fromSecsSinceEpoch(utcSeconds).toLocalTime().toString(pattern);
}

void PrintEventGridTitle(FlexGrid& grid)
{
    grid.setCols(kEventGridCols);
    const std::array<QString, 4> titles { QString(), QStringLiteral("NVR"), GetLangText(55),
        GetLangText(128) };
    const std::array<int, 4> align { platform::flexgrid::flexAlignCenterCenter,
        platform::flexgrid::flexAlignCenterCenter, platform::flexgrid::flexAlignCenterCenter,
        platform::flexgrid::flexAlignLeftCenter };
    for (int c = 0; c < 4; ++c) {
        grid.setTextMatrix(0, c, titles[static_cast<size_t>(c)]);
        grid.setColAlignment(c, align[static_cast<size_t>(c)]);
    }
    // Columns 0-2 have fixed widths and column 3 takes what is left after them and 60 twips; e.g.
    // a 3000-twip grid gives 3000 - 1250 - 60 = 1690, and a narrow grid gives 0 rather than a
    // negative width. Columns 4-8 stay hidden.
    grid.setColWidth(0, kCol0);
    grid.setColWidth(1, kColNumber);
    grid.setColWidth(2, kColNumber);
    // The time column ends at the grid's right edge, inside its border.
    grid.setColWidth(3, std::max(0, grid.Width() - (kCol0 + 2 * kColNumber) - 4 * 15));
    for (int c = 4; c < kEventGridCols; ++c)
        grid.setColWidth(c, 0);
}

void SetUpEventGrid(FlexGrid& grid, int index)
{
    grid.setRedraw(false);
    grid.setCols(kEventGridCols);
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    PrintEventGridTitle(grid);
    const int rows = rowsFor(grid);
    grid.setRows(rows);
    titleBackground(grid, index == 0 ? oleRgb(180, 180, 180) : oleRgb(130, 130, 130));
    // Snapping the height to whole rows keeps a partly shown row off the bottom.
    grid.setHeight(rows * kRowHeight);
    for (int r = 0; r < rows; ++r)
        grid.setRowHeight(r, kRowHeight);
    grid.setScrollBars(0);
    grid.setSelectionMode(1);
    grid.setRedraw(true);
}

void SetUpSystemLogGrid(FlexGrid& grid)
{
    grid.setRedraw(false);
    grid.setCols(3);
    grid.setRows(1);
    grid.setFixedRows(1);
    grid.setFixedCols(0);
    const int w = grid.Width();
    // Shares of the width are 10 %, 25 % and 65 % less 300 twips, e.g. 600, 1500 and 3600 for a
    // 6000-twip grid.
    grid.setColWidth(0, static_cast<int>(std::lround(w * 0.10)));
    grid.setColWidth(1, static_cast<int>(std::lround(w * 0.25)));
    grid.setColWidth(2, static_cast<int>(std::lround(w * 0.65)) - 20 * 15);
    titleBackground(grid, oleRgb(100, 100, 100));
    for (int c = 0; c < 3; ++c) {
        grid.setRow(0);
        grid.setCol(c);
        grid.setCellForeColor(oleRgb(255, 255, 255));
    }
    grid.setColAlignment(0, platform::flexgrid::flexAlignCenterCenter);
    grid.setColAlignment(1, platform::flexgrid::flexAlignCenterCenter);
    grid.setColAlignment(2, platform::flexgrid::flexAlignLeftCenter);
    grid.setTextMatrix(0, 0, QStringLiteral("No"));
    grid.setTextMatrix(0, 1, GetLangText(128));
    grid.setTextMatrix(0, 2, GetLangText(131));
    grid.setAllowUserResizing(0);
    grid.setSelectionMode(1);
    grid.setScrollTrack(true);
    grid.setScrollBars(2);
    grid.setRedraw(true);
}

void FillCurrentEvents(
    FlexGrid& grid, const device::CurrentEventList& list, const std::function<QPixmap(int32_t)>& eventIcon)
{
    grid.setRedraw(false);
    // Clear wipes the title texts too, hence the title is printed again.
    grid.Clear();
    PrintEventGridTitle(grid);
    titleBackground(grid, oleRgb(180, 180, 180));
    for (int i = 1; i < grid.Rows(); ++i) {
        if (i - 1 >= static_cast<int>(list.size()))
            continue;
        const auto& e = list[static_cast<size_t>(i - 1)];
        if (e.lTime <= 0)
            continue;
        // Server and channel are shown counted from 1; the hidden columns keep the event type, the
        // 0-based channel, the raw time and the trigger.
        grid.setTextMatrix(i, 1, QString::number(e.iServer + 1));
        grid.setTextMatrix(i, 2, QString::number(e.iChannel + 1));
        grid.setTextMatrix(i, 3, LocalTimeText(e.lTime, QStringLiteral("MM/dd HH:mm:ss")));
        grid.setTextMatrix(i, 4, QString::number(e.iEventType));
        grid.setTextMatrix(i, 5, QString::number(e.iChannel));
        grid.setTextMatrix(i, 6, QString::number(e.lTime));
        grid.setTextMatrix(i, 7, QString::number(e.iTriggerID));
        // The caller's icon comes first; a null pixmap falls back to EventIcon for the type.
        QPixmap icon = eventIcon ? eventIcon(e.iEventType) : QPixmap();
        if (icon.isNull())
            icon = EventIcon(e.iEventType);
        grid.setRow(i);
        grid.setCol(0);
        grid.setCellPicture(icon);
    }
    grid.setRedraw(true);
}

void FillResetEvents(FlexGrid& grid, const std::vector<NonResetEventRec>& list)
{
    grid.Clear();
    grid.setRedraw(false);
    grid.setRows(rowsFor(grid));
    grid.setScrollBars(0);
    titleBackground(grid, oleRgb(130, 130, 130));
    PrintEventGridTitle(grid);
    if (NothingWaits(list)) {
        grid.setRedraw(true);
        return;
    }
    titleBackground(grid, oleRgb(255, 0, 0));
    const int last = static_cast<int>(list.size()) - 1;
    // The list is walked from its end, so the newest entry lands in row 1; with three entries,
    // index 2 goes to row 1 and index 0 to row 3. Entries past the last row are not shown.
    for (int k = last; k >= 0; --k) {
        const int r = last - k + 1;
        if (r >= grid.Rows())
            break;
        const auto& e = list[static_cast<size_t>(k)];
        // A channel code packs server * 64 + channel; code 130 shows as server 3, channel 3.
        grid.setTextMatrix(r, 1, QString::number(e.iChannelCode / 64 + 1));
        grid.setTextMatrix(r, 2, QString::number(e.iChannelCode % 64 + 1));
        grid.setTextMatrix(r, 3, LocalTimeText(e.lTime, QStringLiteral("MM/dd HH:mm:ss")));
        grid.setTextMatrix(r, 4, QString::fromStdString(e.sType));
        grid.setTextMatrix(r, 5, QString::number(e.iChannelCode));
        grid.setTextMatrix(r, 6, QString::number(e.lTime));
        grid.setTextMatrix(r, 7, QString::number(e.iTriggerID));
        // Column 8 keeps the entry's list index, which the double click hands back to the reset.
        grid.setTextMatrix(r, 8, QString::number(k));
        grid.setRow(r);
        grid.setCol(0);
        grid.setCellPicture(EventPicture(EventPictureOfWord(e.sType)));
    }
    grid.setRedraw(true);
}

void AppendSystemLog(FlexGrid& grid, int number, const QString& localTime, const QString& text)
{
    const int r = grid.Rows();
    grid.setRows(r + 1);
    grid.setTextMatrix(r, 0, number > 0 ? QString::number(number) : QString());
    grid.setTextMatrix(r, 1, localTime);
    grid.setTextMatrix(r, 2, text);
    grid.setTopRow(r);
}

} // namespace viewer::events::EventGrids
