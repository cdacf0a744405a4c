/*
 * Tests the three grid helpers on a real FlexGrid: the numbered block layout with its spacer rows
 * and columns and their sizes, the number of characters that fit into a cell, and the row
 * highlight. Every fixture starts the Qt application first and points the application folder at a
 * temporary directory, so any log a helper writes lands there; the destructor clears the folder
 * again. FlexGrid cell properties act on the current cell, so every colour read first moves the
 * current row and column.
 */
#include "common/grid/PublicFunctionGrid.h"
#include "common/app/AppGlobals.h"
#include "tests/support/QtApp.h"
#include "tests/support/TempDir.h"

#include <QFontMetricsF>
#include <QWidget>
#include <cmath>
#include <gtest/gtest.h>

using platform::flexgrid::FlexGrid;
namespace pf = Module_PublicFunction;

namespace {

constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kBlue = 0xFF0000;
constexpr uint32_t kWindow = 0x80000005;
constexpr uint32_t kWindowText = 0x80000008;

// The Qt application must exist before any widget or grid is built, so it is started in the base
// fixture's constructor.
struct GridHelpersTest : ::testing::Test {
    GridHelpersTest()
    {
        dv::test::qtApp();
        common::app::setAppFolder(dir.path());
    }
    ~GridHelpersTest() override { common::app::setAppFolder({}); }
    dv::test::TempDir dir;
};

// Moves the grid's current cell as a side effect; later reads of cell properties see the cell left
// here.
uint32_t backAt(FlexGrid& g, int r, int c)
{
    g.setRow(r);
    g.setCol(c);
    return g.CellBackColor();
}

uint32_t foreAt(FlexGrid& g, int r, int c)
{
    g.setRow(r);
    g.setCol(c);
    return g.CellForeColor();
}

TEST_F(GridHelpersTest, CalendarBlockIsNumberedWithSpacersBetween)
{
    FlexGrid g;
    // Six content rows by seven columns give 2 x 6 = 12 rows and 2 x 7 - 1 = 13 columns.
    pf::G_Grid_Draw(g, 6, 7, 1815, 3645, 0.95f, "&H808080", true, 8, false);
    ASSERT_EQ(g.Rows(), 12);
    ASSERT_EQ(g.Cols(), 13);
    EXPECT_EQ(g.FixedRows(), 0);
    EXPECT_EQ(g.FixedCols(), 0);
    EXPECT_TRUE(g.Redraw());
    int expected = 1;
    for (int i = 0; i < 12; i += 2) {
        for (int j = 0; j < 13; j += 2) {
            EXPECT_EQ(g.TextMatrix(i, j), QString::number(expected++)) << i << "," << j;
            g.setRow(i);
            g.setCol(j);
            EXPECT_EQ(g.CellAlignment(), 4);
            EXPECT_DOUBLE_EQ(g.CellFontSize(), 8);
            EXPECT_EQ(g.CellBackColor(), 0u) << "content cells keep the grid's own colour";
        }
    }
    // With 2q rows the last row, 11, is a spacer too, so both the first spacer row and the last
    // are checked.
    for (int j = 0; j < 13; ++j) {
        EXPECT_EQ(backAt(g, 1, j), kWhite);
        EXPECT_EQ(backAt(g, 11, j), kWhite);
    }
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(backAt(g, i, 1), kWhite);
    // H x ratio / q and W x ratio / r, in whole twips.
    const double k = 0.95f;
    // k is the float 0.95f widened to double, as the helper receives it. Example: 1815 x 0.95 / 6
    // = 287.4 gives 287; spacer rows 1815 x 0.05 / 5 = 18.15 give 18; columns 3645 x 0.95 / 7 =
    // 494.7 give 495; spacer columns 3645 x 0.05 / 6 - 3 = 27.4 give 27.
    EXPECT_EQ(g.RowHeight(0), std::lround(1815 * k / 6));
    EXPECT_EQ(g.RowHeight(1), static_cast<int>(std::nearbyint(1815 * (1 - k) / 5)));
    EXPECT_EQ(g.ColWidth(0), static_cast<int>(std::nearbyint(3645 * k / 7)));
    EXPECT_EQ(g.ColWidth(1), static_cast<int>(std::nearbyint(3645 * (1 - k) / 6 - 3)));
    EXPECT_EQ(g.ColAlignment(0), 3);
}

TEST_F(GridHelpersTest, SingleRowKeepsItsSpacerHeightAndWritesNoNumbers)
{
    FlexGrid g;
    // The spacer height is shared among q - 1 gaps; with q = 1 there is none, so row 1 must keep
    // the height it had before the call.
    const int before = g.RowHeight(1);
    pf::G_Grid_Draw(g, 1, 7, 255, 3645, 0.95f, "&HCDCDCD", false, 8, false);
    ASSERT_EQ(g.Rows(), 2);
    ASSERT_EQ(g.Cols(), 13);
    EXPECT_EQ(g.RowHeight(1), before);
    for (int j = 0; j < 13; ++j)
        EXPECT_EQ(g.TextMatrix(0, j), "");
}

TEST_F(GridHelpersTest, SingleColumnHasNoSpacerColumn)
{
    FlexGrid g;
    // 2 x 1 - 1 = 1 column, so no spacer column exists and the spacer row under content row 4
    // spans the only column.
    pf::G_Grid_Draw(g, 3, 1, 900, 600, 0.94f, "&H010101", true, 8, false);
    ASSERT_EQ(g.Cols(), 1);
    ASSERT_EQ(g.Rows(), 6);
    EXPECT_EQ(g.TextMatrix(4, 0), "3");
    EXPECT_EQ(backAt(g, 5, 0), kWhite);
}

TEST_F(GridHelpersTest, FixedRowsKeepRoomForTheScrollBar)
{
    FlexGrid g;
    // Widths come from 3705 - 300 = 3405 twips: 3405 x 0.94 / 8 = 400.1 gives 400, spacers 3405 x
    // 0.06 / 7 = 29.2 give 29, and here no 3 twips are taken off. Cell (6, 14) is content row 4,
    // column 8: 3 x 8 + 8 = 32.
    pf::G_Grid_Draw(g, 4, 8, 675, 3705, 0.94f, "&H010101", true, 8, true);
    EXPECT_EQ(g.RowHeight(0), 285);
    EXPECT_EQ(g.RowHeight(6), 285);
    const double k = 0.94f;
    EXPECT_EQ(g.ColWidth(0), static_cast<int>(std::nearbyint((3705 - 300) * k / 8)));
    EXPECT_EQ(g.ColWidth(1), static_cast<int>(std::nearbyint((3705 - 300) * (1 - k) / 7)));
    EXPECT_EQ(g.TextMatrix(6, 14), "32");
}

TEST_F(GridHelpersTest, NoCellsIsLoggedAndLeavesTheGridDrawing)
{
    FlexGrid g;
    // q = 0 makes no cells; the helper must log the case and still leave Redraw on.
    pf::G_Grid_Draw(g, 0, 7, 255, 3645, 0.95f, "", false, 8, false);
    EXPECT_TRUE(g.Redraw());
    EXPECT_TRUE(std::filesystem::exists(dir / "log"));
}

// The form's font (9 pt) and the grid's font (10 pt) differ on purpose, so the tests can tell
// which one the count is measured in.
struct TextCountTest : GridHelpersTest {
    TextCountTest()
    {
        form.setFont(QFont("DejaVu Sans Mono", 9));
        g.setRows(2);
        g.setCols(2);
        g.setGridFont(QFont("DejaVu Sans Mono", 10));
    }
    int widthTwips(const QString& t)
    {
        g.setRow(1);
        g.setCol(1);
        QFont f("DejaVu Sans Mono");
        f.setPointSizeF(g.CellFontSize());
        // Pixels to twips at 15 twips per pixel, in the cell's own font size.
        return static_cast<int>(std::nearbyint(QFontMetricsF(f).horizontalAdvance(t) * 15));
    }
    QWidget form;
    FlexGrid g;
};

TEST_F(TextCountTest, TextThatFitsCountsWhole)
{
    // The cell needs some text: an empty cell counts as having no room.
    g.setTextMatrix(1, 1, "old");
    g.setColWidth(1, 20000);
    EXPECT_EQ(pf::calFixColTextCount(form, g, 1, 1, "Camera 01"), 9);
    // Measuring may borrow the form's font, but it must be left as it was.
    EXPECT_EQ(form.font().family(), "DejaVu Sans Mono") << "the form keeps its font";
    EXPECT_EQ(form.font().pointSize(), 9);
}

TEST_F(TextCountTest, WiderTextIsRoomOverMeanCharacterWidthLessOne)
{
    // Half the width of 20 characters is room for about 10 mean character widths; less one gives
    // 9.
    const QString text = QString(20, QChar('M'));
    g.setTextMatrix(1, 1, "old");
    g.setColWidth(1, widthTwips(text) / 2);
    EXPECT_EQ(pf::calFixColTextCount(form, g, 1, 1, text), 9);
}

TEST_F(TextCountTest, EmptyCellHasNoRoom)
{
    g.setColWidth(1, 20000);
    // An empty cell has room 0, so a non-empty text yields -1, an empty text 0, and a cell outside
    // the grid fails with 0.
    EXPECT_EQ(pf::calFixColTextCount(form, g, 1, 1, "abc"), -1);
    EXPECT_EQ(pf::calFixColTextCount(form, g, 1, 1, ""), 0);
    EXPECT_EQ(pf::calFixColTextCount(form, g, 5, 1, "abc"), 0) << "a cell outside the grid";
}

struct HighLightTest : GridHelpersTest {
    HighLightTest()
    {
        g.setRows(8);
        g.setCols(3);
    }
    // Paints every column of a row with the given background and the window colour as text colour.
    void paint(int row, uint32_t back)
    {
        g.setRow(row);
        for (int j = 0; j < 3; ++j) {
            g.setCol(j);
            g.setCellBackColor(back);
            g.setCellForeColor(kWindow);
        }
    }
    FlexGrid g;
};

TEST_F(HighLightTest, RowZeroUnselectedRestoresEveryRow)
{
    paint(2, kBlue);
    paint(6, kBlue);
    // Row 0 is never painted itself, but everything below it is reset: rows 1 to 7 get the window
    // background and window-text foreground.
    pf::GridHighLight(g, 0, false, true);
    for (int i = 1; i < 8; ++i) {
        EXPECT_EQ(backAt(g, i, 0), kWindow) << i;
        EXPECT_EQ(foreAt(g, i, 2), kWindowText) << i;
    }
    EXPECT_EQ(backAt(g, 0, 0), 0u) << "the title row is never painted";
    EXPECT_TRUE(g.Redraw());
}

TEST_F(HighLightTest, SelectedRowTurnsBlueRowsAboveAreLeft)
{
    paint(3, kBlue);
    paint(7, kBlue);
    // Only rows below the selected one are reset: row 7 returns to normal while row 3 above stays
    // blue.
    pf::GridHighLight(g, 5, true, false);
    for (int j = 0; j < 3; ++j) {
        EXPECT_EQ(backAt(g, 5, j), kBlue);
        EXPECT_EQ(foreAt(g, 5, j), kWindow);
        EXPECT_EQ(backAt(g, 7, j), kWindow);
        EXPECT_EQ(backAt(g, 3, j), kBlue);
    }
}

TEST_F(HighLightTest, RowBeyondTheLastChangesNothing)
{
    paint(3, kBlue);
    // Row 20 lies past the last row (7), so no row is reset and none is painted.
    pf::GridHighLight(g, 20, true, true);
    EXPECT_EQ(backAt(g, 3, 0), kBlue);
    EXPECT_EQ(backAt(g, 7, 0), 0u);
}

} // namespace
