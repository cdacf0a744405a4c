/*
 * Shows the event-server page as four FlexGrids, one per server kind, each titled from kGridTitles
 * and filled from the listen-server working list. A left press on the last column of a data row
 * opens the event-server dialog on that kind and slot. Every grid is redrawn when the dialog
 * closes and on each show the program causes.
 */
#include "setup/events/EventServerPage.h"

#include "common/lang/FormCaptions.h"
#include "common/lang/LangText.h"
#include "platform/flexgrid/FlexGrid.h"
#include "setup/configdb/WorkingCopies.h"
#include "setup/grids/ColumnFit.h"
#include "setup/grids/Overviews.h"
#include "setup/nvr/Artwork.h"

#include <QLabel>
#include <QShowEvent>
#include <QVBoxLayout>

namespace setup::events {

namespace db = Module_DB_Access;
using Module_PublicFunction::GetLangText;

namespace {
constexpr int16_t kGridTitles[grids::kEventServerGrids] = { 464, 477, 478, 480 };
}

EventServerPage::EventServerPage(EventPorts& ports, QWidget* parent)
    : QFrame(parent)
    , ports_(ports)
{
    setObjectName(QStringLiteral("Frame_Setting5"));
    auto* body = new QVBoxLayout(this);
    for (int kind = 0; kind < grids::kEventServerGrids; ++kind) {
        auto* title = new QLabel(GetLangText(kGridTitles[kind]), this);
        title->setProperty(
            Module_PublicFunction::kTagProperty, QStringLiteral("Caption:%1").arg(kGridTitles[kind]));
        body->addWidget(title);
        auto* grid = new platform::flexgrid::FlexGrid(this);
        grid->setObjectName(QStringLiteral("Grid_Eventsetting%1").arg(kind));
        connect(grid, &platform::flexgrid::FlexGrid::MouseDown, this,
            [this, grid, kind](int button, int, int, int) {
                // Only button 1 is passed on; the press coordinates are ignored in favour of the
                // grid's own mouse row and column.
                if (button == 1)
                    Grid_Eventsetting_MouseDown(kind, grid->MouseRow(), grid->MouseCol());
            });
        body->addWidget(grid, 1);
        grids_[static_cast<size_t>(kind)] = grid;
    }
    EventListTotalDraw();
}

void EventServerPage::EventListTotalDraw()
{
    for (int kind = 0; kind < grids::kEventServerGrids; ++kind) {
        auto& grid = *grids_[static_cast<size_t>(kind)];
        const auto model = grids::EventServerGrid(kind, db::ListenServerEditList());
        grids::FillGrid(grid, model, &nvr::RecorderArtwork);
        // The grids are refilled from scratch each time, so the dialog's edits show up without
        // other bookkeeping.
        grids::AdjustColWidth(grid, grids::EventServerFillColumn(kind), 1, -1);
    }
}

void EventServerPage::Grid_Eventsetting_MouseDown(int kind, int row, int column)
{
    auto& grid = *grids_[static_cast<size_t>(kind)];
    // Row 0 is the header and only the last column acts; row 3 opens slot 2.
    if (row < 1 || row >= grid.Rows() || column != grid.Cols() - 1)
        return;
    Form_EventServer dialog(ports_.server, window());
    dialog.ChangePage(static_cast<int16_t>(kind), static_cast<int16_t>(row - 1));
    // exec blocks until the dialog closes, so the redraw below runs after it.
    dialog.exec();
    EventListTotalDraw();
}

void EventServerPage::showEvent(QShowEvent* e)
{
    QFrame::showEvent(e);
    if (!e->spontaneous())
        EventListTotalDraw();
}

} // namespace setup::events
