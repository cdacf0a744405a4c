#pragma once
// A caption label of the window's design (menu entries, side tabs): transparent, with a
// text colour of its own and the click, press and move events the handlers take.
#include <QLabel>

namespace viewer::main {

class CaptionLabel : public QLabel {
    Q_OBJECT
public:
    explicit CaptionLabel(QWidget* parent = nullptr);
    QColor textColour() const { return colour_; }
    void setTextColour(QColor colour);

signals:
    void clicked();
    void pressed();
    void moved();

protected:
    void mousePressEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;

private:
    QColor colour_;
};

} // namespace viewer::main
