#pragma once
// The event-server page (menu row 5): the four grids of mail, FTP and alert servers and the
// warning sound; the edit picture of a row opens the event-server dialog on that slot.
#include "setup/events/EventPorts.h"

#include <QFrame>

#include <array>

namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::events {

class EventServerPage : public QFrame {
    Q_OBJECT
public:
    EventServerPage(EventPorts& ports, QWidget* parent);

    void EventListTotalDraw();
    // A left press on grid `kind` at `row` (0 the header) and `column`.
    void Grid_Eventsetting_MouseDown(int kind, int row, int column);

protected:
    void showEvent(QShowEvent* e) override;

private:
    EventPorts& ports_;
    std::array<platform::flexgrid::FlexGrid*, 4> grids_ {};
};

} // namespace setup::events
