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
    // The picture callback is asked once per picture cell; here there is one Modify cell.
    FillGrid(grid, m, [&pictures](Picture) {
        ++pictures;
        QPixmap p(32, 32);
        p.fill(Qt::red);
        return p;
    });
    // The header row plus one data row. Each data row gets kRowHeightTwips, and Redraw is on
    // afterwards.
    EXPECT_EQ(grid.Rows(), 2);
    EXPECT_EQ(grid.Cols(), 3);
    EXPECT_EQ(grid.TextMatrix(0, 0), QStringLiteral("NVR"));
    EXPECT_EQ(grid.TextMatrix(1, 1), QStringLiteral("Lobby"));
    EXPECT_EQ(grid.ColAlignment(0), kAlignCentre);
    EXPECT_EQ(grid.RowHeight(1), kRowHeightTwips);
    EXPECT_EQ(pictures, 1);
    EXPECT_TRUE(grid.Redraw());

    m.rows.clear();
    // Without rows, and without a picture callback, only the header row is left.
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
    // The grid hooked last is the one the window's wheel moves.
    hook.HookWheel(&window, &first);
    hook.HookWheel(&window, &second);
    EXPECT_EQ(hook.wheelGrid(), &second);
    QWheelEvent towards(QPointF(1, 1), QPointF(1, 1), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier,
        Qt::NoScrollPhase, false);
    // A delta of -120 sent to the window moves the second grid's top row from 1 to 2 and leaves
    // the first grid alone.
    QApplication::sendEvent(&window, &towards);
    EXPECT_EQ(second.TopRow(), 2);
    EXPECT_EQ(first.TopRow(), 1);
    // Unhooking twice is harmless, and afterwards the wheel moves nothing.
    hook.UnhookWheel();
    hook.UnhookWheel();
    QApplication::sendEvent(&window, &towards);
    EXPECT_EQ(second.TopRow(), 2);
}

} // namespace
} // namespace setup::grids

#include "setup/grids/FileChooser.h"
#include "tests/support/TempDir.h"

#include <fstream>

namespace setup::grids {
namespace {

TEST(FileChooser, CallerTextFollowsOkCancelAndClose)
{
    QString caller = QStringLiteral("/old/path.wav");
    FileChooserState s;
    s.GetFileSelect(&caller, QStringLiteral("/app/Images/"), QStringLiteral("*.bmp;*.jpg;*.gif;*.png"));
    // The filter text splits at each ";".
    EXPECT_EQ(s.nameFilters(), (QStringList { "*.bmp", "*.jpg", "*.gif", "*.png" }));
    s.Closed();
    EXPECT_TRUE(caller.isEmpty()); // closed before any click

    caller = QStringLiteral("/old/path.wav");
    s.Ok();
    EXPECT_TRUE(caller.isEmpty()); // OK without a click

    // Folder and name are joined with one slash, so "/" and "top.wav" give "/top.wav".
    s.FileClicked(QStringLiteral("/"), QStringLiteral("top.wav"));
    EXPECT_EQ(s.chosen(), QStringLiteral("/top.wav"));
    s.FileClicked(QStringLiteral("/app/wave"), QStringLiteral("alarm.wav"));
    caller = QStringLiteral("kept");
    // After a click, closing leaves the caller's text as it is. OK then writes the chosen path,
    // and Cancel empties it.
    s.Closed();
    EXPECT_EQ(caller, QStringLiteral("kept"));
    s.Ok();
    EXPECT_EQ(caller, QStringLiteral("/app/wave/alarm.wav"));
    s.Cancel();
    EXPECT_TRUE(caller.isEmpty());
}

TEST(FileChooser, DialogClosedByTheWindowEmptiesAnUnchosenCaller)
{
    dv::test::qtApp();
    dv::test::TempDir dir;
    QString caller = QStringLiteral("before");
    Form_OpenFile form;
    form.GetFileSelect(&caller, QString::fromStdString(dir.path().string()), QStringLiteral("*.wav"));
    // reject, as sent by the window's close box, empties a caller that nothing was chosen for.
    form.reject(); // the close box
    EXPECT_TRUE(caller.isEmpty());
}

TEST(FileChooser, SoundPlaysOnlyForAFile)
{
    dv::test::TempDir dir;
    const auto file = dir.path() / "alarm.wav";
    std::ofstream(file) << "RIFF";
    struct Output : common::notify::WarningSound {
        std::vector<std::string> played;
        void play(const std::string& f) override { played.push_back(f); }
    } output;
    // An empty path, a folder and a missing file play nothing; only an existing file reaches the
    // output.
    PlaySound("", output);
    PlaySound(dir.path(), output);
    PlaySound(dir.path() / "missing.wav", output);
    EXPECT_TRUE(output.played.empty());
    PlaySound(file, output);
    EXPECT_EQ(output.played, (std::vector<std::string> { file.string() }));
}

} // namespace
} // namespace setup::grids

namespace setup::grids {
namespace {

TEST(GridWidgets, ColumnsFitTheirTextsAndFillTheGrid)
{
    dv::test::qtApp();
    platform::flexgrid::FlexGrid grid;
    grid.setWidth(9855);
    grid.setCols(3);
    grid.setRows(2);
    grid.setTextMatrix(0, 0, QStringLiteral("Item"));
    grid.setTextMatrix(0, 1, QStringLiteral("Server"));
    grid.setTextMatrix(1, 1, QStringLiteral("a rather long mail server name.example.org"));
    grid.setColWidth(2, kPictureColumnTwips);
    grid.setColWidth(0, 5);
    // Column 0 is fitted to its text and the picture column keeps its width. Column 1 takes the
    // rest, so the widths add up to the grid's width.
    AdjustColWidth(grid, 1, 1, -1);
    EXPECT_GT(grid.ColWidth(0), 90); // fitted: its text plus 6 pixels
    EXPECT_EQ(grid.ColWidth(2), kPictureColumnTwips);
    EXPECT_EQ(grid.ColWidth(0) + grid.ColWidth(1) + grid.ColWidth(2), grid.Width());

    // An empty header keeps its width however long its texts are.
    grid.setTextMatrix(0, 0, QString());
    grid.setColWidth(0, 300);
    grid.setTextMatrix(1, 0, QStringLiteral("a long text under an empty header"));
    FixColWidth(grid, 0);
    EXPECT_EQ(grid.ColWidth(0), 300);
}

} // namespace
} // namespace setup::grids
