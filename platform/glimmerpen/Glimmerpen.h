#pragma once
// The drawing control of the analytics page: shows the live picture a protocol session
// attaches and lets the operator draw over it the motion mask (32 x 24 cells), up to three
// rectangles and up to three lines with their crossing direction as arrows. Members keep the
// callers' names (dispatch ids in brackets) and answer through Invoke by id or by name too.
//
// Threads: members on the owner's (user-interface) thread, except AttachPicture, which any
// thread may call. SelROIChange is raised only for the operator's edits, never for loads.
//
// Mouse: motion grid, left press paints or clears cells along the drag; rectangles and
// lines, a left drag draws one, a right click removes the one under the pointer; a double
// click on a line turns its direction (1, 2, both).
#include "platform/glimmerpen/GlimmerpenDrawing.h"
#include "platform/glimmerpen/PictureMailbox.h"
#include "platform/zephyrix/VideoDisplay.h"

#include <QImage>
#include <QVariant>
#include <QWidget>

#include <optional>
#include <utility>

namespace platform::glimmerpen {

class Glimmerpen : public QWidget, public platform::zephyrix::VideoDisplay {
    Q_OBJECT
public:
    explicit Glimmerpen(QWidget* parent = nullptr);

    void SetColor(int which, int red, int green, int blue); // [3] the drawing's colour; `which` is accepted
    void ShowRectangles(int on); // [6]
    int SetDrawMode(int mode); // [8] 0 none, 1 motion grid, 2 rectangles, 4 lines; -1 for others
    void ShowMotionMask(int on); // [9]
    QString MotionMask() const; // [19] 24 rows of 32 cells, each followed by ","
    QString Rectangles() const; // [20] four bare numbers per rectangle
    int LoadMotionMask(const QString& text); // [30] 0, or -1 when refused
    int LoadRectangles(const QString& text); // [31] "(x1,y1,x2,y2)," each; 0, or -1 when refused
    int RectangleCount() const; // [44]
    void ShowLines(int on); // [46]
    QString Lines() const; // [49] "(x1,y1,x2,y2,direction)," each
    int LoadLines(const QString& text); // [50] 0, or -1 when refused
    void SelectLine(int line); // [69] 1..3 marks a line, 0 none

    // A member by dispatch id or name; an invalid QVariant for an unknown one or missing
    // arguments.
    QVariant Invoke(int dispatchId, const QVariantList& args = {});
    QVariant Invoke(const QString& name, const QVariantList& args = {});

    // The live picture, from the protocol control or any thread. Edits are taken only while
    // a picture is shown.
    void AttachPicture(QImage picture) override;
    void DetachPicture() override; // owner's thread
    bool hasPicture() const { return drawing_.hasPicture; }
    const GlimmerpenDrawing& drawing() const { return drawing_; }

signals:
    void SelROIChange(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void takePicture();
    QPoint toUnits(QPointF pos) const;
    QPointF toWidget(int32_t x, int32_t y) const;
    std::pair<std::size_t, std::size_t> cellAt(QPointF pos) const; // row, column of the mask
    void paintCellAt(QPointF pos);
    void changed(); // the operator changed the drawing
    QString currentText() const;

    GlimmerpenDrawing drawing_;
    PictureMailbox mailbox_;
    QImage picture_;
    std::optional<QPoint> dragStart_, dragEnd_; // control units
    bool paintValue_ = true;
    bool strokeChanged_ = false;
};

} // namespace platform::glimmerpen
