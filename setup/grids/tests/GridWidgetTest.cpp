// The thin widget parts: a model written into a grid, the wheel moving the hooked grid.
#include "setup/grids/ColumnFit.h"
#include "setup/grids/GridModel.h"

#include "platform/flexgrid/FlexGrid.h"
#include "tests/support/QtApp.h"

#include <QApplication>
#include <QWheelEvent>
#include <QWidget>

#include <gtest/gtest.h>

namespace setup::grids {
namespace {

TEST(GridWidgets, FillGridWritesHeaderRowsAndPictures)
{
    dv::test::qtApp();
    platform::flexgrid::FlexGrid grid;
    GridModel m;
    m.columns = { { QStringLiteral("NVR"), 900, kAlignCentre }, { QStringLiteral("Name"), 2000, kAlignLeft },
        { QString(), kPictureColumnTwips, kAlignLeft } };
    m.rows = { { { QStringLiteral("1") }, { QStringLiteral("Lobby") }, { {}, Picture::Modify } } };
    int pictures = 0;
    FillGrid(grid, m, [&pictures](Picture) {
        ++pictures;
        QPixmap p(32, 32);
        p.fill(Qt::red);
        return p;
    });
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("NVR"));
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("Lobby"));
    EXPECT_EQ(grid.ColAlignment(0), kAlignCentre);
    EXPECT_EQ(grid.RowHeight(1), kRowHeightTwips);
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(grid.Redraw());

    m.rows.clear();
    FillGrid(grid, m);
    EXPECT_EQ(grid.Rows(), 1);
}

TEST(GridWidgets, WheelMovesTheHookedGridOneRow)
{
    dv::test::qtApp();
    QWidget window;
    platform::flexgrid::FlexGrid first(&window), second(&window);
    for (auto* g : { &first, &second }) {
        g->setRows(10);
        g->setCols(1);
        g->setFixedRows(1);
        g->setTopRow(1);
    }
    WheelHook hook;
    hook.HookWheel(&window, &first);
    hook.HookWheel(&window, &second);
    EXPECT_EQ(hook.wheelGrid(), &second);
    QWheelEvent towards(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    QApplication::sendEvent(&window, &towards);
    EXPECT_EQ(second.TopRow(), 2);
    EXPECT_EQ(first.TopRow(), 1);
    hook.UnhookWheel();
    hook.UnhookWheel();
    QApplication::sendEvent(&window, &towards);
    EXPECT_EQ(second.TopRow(), 2);
}

} // namespace
} // namespace setup::grids
