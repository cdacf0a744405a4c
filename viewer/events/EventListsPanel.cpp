/*
 * Wires the page's two event grids to the event data: grid 0 shows the current events and grid 1
 * the alarms waiting for a reset, both filled through EventGrids. A press on grid 1 sets a guard,
 * and the double click after it reads the row's hidden columns and asks ResetEvents to reset that
 * alarm. Errors while filling or resetting are logged and not passed on.
 */
#include "viewer/events/EventListsPanel.h"

#include "common/lang/LangText.h"
#include "common/log/Module_Log.h"
#include "platform/flexgrid/FlexGrid.h"
#include "viewer/events/EventGrids.h"
#include "viewer/main/FormLayout.h"

#include <QWidget>

#include <algorithm>
#include <stdexcept>

namespace viewer::events {
namespace {

using Module_PublicFunction::GetLangText;
using platform::flexgrid::FlexGrid;

constexpr int kTw = 15;

void logError(const char* procedure, const std::string& text)
{
    Module_Log::LogError(std::string("Form_MainViewer - ") + procedure, text);
}

} // namespace

EventListsPanel::EventListsPanel(QWidget& page, ResetEvents& resets)
    : QObject(&page)
    , resets_(resets)
{
    for (int i = 0; i < 2; ++i) {
        auto* g = viewer::main::BoundControl<FlexGrid>(page, QStringLiteral("Grid_EventInfo_%1").arg(i));
        grids_[static_cast<size_t>(i)] = g;
        // Each handler captures its grid's index, so one pair of methods serves both grids.
        connect(g, &FlexGrid::MouseDown, this, [this, i](int, int, int, int y) { MouseDown(i, y); });
        connect(g, &FlexGrid::DblClick, this, [this, i] { DblClick(i); });
    }
}

void EventListsPanel::SetUp()
{
    EventGrids::SetUpEventGrid(*grids_[0], 0);
    EventGrids::SetUpEventGrid(*grids_[1], 1);
}

void EventListsPanel::Place(int pageHeight_px, int width_px)
{
    // Positions are twips converted to pixels: grid 1 sits at 68 px with a height of 102 px, grid
    // 0 runs from 192 px to 60 twips above the page bottom, never lower than one 17-px row; e.g. a
    // 600-px page gives grid 0 (9000 - 2940) / 15 = 404 px.
    const int h = pageHeight_px * kTw;
    grids_[1]->move(6, 1020 / kTw);
    grids_[1]->resize(width_px - 12, 1530 / kTw);
    grids_[0]->move(6, 2880 / kTw);
    grids_[0]->resize(width_px - 12, std::max(255 / kTw, (h - 2880 - 60) / kTw));
}

void EventListsPanel::ChangeLanguage()
{
    for (auto* g : grids_) {
        g->setTextMatrix(0, 1, QStringLiteral("NVR"));
        g->setTextMatrix(0, 2, GetLangText(55));
        g->setTextMatrix(0, 3, GetLangText(128));
    }
}

void EventListsPanel::UpdateCurrentEventList(const device::CurrentEventList& list)
{
    try {
        EventGrids::FillCurrentEvents(
            *grids_[0], list, [this](int32_t type) { return resets_.GetEventIcon(type); });
    } catch (const std::exception& e) {
        logError("UpdateCurrentEventListToGrid", e.what());
    }
}

void EventListsPanel::RefreshResetList()
{
    try {
        EventGrids::FillResetEvents(*grids_[1], resets_.NonResetEventList());
    } catch (const std::exception& e) {
        Module_Log::LogSave("R_QDX", 1, "", "Form_MainViewer -RefreshResetList", e.what());
    }
}

// A press on the title row or on a row without an alarm guards the double click after it.
void EventListsPanel::MouseDown(int index, int y_twips)
{
    if (index != 1)
        return;
    const auto& g = *grids_[1];
    // 17 pixels is one 255-twip row, so a press within it hits the title; an empty column 5, the
    // channel code, marks a row without an alarm. The guard holds until the next press.
    resetGuard_ = y_twips / kTw <= 17 || g.TextMatrix(g.Row(), 5).isEmpty();
}

void EventListsPanel::DblClick(int index)
{
    if (index != 1)
        return;
    try {
        const auto& g = *grids_[1];
        const int r = g.Row();
        // Column 8 is the list index, 5 the channel code, 6 the time, 7 the trigger and 4 the type
        // word, all written by FillResetEvents; a text that is not a number throws and is logged.
        if (resetGuard_ || r <= 0 || g.TextMatrix(r, 8).isEmpty())
            return;
        bool ok[4] {};
        const int32_t idx = g.TextMatrix(r, 8).toInt(&ok[0]);
        const int32_t channel = g.TextMatrix(r, 5).toInt(&ok[1]);
        const int32_t time = g.TextMatrix(r, 6).toInt(&ok[2]);
        const int32_t trigger = g.TextMatrix(r, 7).toInt(&ok[3]);
        if (!(ok[0] && ok[1] && ok[2] && ok[3]))
            throw std::runtime_error("the row cannot be read");
        resets_.ResetEvent(idx, g.TextMatrix(r, 4).toStdString(), channel, time, trigger);
    } catch (const std::exception& e) {
        logError("Grid_EventInfo_DblClick", e.what());
    }
}

} // namespace viewer::events
