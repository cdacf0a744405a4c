/*
 * Wraps a QTableWidget, with its headers hidden, so that fixed rows and columns are ordinary cells
 * that Delegate paints as headers. Sizes are stored in twips beside the pixel sizes Qt uses, so a
 * width or height reads back exactly as it was set. The current cell and selection corner live in
 * row_, col_, rowSel_ and colSel_ rather than in Qt's selection. refreshSelection drops Qt's own
 * current cell and repaints, and Delegate then draws the highlight from those fields. Cell
 * properties create items lazily through ensureItem and keep raw values in custom roles. A filter
 * on the viewport turns mouse and drag events into twip-based signals and also drives column
 * resizing and drag selection.
 */
#include "platform/flexgrid/FlexGrid.h"

#include <QApplication>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>

namespace platform::flexgrid {
namespace {

// Raw values kept beside what Qt draws, so that reading a property gives back what was set.
enum Role : int {
    RoleBack = Qt::UserRole + 1,
    RoleFore,
    RoleAlign,
    RolePicAlign,
    RolePicture,
};

// Width of every newly added column, and the width a column returns to when its twips are set to
// -1.
constexpr int kDefaultColWidthPx = 64;
// Pointer tolerance on each side of a column's right border: with the border at x = 64, any x from
// 61 to 67 grabs it.
constexpr int kResizeGripPx = 3;

// Rounds to the nearest pixel. For example, 3700 twips is 246.67 pixels, which becomes 247.
int twipsToPx(int twips)
{
    return static_cast<int>(std::lround(twips / static_cast<double>(kTwipsPerPixel)));
}

// Codes 0..8 pick the horizontal part by a / 3 and the vertical part by a % 3. For example, 7
// gives horiz[2] and vert[1], which is right and centred. General and any out-of-range code look
// at the text instead: text that parses as a number goes right, and anything else, including empty
// text, goes left.
Qt::Alignment toQtAlignment(int a, const QString& text)
{
    if (a == flexAlignGeneral || a < 0 || a > 9) {
        bool number = false;
        text.trimmed().toDouble(&number);
        return (number ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
    }
    static constexpr Qt::AlignmentFlag horiz[] = { Qt::AlignLeft, Qt::AlignHCenter, Qt::AlignRight };
    static constexpr Qt::AlignmentFlag vert[] = { Qt::AlignTop, Qt::AlignVCenter, Qt::AlignBottom };
    return horiz[a / 3] | vert[a % 3];
}

// Builds a bit mask from the buttons: left is 1, right is 2 and middle is 4. Any other button adds
// nothing.
int vbButton(Qt::MouseButtons b)
{
    int r = 0;
    if (b & Qt::LeftButton)
        r |= 1;
    if (b & Qt::RightButton)
        r |= 2;
    if (b & Qt::MiddleButton)
        r |= 4;
    return r;
}

// Builds a modifier mask: Shift is 1, Ctrl is 2 and Alt is 4.
int vbShift(Qt::KeyboardModifiers m)
{
    int r = 0;
    if (m & Qt::ShiftModifier)
        r |= 1;
    if (m & Qt::ControlModifier)
        r |= 2;
    if (m & Qt::AltModifier)
        r |= 4;
    return r;
}

} // namespace

// Draws fixed cells as headers, pictures at their own alignment, and drops the selection
// colour and focus frame when the grid is told not to show them.
class FlexGrid::Delegate : public QStyledItemDelegate {
public:
    // The delegate is parented to the grid, so Qt deletes it with the grid. grid_ is only read.
    explicit Delegate(FlexGrid* grid)
        : QStyledItemDelegate(grid)
        , grid_(grid)
    {
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        const int r = index.row();
        const int c = index.column();
        // The selection rectangle runs between (row_, col_) and (rowSel_, colSel_) in either
        // direction. With row_ 3 and rowSel_ 1, rows 1 to 3 are inside it.
        const bool current = r == grid_->row_ && c == grid_->col_;
        const bool inRange = r >= std::min(grid_->row_, grid_->rowSel_)
            && r <= std::max(grid_->row_, grid_->rowSel_) && c >= std::min(grid_->col_, grid_->colSel_)
            && c <= std::max(grid_->col_, grid_->colSel_);
        const bool showHighlight
            = grid_->highLight_ == 1 || (grid_->highLight_ == 2 && grid_->view_->hasFocus());
        // The view runs with NoSelection and no current cell, so any state Qt set is dropped. From
        // here on, only the grid's own fields decide the highlight and the focus frame.
        opt.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus);
        // The current cell is never filled with the selection colour; it only gets the focus
        // frame. Fixed cells never show the highlight.
        if (inRange && !current && showHighlight && !grid_->inFixed(r, c))
            opt.state |= QStyle::State_Selected;
        if (current && grid_->focusRect_ != 0 && grid_->view_->hasFocus())
            opt.state |= QStyle::State_HasFocus;
        // A fixed cell takes the button colour unless a cell back colour was set on it.
        if (grid_->inFixed(index.row(), index.column()) && !index.data(Qt::BackgroundRole).isValid())
            p->fillRect(opt.rect, opt.palette.color(QPalette::Button));
        QStyledItemDelegate::paint(p, opt, index);
        // The picture is drawn over the cell's text. Without its own alignment it sits
        // left-centred (code 1). The text passed is empty, so a general code also lands on the
        // left.
        const QVariant pic = index.data(RolePicture);
        if (pic.isValid()) {
            const QPixmap pm = pic.value<QPixmap>();
            const QVariant pa = index.data(RolePicAlign);
            const QRect r = QStyle::alignedRect(
                Qt::LeftToRight, toQtAlignment(pa.isValid() ? pa.toInt() : 1, {}), pm.size(), opt.rect);
            p->drawPixmap(r, pm);
        }
        // Right and bottom edge lines give the fixed cells a header-like border.
        if (grid_->inFixed(index.row(), index.column())) {
            p->save();
            p->setPen(opt.palette.color(QPalette::Mid));
            p->drawLine(opt.rect.topRight(), opt.rect.bottomRight());
            p->drawLine(opt.rect.bottomLeft(), opt.rect.bottomRight());
            p->restore();
        }
    }

private:
    FlexGrid* grid_;
};

// Zero margins make the view fill the control, so the control's size is the grid's size. The
// property vectors are sized to the initial 2 × 2 shape. colAlignment_ and colWidthTwips_ must
// always hold Cols() entries, and rowHeightTwips_ and mergeRow_ must hold Rows() entries, because
// they are indexed without bounds checks.
FlexGrid::FlexGrid(QWidget* parent)
    : QWidget(parent)
    , view_(new QTableWidget(this))
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(view_);
    view_->horizontalHeader()->hide();
    view_->verticalHeader()->hide();
    // A minimum section size of 0 lets a column or row be set to zero width or height.
    view_->horizontalHeader()->setMinimumSectionSize(0);
    view_->verticalHeader()->setMinimumSectionSize(0);
    view_->horizontalHeader()->setDefaultSectionSize(kDefaultColWidthPx);
    view_->verticalHeader()->setDefaultSectionSize(defaultRowHeightPx());
    view_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Qt's own selection is switched off; Delegate paints the selection from the grid's fields
    // instead.
    view_->setSelectionMode(QAbstractItemView::NoSelection);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->setItemDelegate(new Delegate(this));
    view_->setWordWrap(false);
    // Mouse and drag events arrive at the viewport, not at the view, so the filter is installed
    // there. Mouse tracking makes MouseMove fire even with no button held.
    view_->viewport()->installEventFilter(this);
    view_->viewport()->setMouseTracking(true);
    view_->setRowCount(2);
    view_->setColumnCount(2);
    colAlignment_.assign(2, flexAlignGeneral);
    colWidthTwips_.assign(2, -1);
    rowHeightTwips_.assign(2, -1);
    mergeRow_.assign(2, false);
    refreshSelection();
}

FlexGrid::~FlexGrid() = default;

// Font height plus 2 pixels, but never below 16. It is read from the control's font at the moment
// of the call.
int FlexGrid::defaultRowHeightPx() const
{
    return std::max(16, fontMetrics().height() + 2);
}

int FlexGrid::Rows() const
{
    return view_->rowCount();
}
int FlexGrid::Cols() const
{
    return view_->columnCount();
}

// A negative count becomes 0. New rows get the default height and no merge mark. The current row
// and selection row are clamped into range; with zero rows they become 0. If the current row falls
// inside the fixed rows while movable rows exist, both move to the first movable row. For example,
// a 10-row grid at row 8, cut to 3 rows, ends up at row 2.
void FlexGrid::setRows(int rows)
{
    rows = std::max(0, rows);
    view_->setRowCount(rows);
    rowHeightTwips_.resize(static_cast<size_t>(rows), -1);
    mergeRow_.resize(static_cast<size_t>(rows), false);
    fixedRows_ = std::min(fixedRows_, rows);
    row_ = std::clamp(row_, 0, std::max(0, rows - 1));
    rowSel_ = std::clamp(rowSel_, 0, std::max(0, rows - 1));
    if (row_ < fixedRows_ && rows > fixedRows_)
        row_ = rowSel_ = fixedRows_;
    // The spans depend on the shape, so they are rebuilt before the repaint.
    refreshMerges();
    refreshSelection();
}

void FlexGrid::setCols(int cols)
{
    cols = std::max(0, cols);
    const int old = view_->columnCount();
    view_->setColumnCount(cols);
    colAlignment_.resize(static_cast<size_t>(cols), flexAlignGeneral);
    colWidthTwips_.resize(static_cast<size_t>(cols), -1);
    // Only columns added by this call are given the default width; existing columns keep theirs.
    for (int c = old; c < cols; ++c)
        view_->setColumnWidth(c, kDefaultColWidthPx);
    fixedCols_ = std::min(fixedCols_, cols);
    col_ = std::clamp(col_, 0, std::max(0, cols - 1));
    colSel_ = std::clamp(colSel_, 0, std::max(0, cols - 1));
    if (col_ < fixedCols_ && cols > fixedCols_)
        col_ = colSel_ = fixedCols_;
    refreshMerges();
    refreshSelection();
}

// Only the count is clamped to [0, Rows()]. The current cell is left where it is.
void FlexGrid::setFixedRows(int n)
{
    fixedRows_ = std::clamp(n, 0, Rows());
    view_->viewport()->update();
}

void FlexGrid::setFixedCols(int n)
{
    fixedCols_ = std::clamp(n, 0, Cols());
    view_->viewport()->update();
}

void FlexGrid::setWidth(int twips)
{
    resize(std::max(0, twipsToPx(twips)), height());
}
void FlexGrid::setHeight(int twips)
{
    resize(width(), std::max(0, twipsToPx(twips)));
}

// A stored twip value is returned exactly. Otherwise the current pixel height × 15 is returned. A
// row out of range reads 0.
int FlexGrid::RowHeight(int row) const
{
    if (row < 0 || row >= Rows())
        return 0;
    const int t = rowHeightTwips_[static_cast<size_t>(row)];
    return t >= 0 ? t : view_->rowHeight(row) * kTwipsPerPixel;
}

void FlexGrid::setRowHeight(int row, int twips)
{
    if (row < 0 || row >= Rows())
        return;
    // Any negative value is stored as -1 and brings back the default pixel height.
    rowHeightTwips_[static_cast<size_t>(row)] = twips < 0 ? -1 : twips;
    view_->setRowHeight(row, twips < 0 ? defaultRowHeightPx() : twipsToPx(twips));
}

int FlexGrid::ColWidth(int col) const
{
    if (col < 0 || col >= Cols())
        return 0;
    const int t = colWidthTwips_[static_cast<size_t>(col)];
    // For example, 5508 twips is drawn as 367 pixels but still reads 5508 here.
    return t >= 0 ? t : view_->columnWidth(col) * kTwipsPerPixel;
}

void FlexGrid::setColWidth(int col, int twips)
{
    if (col < 0 || col >= Cols())
        return;
    colWidthTwips_[static_cast<size_t>(col)] = twips < 0 ? -1 : twips;
    view_->setColumnWidth(col, twips < 0 ? kDefaultColWidthPx : twipsToPx(twips));
}

int FlexGrid::ColAlignment(int col) const
{
    return col >= 0 && col < Cols() ? colAlignment_[static_cast<size_t>(col)] : flexAlignGeneral;
}

void FlexGrid::setColAlignment(int col, int alignment)
{
    if (col < 0 || col >= Cols())
        return;
    colAlignment_[static_cast<size_t>(col)] = alignment;
    applyRowAlignments(col);
}

bool FlexGrid::validCell(int row, int col) const
{
    return row >= 0 && col >= 0 && row < Rows() && col < Cols();
}

QTableWidgetItem* FlexGrid::item(int row, int col) const
{
    return validCell(row, col) ? view_->item(row, col) : nullptr;
}

// Cells have no item until a property is written to them. A new item gets the column alignment
// right away. An invalid cell gives nullptr, so every setter that goes through here ignores cells
// out of range.
QTableWidgetItem* FlexGrid::ensureItem(int row, int col)
{
    if (!validCell(row, col))
        return nullptr;
    if (auto* it = view_->item(row, col))
        return it;
    auto* it = new QTableWidgetItem; // owned by the table
    view_->setItem(row, col, it);
    applyAlignment(row, col);
    return it;
}

// The cell's own alignment wins over the column's. This must be recomputed whenever the text
// changes, because the general alignment depends on whether the text is a number.
void FlexGrid::applyAlignment(int row, int col)
{
    auto* it = item(row, col);
    if (!it)
        return;
    const QVariant own = it->data(RoleAlign);
    const int a = own.isValid() ? own.toInt() : ColAlignment(col);
    it->setTextAlignment(toQtAlignment(a, it->text()));
}

// Cells without an item are skipped by applyAlignment. They pick up the alignment when ensureItem
// creates them.
void FlexGrid::applyRowAlignments(int col)
{
    for (int r = 0; r < Rows(); ++r)
        applyAlignment(r, col);
}

// Moving the current row collapses the selection back to that row. setRowSel moves only the far
// corner.
void FlexGrid::setRow(int row)
{
    if (row < 0 || row >= Rows())
        return;
    row_ = rowSel_ = row;
    refreshSelection();
}

void FlexGrid::setCol(int col)
{
    if (col < 0 || col >= Cols())
        return;
    col_ = colSel_ = col;
    refreshSelection();
}

void FlexGrid::setRowSel(int row)
{
    if (row >= 0 && row < Rows()) {
        rowSel_ = row;
        refreshSelection();
    }
}

void FlexGrid::setColSel(int col)
{
    if (col >= 0 && col < Cols()) {
        colSel_ = col;
        refreshSelection();
    }
}

// rowAt(0) is -1 when no row lies at the top of the viewport. The result is never less than
// fixedRows_.
int FlexGrid::TopRow() const
{
    const int r = view_->rowAt(0);
    return r < 0 ? fixedRows_ : std::max(r, fixedRows_);
}

void FlexGrid::setTopRow(int row)
{
    // scrollToItem needs an item, so this creates one in column 0 of the target row if it is
    // empty.
    if (row >= 0 && row < Rows())
        view_->scrollToItem(ensureItem(row, 0), QAbstractItemView::PositionAtTop);
}

void FlexGrid::refreshSelection()
{
    // Qt's current cell and selection are cleared so the view shows nothing of its own. The
    // repaint then lets Delegate redraw from row_, col_, rowSel_ and colSel_.
    view_->setCurrentCell(-1, -1);
    view_->clearSelection();
    view_->viewport()->update();
}

int FlexGrid::CellAlignment() const
{
    auto* it = item(row_, col_);
    const QVariant v = it ? it->data(RoleAlign) : QVariant();
    return v.isValid() ? v.toInt() : ColAlignment(col_);
}

void FlexGrid::setCellAlignment(int alignment)
{
    if (auto* it = ensureItem(row_, col_)) {
        it->setData(RoleAlign, alignment);
        applyAlignment(row_, col_);
    }
}

OleColor FlexGrid::CellBackColor() const
{
    auto* it = item(row_, col_);
    // The raw OleColor is kept in RoleBack, so a system colour reads back as its code (for example
    // 0x80000005) rather than as the resolved colour. A cell with no colour of its own reads 0.
    return it && it->data(RoleBack).isValid() ? it->data(RoleBack).toUInt() : 0;
}

void FlexGrid::setCellBackColor(OleColor color)
{
    if (auto* it = ensureItem(row_, col_)) {
        it->setData(RoleBack, color);
        // A system colour is resolved against the view's palette at the time of this call.
        it->setBackground(toQColor(color, view_->palette()));
    }
}

OleColor FlexGrid::CellForeColor() const
{
    auto* it = item(row_, col_);
    return it && it->data(RoleFore).isValid() ? it->data(RoleFore).toUInt() : 0;
}

void FlexGrid::setCellForeColor(OleColor color)
{
    if (auto* it = ensureItem(row_, col_)) {
        it->setData(RoleFore, color);
        it->setForeground(toQColor(color, view_->palette()));
    }
}

namespace {
// A cell without its own font reports the control's font, so untouched cells follow setGridFont.
QFont cellFont(const QTableWidgetItem* it, const QFont& gridFont)
{
    return it && it->data(Qt::FontRole).isValid() ? it->font() : gridFont;
}
} // namespace

QString FlexGrid::CellFontName() const
{
    return cellFont(item(row_, col_), font()).family();
}
bool FlexGrid::CellFontBold() const
{
    return cellFont(item(row_, col_), font()).bold();
}
bool FlexGrid::CellFontItalic() const
{
    return cellFont(item(row_, col_), font()).italic();
}
double FlexGrid::CellFontSize() const
{
    return cellFont(item(row_, col_), font()).pointSizeF();
}

void FlexGrid::setCellFontName(const QString& name)
{
    if (auto* it = ensureItem(row_, col_)) {
        // Starting from the effective font means each setter changes only its own attribute. Bold
        // set earlier survives a later size change.
        QFont f = cellFont(it, font());
        f.setFamily(name);
        it->setFont(f);
    }
}

void FlexGrid::setCellFontBold(bool bold)
{
    if (auto* it = ensureItem(row_, col_)) {
        QFont f = cellFont(it, font());
        f.setBold(bold);
        it->setFont(f);
    }
}

void FlexGrid::setCellFontItalic(bool italic)
{
    if (auto* it = ensureItem(row_, col_)) {
        QFont f = cellFont(it, font());
        f.setItalic(italic);
        it->setFont(f);
    }
}

void FlexGrid::setCellFontSize(double points)
{
    // Sizes of zero or less are ignored.
    if (points <= 0)
        return;
    if (auto* it = ensureItem(row_, col_)) {
        QFont f = cellFont(it, font());
        f.setPointSizeF(points);
        it->setFont(f);
    }
}

QPixmap FlexGrid::CellPicture() const
{
    auto* it = item(row_, col_);
    return it ? it->data(RolePicture).value<QPixmap>() : QPixmap();
}

void FlexGrid::setCellPicture(const QPixmap& picture)
{
    // A null pixmap removes the role, so the delegate stops drawing a picture in that cell.
    if (auto* it = ensureItem(row_, col_))
        it->setData(RolePicture, picture.isNull() ? QVariant() : QVariant::fromValue(picture));
}

int FlexGrid::CellPictureAlignment() const
{
    auto* it = item(row_, col_);
    return it && it->data(RolePicAlign).isValid() ? it->data(RolePicAlign).toInt() : flexAlignLeftCenter;
}

void FlexGrid::setCellPictureAlignment(int alignment)
{
    if (auto* it = ensureItem(row_, col_)) {
        it->setData(RolePicAlign, alignment);
        view_->viewport()->update();
    }
}

QString FlexGrid::TextMatrix(int row, int col) const
{
    auto* it = item(row, col);
    return it ? it->text() : QString();
}

void FlexGrid::setTextMatrix(int row, int col, const QString& text)
{
    // Writes to a cell out of range do nothing.
    if (auto* it = ensureItem(row, col)) {
        it->setText(text);
        applyAlignment(row, col);
        // Merges are recomputed only when merging is on and this row is marked, because only then
        // can the text change a span.
        if (mergeCells_ != 0 && mergeRow_[static_cast<size_t>(row)])
            refreshMerges();
    }
}

// Deleting the items removes texts, colours, fonts, pictures and own alignments. Column
// alignments, sizes and merge marks stay. The spans stay cleared until a later call runs
// refreshMerges.
void FlexGrid::Clear()
{
    view_->clearContents();
    view_->clearSpans();
}

void FlexGrid::setRedraw(bool on)
{
    redraw_ = on;
    // When drawing is switched back on, the whole viewport is repainted once.
    view_->setUpdatesEnabled(on);
    if (on)
        view_->viewport()->update();
}

void FlexGrid::setScrollBars(int mode)
{
    scrollBars_ = mode;
    // Bit 1 controls the horizontal bar and bit 2 the vertical one, so mode 3 shows both as
    // needed.
    view_->setHorizontalScrollBarPolicy((mode & 1) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    view_->setVerticalScrollBarPolicy((mode & 2) ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
}

void FlexGrid::setScrollTrack(bool on)
{
    scrollTrack_ = on;
} // Qt scrolls while the thumb is dragged anyway

void FlexGrid::setMergeCells(int mode)
{
    mergeCells_ = mode;
    refreshMerges();
}

bool FlexGrid::MergeRow(int row) const
{
    return row >= 0 && row < Rows() && mergeRow_[static_cast<size_t>(row)];
}

void FlexGrid::setMergeRow(int row, bool on)
{
    if (row < 0 || row >= Rows())
        return;
    mergeRow_[static_cast<size_t>(row)] = on;
    refreshMerges();
}

// Neighbouring cells of a marked row that hold the same text show as one cell.
void FlexGrid::refreshMerges()
{
    // Old spans are removed first, so a run that has since broken does not keep its merge.
    view_->clearSpans();
    if (mergeCells_ == 0)
        return;
    for (int r = 0; r < Rows(); ++r) {
        if (!mergeRow_[static_cast<size_t>(r)])
            continue;
        int start = 0;
        // c runs one step past the last column, which closes the final run. For example, with the
        // texts NVR NVR other NVR, the run at 0 closes at c = 2 with span 2, and the last run
        // closes at c = 4 with length 1, so no span is made for it. Cells with no item read as
        // empty text, so neighbouring empty cells merge too.
        for (int c = 1; c <= Cols(); ++c) {
            if (c < Cols() && TextMatrix(r, c) == TextMatrix(r, start))
                continue;
            if (c - start > 1)
                view_->setSpan(r, start, 1, c - start);
            start = c;
        }
    }
}

void FlexGrid::setAllowUserResizing(int mode)
{
    // Only bit 1, column resizing, is read, in resizeColumnAt.
    allowUserResizing_ = mode;
}
void FlexGrid::setSelectionMode(int mode)
{
    selectionMode_ = mode;
}

void FlexGrid::setHighLight(int mode)
{
    highLight_ = mode;
    view_->viewport()->update();
}

void FlexGrid::setFocusRect(int mode)
{
    focusRect_ = mode;
    view_->viewport()->update();
}

void FlexGrid::setAppearance(int mode)
{
    appearance_ = mode;
    // Mode 0 gives a plain box frame; any other value gives the style's panel.
    view_->setFrameShape(mode == 0 ? QFrame::Box : QFrame::StyledPanel);
}

void FlexGrid::setGridFont(const QFont& f)
{
    // The control's font is the fallback in cellFont, and the view's font is what the cells are
    // drawn with, so both are set.
    setFont(f);
    view_->setFont(f);
}

void FlexGrid::updateMouseCell(QPoint pos)
{
    // rowAt and columnAt give -1 outside every cell, for example below the last row.
    mouseRow_ = view_->rowAt(pos.y());
    mouseCol_ = view_->columnAt(pos.x());
}

// The column whose right border lies under the pointer inside the fixed rows, or -1.
int FlexGrid::resizeColumnAt(QPoint pos) const
{
    // The grip is active only when column resizing is allowed and the pointer is over a fixed row.
    // The columns are scanned from 0, so where two borders lie within the grip distance, the lower
    // column wins.
    if (!(allowUserResizing_ & 1) || view_->rowAt(pos.y()) >= fixedRows_ || view_->rowAt(pos.y()) < 0)
        return -1;
    for (int c = 0; c < Cols(); ++c) {
        const int right = view_->columnViewportPosition(c) + view_->columnWidth(c);
        if (std::abs(pos.x() - right) <= kResizeGripPx)
            return c;
    }
    return -1;
}

bool FlexGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != view_->viewport())
        return QWidget::eventFilter(watched, event);
    // The point is mapped from the viewport into the control's coordinates, which take in the
    // view's frame, and then multiplied by 15.
    const auto toTwips
        = [this](QPoint viewportPos) { return view_->viewport()->mapTo(this, viewportPos) * kTwipsPerPixel; };
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        updateMouseCell(pos);
        // Returning true keeps the press from the view, so the focus is set here.
        view_->setFocus(Qt::MouseFocusReason);
        if (e->button() == Qt::LeftButton) {
            resizingCol_ = resizeColumnAt(pos);
            if (resizingCol_ >= 0) {
                resizeStartX_ = pos.x();
                resizeStartWidth_ = view_->columnWidth(resizingCol_);
            }
        }
        // The selection moves before the handlers hear of the press, as they read Row and RowSel.
        if (resizingCol_ < 0 && mouseRow_ >= 0 && mouseCol_ >= 0) {
            // A press on a fixed row is ignored, except in mode 2, where it starts at the first
            // movable row. Likewise a press on a fixed column counts only in mode 1. Mode 1 then
            // stretches the selection over every movable column, and mode 2 over every movable
            // row. For example, with one fixed column and mode 1, a press at (3, 2) gives Row 3,
            // Col 1 and ColSel Cols() - 1.
            const int r = mouseRow_ < fixedRows_ ? (selectionMode_ == 2 ? fixedRows_ : -1) : mouseRow_;
            const int c = mouseCol_ < fixedCols_ ? (selectionMode_ == 1 ? fixedCols_ : -1) : mouseCol_;
            if (r >= 0 && c >= 0) {
                row_ = rowSel_ = r;
                col_ = colSel_ = c;
                if (selectionMode_ == 1) {
                    col_ = fixedCols_;
                    colSel_ = Cols() - 1;
                } else if (selectionMode_ == 2) {
                    row_ = fixedRows_;
                    rowSel_ = Rows() - 1;
                }
                selecting_ = true;
                refreshSelection();
            }
        }
        const QPoint t = toTwips(pos);
        // MouseDown reports the one button that changed, while MouseMove reports every button
        // held.
        emit MouseDown(vbButton(e->button()), vbShift(e->modifiers()), t.x(), t.y());
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        updateMouseCell(pos);
        if (resizingCol_ >= 0) {
            // The new width is the start width plus the horizontal travel, never negative. It is
            // stored as whole pixels × 15, so a drag from 64 to 80 pixels makes ColWidth read
            // 1200.
            const int w = std::max(0, resizeStartWidth_ + pos.x() - resizeStartX_);
            view_->setColumnWidth(resizingCol_, w);
            colWidthTwips_[static_cast<size_t>(resizingCol_)] = w * kTwipsPerPixel;
        } else if (selecting_ && (e->buttons() & Qt::LeftButton) && mouseRow_ >= fixedRows_
            && mouseCol_ >= fixedCols_) {
            if (selectionMode_ != 2)
                rowSel_ = mouseRow_;
            if (selectionMode_ != 1)
                colSel_ = mouseCol_;
            refreshSelection();
        }
        view_->viewport()->setCursor(
            resizeColumnAt(pos) >= 0 || resizingCol_ >= 0 ? Qt::SplitHCursor : Qt::ArrowCursor);
        const QPoint t = toTwips(pos);
        emit MouseMove(vbButton(e->buttons()), vbShift(e->modifiers()), t.x(), t.y());
        // Moves are passed on to the view as well.
        return false;
    }
    case QEvent::MouseButtonRelease: {
        auto* e = static_cast<QMouseEvent*>(event);
        const QPoint pos = e->position().toPoint();
        updateMouseCell(pos);
        resizingCol_ = -1;
        selecting_ = false;
        const QPoint t = toTwips(pos);
        emit MouseUp(vbButton(e->button()), vbShift(e->modifiers()), t.x(), t.y());
        // A release outside the viewport, such as the end of a drag, gives MouseUp but no Click.
        // Click comes after MouseUp and on any button.
        if (view_->viewport()->rect().contains(pos))
            emit Click();
        return true;
    }
    case QEvent::MouseButtonDblClick: {
        auto* e = static_cast<QMouseEvent*>(event);
        // A double click leaves the selection as it is and only records the cell under the
        // pointer.
        updateMouseCell(e->position().toPoint());
        emit DblClick();
        return true;
    }
    case QEvent::DragEnter:
        // Accepting the enter is what lets DragMove and Drop arrive. The data is accepted whatever
        // its type.
        static_cast<QDragEnterEvent*>(event)->acceptProposedAction();
        return true;
    case QEvent::DragMove: {
        auto* e = static_cast<QDragMoveEvent*>(event);
        const QPoint pos = e->position().toPoint();
        updateMouseCell(pos);
        e->acceptProposedAction();
        const QPoint t = toTwips(pos);
        emit DragOver(e->mimeData(), t.x(), t.y());
        return true;
    }
    case QEvent::Drop: {
        auto* e = static_cast<QDropEvent*>(event);
        const QPoint pos = e->position().toPoint();
        updateMouseCell(pos);
        e->acceptProposedAction();
        const QPoint t = toTwips(pos);
        emit DragDrop(e->mimeData(), t.x(), t.y());
        return true;
    }
    default:
        return QWidget::eventFilter(watched, event);
    }
}

} // namespace platform::flexgrid
