/*
 * Widget that shows a live picture and lets the operator edit the GlimmerpenDrawing over it,
 * turning mouse input into calls on the free edit functions and painting the mask, rectangles,
 * lines and a dashed drag preview. Pictures arrive through the PictureMailbox from any thread and
 * are taken on the widget's thread by a queued takePicture. DetachPicture empties both the slot
 * and the shown picture, which also stops edits. Callers reach members directly or through Invoke,
 * by name via kMembers or by dispatch id. Loads and setters only repaint; operator edits go
 * through changed, which emits SelROIChange with the text of the active draw mode.
 */
#include "platform/glimmerpen/Glimmerpen.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace platform::glimmerpen {

namespace {

namespace vf = common::viewformats;

// Pick radius in widget pixels, converted to control units per axis with toUnits: on a 640 x 480
// widget with 10000 units it becomes 94 x 125 units.
constexpr int kPickPixels = 6; // how near a click must come to a line
// Arrow size in pixels: each crossing arrow's shaft is twice this long, and its head reaches back
// this far and spreads half this to each side.
constexpr double kArrowPixels = 14.0;
// Alpha of the filled mask cells, so the picture stays visible under them.
constexpr int kMaskAlpha = 90;

QString text(const std::string& s)
{
    return QString::fromStdString(s);
}

struct MemberName {
    int id;
    const char* name;
};
// Name-to-id table for Invoke by name; each id must match a case in Invoke by id.
constexpr MemberName kMembers[] = { { 3, "SetColor" }, { 6, "ShowRectangles" }, { 8, "SetDrawMode" },
    { 9, "ShowMotionMask" }, { 19, "MotionMask" }, { 20, "Rectangles" }, { 30, "LoadMotionMask" },
    { 31, "LoadRectangles" }, { 44, "RectangleCount" }, { 46, "ShowLines" }, { 49, "Lines" },
    { 50, "LoadLines" }, { 69, "SelectLine" } };

} // namespace

Glimmerpen::Glimmerpen(QWidget* parent)
    : QWidget(parent)
{
    // Opaque painting means paintEvent must cover the whole rectangle itself, which it does by
    // filling black first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // Without tracking, moves arrive only while a button is held.
    setMouseTracking(false);
}

void Glimmerpen::SetColor(int, int red, int green, int blue)
{
    // The first argument is ignored; each component is clamped, so 300 becomes 255 and -4 becomes
    // 0.
    drawing_.color = { std::clamp(red, 0, 255), std::clamp(green, 0, 255), std::clamp(blue, 0, 255) };
    update();
}

void Glimmerpen::ShowRectangles(int on)
{
    drawing_.showRects = on != 0;
    update();
}

int Glimmerpen::SetDrawMode(int mode)
{
    // Drops an unfinished drag so it cannot complete as a shape of the new mode.
    dragStart_.reset();
    // The mode changes even without a picture; a refused mode leaves the old one in place.
    return glimmerpen::SetDrawMode(drawing_, mode) ? 0 : -1;
}

void Glimmerpen::ShowMotionMask(int on)
{
    drawing_.showMask = on != 0;
    update();
}

QString Glimmerpen::MotionMask() const
{
    return text(WriteMotionMaskText(drawing_.mask));
}
QString Glimmerpen::Rectangles() const
{
    // Answers in the bare-number form of WriteRectangleNumbers, four numbers per rectangle with no
    // brackets.
    return text(WriteRectangleNumbers(drawing_.rects));
}
QString Glimmerpen::Lines() const
{
    return text(WriteLinesText(drawing_.lines));
}
int Glimmerpen::RectangleCount() const
{
    return static_cast<int>(drawing_.rects.size());
}

int Glimmerpen::LoadMotionMask(const QString& t)
{
    // Loads repaint whatever the result and raise no SelROIChange; a refused text leaves the
    // drawing as it was.
    const int r = glimmerpen::LoadMotionMask(drawing_, t.toStdString());
    update();
    return r;
}

int Glimmerpen::LoadRectangles(const QString& t)
{
    const int r = glimmerpen::LoadRectangles(drawing_, t.toStdString());
    update();
    return r;
}

void Glimmerpen::ShowLines(int on)
{
    drawing_.showLines = on != 0;
    update();
}

int Glimmerpen::LoadLines(const QString& t)
{
    const int r = glimmerpen::LoadLines(drawing_, t.toStdString());
    update();
    return r;
}

void Glimmerpen::SelectLine(int line)
{
    drawing_.selectedLine = line >= 1 && line <= int(drawing_.lines.size()) ? line : 0;
    update();
}

QVariant Glimmerpen::Invoke(const QString& name, const QVariantList& args)
{
    // Linear search of kMembers; an unknown name gives an invalid QVariant.
    for (const auto& m : kMembers)
        if (name == QLatin1String(m.name))
            return Invoke(m.id, args);
    return {};
}

QVariant Glimmerpen::Invoke(int dispatchId, const QVariantList& args)
{
    // Members needing arguments answer an invalid QVariant when too few are given; extra arguments
    // are ignored, and void members answer 0.
    const auto need = [&args](qsizetype n) { return args.size() >= n; };
    switch (dispatchId) {
    case 3:
        if (!need(4))
            return {};
        SetColor(args[0].toInt(), args[1].toInt(), args[2].toInt(), args[3].toInt());
        return 0;
    case 6:
        if (!need(1))
            return {};
        ShowRectangles(args[0].toInt());
        return 0;
    case 8:
        return need(1) ? QVariant(SetDrawMode(args[0].toInt())) : QVariant();
    case 9:
        if (!need(1))
            return {};
        ShowMotionMask(args[0].toInt());
        return 0;
    case 19:
        return MotionMask();
    case 20:
        return Rectangles();
    case 30:
        return need(1) ? QVariant(LoadMotionMask(args[0].toString())) : QVariant();
    case 31:
        return need(1) ? QVariant(LoadRectangles(args[0].toString())) : QVariant();
    case 44:
        return RectangleCount();
    case 46:
        if (!need(1))
            return {};
        ShowLines(args[0].toInt());
        return 0;
    case 49:
        return Lines();
    case 50:
        return need(1) ? QVariant(LoadLines(args[0].toString())) : QVariant();
    case 69:
        if (!need(1))
            return {};
        SelectLine(args[0].toInt());
        return 0;
    default:
        return {};
    }
}

void Glimmerpen::AttachPicture(QImage picture)
{
    // A null image is ignored, so a picture already shown stays.
    if (picture.isNull())
        return;
    // put answers true only when no wake-up is outstanding, so a burst of frames queues a single
    // takePicture onto this widget's thread, which then takes the newest.
    if (mailbox_.put(std::move(picture)))
        QMetaObject::invokeMethod(this, &Glimmerpen::takePicture, Qt::QueuedConnection);
}

void Glimmerpen::DetachPicture()
{
    // A picture waiting in the slot is dropped; a takePicture already queued then finds nothing
    // and the picture stays cleared.
    mailbox_.clear();
    picture_ = {};
    drawing_.hasPicture = false;
    dragStart_.reset();
    update();
}

void Glimmerpen::takePicture()
{
    if (auto p = mailbox_.take()) {
        picture_ = std::move(*p);
        drawing_.hasPicture = true;
        update();
    }
}

QPoint Glimmerpen::toUnits(QPointF pos) const
{
    // Scales widget pixels to 0..kControlUnits per axis, with the size floored at 1 to avoid
    // dividing by zero: at 640 pixels wide x 320 gives 5000, and points dragged outside the widget
    // are clamped.
    const double w = std::max(width(), 1), h = std::max(height(), 1);
    return { std::clamp(int(std::lround(pos.x() * kControlUnits / w)), 0, kControlUnits),
        std::clamp(int(std::lround(pos.y() * kControlUnits / h)), 0, kControlUnits) };
}

QPointF Glimmerpen::toWidget(int32_t x, int32_t y) const
{
    // The inverse of toUnits, unrounded and unclamped: on a 640-pixel width, x 5000 maps back to
    // 320.0.
    return { double(x) * width() / kControlUnits, double(y) * height() / kControlUnits };
}

QString Glimmerpen::currentText() const
{
    // The text of the kind being drawn; with no draw mode the signal carries an empty string.
    switch (drawing_.drawMode) {
    case DrawMode::MotionGrid:
        return MotionMask();
    case DrawMode::Rectangles:
        return Rectangles();
    case DrawMode::Lines:
        return Lines();
    default:
        return {};
    }
}

void Glimmerpen::changed()
{
    update();
    // Raised only from operator edits, carrying the whole text of the edited kind.
    emit SelROIChange(currentText());
}

std::pair<std::size_t, std::size_t> Glimmerpen::cellAt(QPointF pos) const
{
    const double w = std::max(width(), 1), h = std::max(height(), 1);
    // Truncates to the cell under the point, row first: on a 640 x 480 widget with 32 x 24 cells,
    // (100, 479) falls in row 23, column 5, and the clamp keeps edge and outside points in range.
    return { std::size_t(std::clamp(int(pos.y() * vf::kGridRows / h), 0, int(vf::kGridRows) - 1)),
        std::size_t(std::clamp(int(pos.x() * vf::kGridColumns / w), 0, int(vf::kGridColumns) - 1)) };
}

void Glimmerpen::paintCellAt(QPointF pos)
{
    const auto [row, col] = cellAt(pos);
    // PaintCell refuses cells already at paintValue_, so strokeChanged_ records only real changes.
    if (PaintCell(drawing_, row, col, paintValue_)) {
        strokeChanged_ = true;
        update();
    }
}

void Glimmerpen::mousePressEvent(QMouseEvent* event)
{
    if (!drawing_.hasPicture)
        return;
    const QPoint u = toUnits(event->position());
    if (event->button() == Qt::LeftButton) {
        if (drawing_.drawMode == DrawMode::MotionGrid) {
            const auto [row, col] = cellAt(event->position());
            // The stroke's value is the opposite of the first cell: pressing on a set cell clears
            // along the drag, pressing on a clear cell sets.
            paintValue_ = !drawing_.mask[row].test(col);
            // Reset so the release emits only for changes made by this stroke.
            strokeChanged_ = false;
            paintCellAt(event->position());
        } else if (drawing_.drawMode == DrawMode::Rectangles || drawing_.drawMode == DrawMode::Lines) {
            // Both ends start at the press so the dashed preview appears at once; the shape is
            // added on release.
            dragStart_ = dragEnd_ = u;
        }
    } else if (event->button() == Qt::RightButton) {
        if (drawing_.drawMode == DrawMode::Rectangles) {
            // RectangleAt picks the topmost rectangle under the point; RemoveRectangle checks the
            // picture and mode again.
            if (const auto i = RectangleAt(drawing_, u.x(), u.y()); i && RemoveRectangle(drawing_, *i))
                changed();
        } else if (drawing_.drawMode == DrawMode::Lines) {
            // The pixel tolerance is converted per axis, since control units stretch differently
            // across width and height.
            const auto tol = toUnits(QPointF(kPickPixels, kPickPixels));
            if (const auto i = LineNear(drawing_, u.x(), u.y(), tol.x(), tol.y());
                i && RemoveLine(drawing_, *i))
                changed();
        }
    }
}

void Glimmerpen::mouseMoveEvent(QMouseEvent* event)
{
    // Right-button drags are ignored here.
    if (!drawing_.hasPicture || !(event->buttons() & Qt::LeftButton))
        return;
    if (drawing_.drawMode == DrawMode::MotionGrid) {
        paintCellAt(event->position());
    } else if (dragStart_) {
        dragEnd_ = toUnits(event->position());
        update();
    }
}

void Glimmerpen::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !drawing_.hasPicture)
        return;
    if (drawing_.drawMode == DrawMode::MotionGrid) {
        // Clears the flag while testing it, so one SelROIChange is emitted per stroke and none for
        // a stroke that changed no cell.
        if (std::exchange(strokeChanged_, false))
            changed();
        return;
    }
    // There is no drag when the press happened in another mode or SetDrawMode dropped it.
    if (!dragStart_)
        return;
    const QPoint a = *dragStart_, b = toUnits(event->position());
    dragStart_.reset();
    dragEnd_.reset();
    // New lines count crossings both ways; the add functions order, clamp and check the ends.
    const bool added = drawing_.drawMode == DrawMode::Rectangles
        ? AddRectangle(drawing_, { a.x(), a.y(), b.x(), b.y() })
        : AddLine(drawing_, { a.x(), a.y(), b.x(), b.y(), kBothDirections });
    // A refused shape (zero area or length, or already at the maximum) still repaints to remove
    // the preview.
    if (added)
        changed();
    else
        update();
}

void Glimmerpen::mouseDoubleClickEvent(QMouseEvent* event)
{
    // The first click of a double click arrives as a press and release without movement, which
    // AddLine refuses as a line of no length, so only the direction turns.
    if (!drawing_.hasPicture || drawing_.drawMode != DrawMode::Lines || event->button() != Qt::LeftButton)
        return;
    const QPoint u = toUnits(event->position());
    const auto tol = toUnits(QPointF(kPickPixels, kPickPixels));
    if (const auto i = LineNear(drawing_, u.x(), u.y(), tol.x(), tol.y());
        i && CycleLineDirection(drawing_, *i))
        changed();
}

void Glimmerpen::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), Qt::black);
    // The picture is stretched to the widget, so control units land on the same place in it
    // whatever the widget's aspect.
    if (!picture_.isNull())
        p.drawImage(rect(), picture_);
    const QColor pen(drawing_.color.red, drawing_.color.green, drawing_.color.blue);
    // Cell size in pixels: 640 / 32 gives 20 wide, 480 / 24 gives 20 high.
    const double cw = double(width()) / vf::kGridColumns, ch = double(height()) / vf::kGridRows;
    if (drawing_.showMask) {
        QColor fill = pen;
        fill.setAlpha(kMaskAlpha);
        for (std::size_t r = 0; r < vf::kGridRows; ++r)
            for (std::size_t c = 0; c < vf::kGridColumns; ++c)
                if (drawing_.mask[r].test(c))
                    p.fillRect(QRectF(c * cw, r * ch, cw, ch), fill);
        // Faint grid drawn with a cosmetic pen (width 0), one pixel wide at any scale.
        p.setPen(QPen(QColor(255, 255, 255, 60), 0));
        for (std::size_t c = 1; c < vf::kGridColumns; ++c)
            p.drawLine(QPointF(c * cw, 0), QPointF(c * cw, height()));
        for (std::size_t r = 1; r < vf::kGridRows; ++r)
            p.drawLine(QPointF(0, r * ch), QPointF(width(), r * ch));
    }
    p.setRenderHint(QPainter::Antialiasing);
    if (drawing_.showRects) {
        p.setPen(QPen(pen, 2));
        p.setBrush(Qt::NoBrush);
        for (const auto& q : drawing_.rects)
            p.drawRect(QRectF(toWidget(q.x1, q.y1), toWidget(q.x2, q.y2)));
    }
    if (drawing_.showLines) {
        for (std::size_t i = 0; i < drawing_.lines.size(); ++i) {
            const auto& l = drawing_.lines[i];
            const QPointF a = toWidget(l.x1, l.y1), b = toWidget(l.x2, l.y2);
            // Line i is shown as i + 1 to match SelectLine's 1-based numbers.
            p.setPen(QPen(pen, int(i) + 1 == drawing_.selectedLine ? 4 : 2));
            p.drawLine(a, b);
            // Arrows across the middle: bit 1 to the left of a->b, bit 2 to the right.
            const QPointF mid = (a + b) / 2, v = b - a;
            const double len = std::hypot(v.x(), v.y());
            // Skips arrows for a line whose ends coincide, which loaded text can give, avoiding a
            // division by zero.
            if (len <= 0)
                continue;
            // Unit normal to a->b; side 1 uses it and side -1 its opposite.
            const QPointF n(v.y() / len, -v.x() / len);
            for (const auto& [bit, side] : { std::pair { 1, 1.0 }, std::pair { 2, -1.0 } }) {
                if (!(l.direction & bit))
                    continue;
                // The tip lies 28 pixels from the middle; the head lines reach 14 pixels back
                // towards the line and 7 pixels to each side along it.
                const QPointF tip = mid + n * side * kArrowPixels * 2;
                const QPointF along = v / len * (kArrowPixels / 2);
                const QPointF back = tip - n * side * kArrowPixels;
                p.drawLine(mid, tip);
                p.drawLine(tip, back + along);
                p.drawLine(tip, back - along);
            }
        }
    }
    // A preview is shown only while dragging in rectangle or line mode, and follows dragEnd_.
    if (dragStart_ && dragEnd_) {
        p.setPen(QPen(pen, 1, Qt::DashLine));
        const QPointF a = toWidget(dragStart_->x(), dragStart_->y()),
                      b = toWidget(dragEnd_->x(), dragEnd_->y());
        if (drawing_.drawMode == DrawMode::Rectangles)
            p.drawRect(QRectF(a, b).normalized());
        else
            p.drawLine(a, b);
    }
}

} // namespace platform::glimmerpen
