#pragma once
// The live-sequence page of the main viewer's side panel: the dwell box, the modes, the
// recorder list and the start button, with the 999 ms sequence timer. Opening the page
// keeps the grid's layout; leaving it stops the sequence and brings that layout back.
// The panel takes the page's built controls by name; their placement is the form's.
#include <QObject>

#include <array>

class QGroupBox;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTimer;
class QWidget;

namespace viewer::live {
class LiveGrid;
}

namespace viewer::sequence {

class SequencePanel : public QObject {
    Q_OBJECT
public:
    static constexpr int kTimer_ms = 999;

    SequencePanel(QWidget& page, viewer::live::LiveGrid& grid);

    bool running() const;
    QTimer& timer() const { return *timer_; }

    // The page opens: the grid keeps its layout, the first mode is chosen.
    void Enter();
    // The page closes: the sequence stops and the dwell box is reset; `kept` brings the
    // grid's kept layout back.
    void Leave(bool kept);
    void ChangeLanguage();

private:
    viewer::live::LiveGrid& grid_;
    std::array<QGroupBox*, 2> frames_ {};
    std::array<QRadioButton*, 3> modes_ {};
    QLineEdit* dwell_ = nullptr;
    QPushButton* start_ = nullptr;
    QTimer* timer_ = nullptr;
};

} // namespace viewer::sequence
