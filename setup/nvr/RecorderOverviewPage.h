#pragma once
// The recorder overview (menu row 1): the saved recorders with their modify and remove
// cells, and Add, which opens the recorder form's wizard while fewer than 16 recorders are
// configured. The grid is redrawn from the saved table after every action.
#include "setup/nvr/RecorderPages.h"

#include <QFrame>

class QPushButton;

namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::nvr {

class RecorderOverviewPage : public QFrame {
    Q_OBJECT
public:
    RecorderOverviewPage(NvrPorts& ports, QWidget* parent);

    void Grid_KDTsList_Draw();
    void lbAdd_Click();
    // A left click on column 6 (modify) or 7 (remove) of recorder `number`.
    void Modify(int16_t number);
    void Remove(int16_t number);

private:
    NvrPorts& ports_;
    platform::flexgrid::FlexGrid* grid_ = nullptr;
};

} // namespace setup::nvr
