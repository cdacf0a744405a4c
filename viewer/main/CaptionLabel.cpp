/*
 * Turns mouse presses, releases and moves on a transparent caption label into pressed, clicked and
 * moved signals, and keeps a text colour in step with the palette.
 */
#include "viewer/main/CaptionLabel.h"

#include <QMouseEvent>

namespace viewer::main {

CaptionLabel::CaptionLabel(QWidget* parent)
    : QLabel(parent)
{
    setMouseTracking(true);
    setAttribute(Qt::WA_TranslucentBackground);
    setTextColour(QColor(64, 64, 64));
}

void CaptionLabel::setTextColour(QColor colour)
{
    colour_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::WindowText, colour);
    setPalette(p);
}

void CaptionLabel::mousePressEvent(QMouseEvent* e)
{
    emit pressed();
    QLabel::mousePressEvent(e);
}

void CaptionLabel::mouseReleaseEvent(QMouseEvent* e)
{
    // A release outside the label's rectangle, after dragging off it, emits no clicked.
    if (rect().contains(e->position().toPoint()))
        emit clicked();
    QLabel::mouseReleaseEvent(e);
}

void CaptionLabel::mouseMoveEvent(QMouseEvent* e)
{
    emit moved();
    QLabel::mouseMoveEvent(e);
}

} // namespace viewer::main
