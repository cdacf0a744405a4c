/*
 * Runs gtest cases against a FlexGrid built after qtApp has made the application object. The cases
 * check that twip sizes round-trip, that cell properties stay with their cell, that shrinking
 * clamps the current cell, that Clear keeps the shape, and that a cell's alignment overrides the
 * column's. They also check that a press moves the selection before MouseDown is emitted and that
 * marked rows merge equal neighbours.
 */
#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"

#include <QMouseEvent>
#include <QSignalSpy>
#include <QTableWidget>
#include <gtest/gtest.h>

using platform::flexgrid::FlexGrid;

namespace {

// Events are sent directly: the test library's own pointing device does not survive the
// application object being destroyed at exit.
void click(QWidget* w, QPoint pos)
{
    // The press carries the left button both as the changed button and as the held set; the
    // release holds none. pos is in viewport coordinates, which is what the grid's filter reads.
    QMouseEvent press(QEvent::MouseButtonPress, pos, w->mapToGlobal(pos), Qt::LeftButton, Qt::LeftButton, {});
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, pos, w->mapToGlobal(pos), Qt::LeftButton, {}, {});
    QApplication::sendEvent(w, &release);
}

struct FlexGridTest : ::testing::Test {
    // A widget can only be built once the application object exists.
    FlexGridTest() { dv::test::qtApp(); }
};

TEST_F(FlexGridTest, SizesAreTwipsAndReadBackAsSet)
{
    FlexGrid g;
    g.setRows(3);
    g.setCols(4);
    // 15015 twips is exactly 1001 pixels, so the width reads back unchanged.
    g.setWidth(15015);
    g.setHeight(3000);
    EXPECT_EQ(g.Width(), 15015);
    EXPECT_EQ(g.Height(), 3000);
    g.setWidth(3700); // not a whole number of pixels: the control reports its real size
    // 3700 / 15 rounds to 247 pixels, and 247 × 15 = 3705.
    EXPECT_EQ(g.Width(), 3705);
    // 5508 twips is 367.2 pixels, yet the stored twips read back exactly.
    g.setColWidth(1, 5508);
    EXPECT_EQ(g.ColWidth(1), 5508);
    g.setRowHeight(2, 480);
    EXPECT_EQ(g.RowHeight(2), 480);
    g.setColWidth(1, 0);
    EXPECT_EQ(g.ColWidth(1), 0);
    // A column out of range reads 0.
    EXPECT_EQ(g.ColWidth(9), 0);
}

TEST_F(FlexGridTest, CellPropertiesFollowTheCurrentCell)
{
    FlexGrid g;
    g.setRows(4);
    g.setCols(3);
    g.setRow(2);
    g.setCol(1);
    EXPECT_EQ(g.CellBackColor(), 0u) << "an untouched cell has no colour of its own";
    g.setCellBackColor(0xFF0000);
    // A system colour must read back as its raw code.
    g.setCellForeColor(platform::flexgrid::kSysWindowBackground);
    g.setCellAlignment(4);
    g.setCellFontBold(true);
    g.setCellFontSize(16);
    g.setText("x");
    EXPECT_EQ(g.TextMatrix(2, 1), "x");
    g.setCol(2);
    // Column 2 has no item yet, so it reports the defaults.
    EXPECT_EQ(g.CellBackColor(), 0u);
    EXPECT_FALSE(g.CellFontBold());
    g.setCol(1);
    EXPECT_EQ(g.CellBackColor(), 0xFF0000u);
    EXPECT_EQ(g.CellForeColor(), platform::flexgrid::kSysWindowBackground);
    EXPECT_EQ(g.CellAlignment(), 4);
    EXPECT_TRUE(g.CellFontBold());
    EXPECT_DOUBLE_EQ(g.CellFontSize(), 16);
}

TEST_F(FlexGridTest, ShrinkingKeepsTheCurrentCellInside)
{
    FlexGrid g;
    g.setRows(10);
    g.setCols(10);
    g.setRow(8);
    g.setCol(8);
    g.setRows(3);
    g.setCols(2);
    EXPECT_LT(g.Row(), 3);
    EXPECT_LT(g.Col(), 2);
    // After the shrink, (8, 8) is out of range: it reads empty, and the write below is ignored.
    EXPECT_EQ(g.TextMatrix(8, 8), "");
    g.setTextMatrix(8, 8, "ignored");
    g.setRow(-1);
    EXPECT_GE(g.Row(), 0);
}

TEST_F(FlexGridTest, ClearEmptiesTextsAndFormatting)
{
    FlexGrid g;
    g.setRows(2);
    g.setCols(2);
    g.setTextMatrix(1, 1, "a");
    g.setRow(1);
    g.setCol(1);
    g.setCellBackColor(0x123456);
    g.Clear();
    EXPECT_EQ(g.TextMatrix(1, 1), "");
    // Clear deleted the item, so the colour reads 0 again while the row count stays 2.
    EXPECT_EQ(g.CellBackColor(), 0u);
    EXPECT_EQ(g.Rows(), 2);
}

TEST_F(FlexGridTest, ColumnAlignmentAppliesUnlessTheCellHasItsOwn)
{
    FlexGrid g;
    g.setRows(2);
    g.setCols(2);
    g.setColAlignment(0, 7);
    g.setRow(0);
    g.setCol(0);
    EXPECT_EQ(g.CellAlignment(), 7);
    g.setCellAlignment(4);
    EXPECT_EQ(g.CellAlignment(), 4);
    EXPECT_EQ(g.ColAlignment(0), 7);
}

TEST_F(FlexGridTest, PressSelectsTheCellBeforeTheHandlersRun)
{
    FlexGrid g;
    g.setRows(5);
    g.setCols(3);
    g.setFixedRows(1);
    g.setFixedCols(0);
    // 960 twips is 64 pixels per column, and 300 twips is 20 pixels per row. The point (70, 65)
    // therefore falls in column 1 and row 3, clear of the resize grip at x 61 to 67.
    g.setWidth(3 * 960);
    g.setHeight(5 * 300);
    for (int r = 0; r < 5; ++r)
        g.setRowHeight(r, 300);
    g.show();
    int rowAtPress = -1;
    QObject::connect(&g, &FlexGrid::MouseDown, [&](int button, int, int, int) {
        EXPECT_EQ(button, 1);
        // Reading Row inside the handler shows that the selection has already moved when MouseDown
        // is emitted.
        rowAtPress = g.Row();
    });
    QSignalSpy clicks(&g, &FlexGrid::Click);
    auto* viewport = g.findChild<QTableWidget*>()->viewport();
    click(viewport, QPoint(70, 3 * 20 + 5));
    EXPECT_EQ(rowAtPress, 3);
    EXPECT_EQ(g.RowSel(), 3);
    EXPECT_EQ(g.ColSel(), 1);
    EXPECT_EQ(g.MouseRow(), 3);
    EXPECT_EQ(g.MouseCol(), 1);
    EXPECT_EQ(clicks.count(), 1);
    // A press on the fixed header row leaves the selection where it was.
    click(viewport, QPoint(10, 5));
    EXPECT_EQ(g.Row(), 3);
    EXPECT_EQ(g.MouseRow(), 0);
}

TEST_F(FlexGridTest, MarkedRowsMergeEqualNeighbours)
{
    FlexGrid g;
    g.setRows(2);
    g.setCols(4);
    for (int c = 0; c < 4; ++c) {
        g.setTextMatrix(0, c, "NVR");
        g.setTextMatrix(1, c, "NVR");
    }
    // Any nonzero mode turns merging on.
    g.setMergeCells(2);
    g.setMergeRow(0, true);
    auto* view = g.findChild<QTableWidget*>();
    // Marked row 0 has four equal texts and becomes one span of 4. Row 1 is unmarked and stays
    // unspanned.
    EXPECT_EQ(view->columnSpan(0, 0), 4);
    EXPECT_EQ(view->columnSpan(1, 0), 1);
    // Writing to a marked row reruns the merge: NVR NVR other NVR leaves a span of 2 at column 0.
    g.setTextMatrix(0, 2, "other");
    EXPECT_EQ(view->columnSpan(0, 0), 2);
}

} // namespace
