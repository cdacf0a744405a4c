#pragma once
// The event lists of a window's side panel: the current events (grid 0, newest first) and
// the alarms that wait for the operator's reset (grid 1; a double click on a row resets it).
// The panel takes the page's built controls by name: its placement is the form's.
#include "viewer/device/DeviceRecords.h"
#include "viewer/events/ResetEvents.h"

#include <QObject>

#include <array>

class QWidget;

namespace platform::flexgrid {
class FlexGrid;
}

namespace viewer::events {

class EventListsPanel : public QObject {
    Q_OBJECT
public:
    // `page` holds Grid_EventInfo_0 and Grid_EventInfo_1.
    EventListsPanel(QWidget& page, ResetEvents& resets);

    platform::flexgrid::FlexGrid& grid(int i) const { return *grids_.at(static_cast<size_t>(i)); }

    void SetUp();
    // The grids fill the page's height (`pageHeight_px`) under their captions.
    void Place(int pageHeight_px, int width_px);
    void ChangeLanguage();

    void UpdateCurrentEventList(const device::CurrentEventList& list);
    void RefreshResetList();
    // Grid `index`'s press at `y_twips`, and its double click (only the reset list reacts).
    void MouseDown(int index, int y_twips);
    void DblClick(int index);

private:
    std::array<platform::flexgrid::FlexGrid*, 2> grids_ {};
    ResetEvents& resets_;
    bool resetGuard_ = false;
};

} // namespace viewer::events
