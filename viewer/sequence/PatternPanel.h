#pragma once
// The pattern page of the main viewer's side panel: the user's saved layouts and the save
// and delete buttons. The panel takes the page's built controls by name; their placement is
// the form's.
#include <QObject>
#include <QPixmap>

#include <array>

class QLabel;
class QWidget;

namespace platform::flexgrid {
class FlexGrid;
}

namespace viewer::sequence {

class PatternPanel : public QObject {
    Q_OBJECT
public:
    explicit PatternPanel(QWidget& page);

    platform::flexgrid::FlexGrid& grid() const { return *grid_; }
    void ChangeLanguage();
    // The buttons at rest (the pointer left them).
    void ButtonsAtRest();
    // Picture n of the buttons (13 save, 14 save under the mouse, 15 delete, 16 delete under
    // the mouse).
    static QPixmap ButtonPicture(int n);

private:
    platform::flexgrid::FlexGrid* grid_ = nullptr;
    std::array<QLabel*, 2> buttons_ {};
};

} // namespace viewer::sequence
