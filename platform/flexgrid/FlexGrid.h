#pragma once
// Our stand-in for the flex-grid control of the windows: a table whose fixed rows and
// columns are ordinary rows and columns drawn as headers, whose sizes are in twips
// (15 per pixel), and whose cell properties act on the current cell (Row, Col).
// Only the members that the windows use are offered.
#include "platform/flexgrid/OleColor.h"

#include <QFont>
#include <QPixmap>
#include <QString>
#include <QWidget>

class QTableWidget;
class QTableWidgetItem;
class QMimeData;

namespace platform::flexgrid {

inline constexpr int kTwipsPerPixel = 15;

// Cell and column alignments: 0 left-top .. 8 right-bottom, 9 general (text left, numbers right).
enum Alignment : int16_t {
    flexAlignLeftTop = 0,
    flexAlignLeftCenter = 1,
    flexAlignLeftBottom = 2,
    flexAlignCenterTop = 3,
    flexAlignCenterCenter = 4,
    flexAlignCenterBottom = 5,
    flexAlignRightTop = 6,
    flexAlignRightCenter = 7,
    flexAlignRightBottom = 8,
    flexAlignGeneral = 9,
};

class FlexGrid : public QWidget {
    Q_OBJECT
public:
    explicit FlexGrid(QWidget* parent = nullptr);
    ~FlexGrid() override;

    // Shape.
    int Rows() const;
    void setRows(int rows);
    int Cols() const;
    void setCols(int cols);
    int FixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int FixedCols() const { return fixedCols_; }
    void setFixedCols(int n);

    // The control's own size, in twips.
    int Width() const { return width() * kTwipsPerPixel; }
    void setWidth(int twips);
    int Height() const { return height() * kTwipsPerPixel; }
    void setHeight(int twips);

    // Row heights and column widths in twips; -1 gives the default back.
    int RowHeight(int row) const;
    void setRowHeight(int row, int twips);
    int ColWidth(int col) const;
    void setColWidth(int col, int twips);
    int ColAlignment(int col) const;
    void setColAlignment(int col, int alignment);

    // The current cell and the far corner of the selection.
    int Row() const { return row_; }
    void setRow(int row);
    int Col() const { return col_; }
    void setCol(int col);
    int RowSel() const { return rowSel_; }
    void setRowSel(int row);
    int ColSel() const { return colSel_; }
    void setColSel(int col);
    int TopRow() const;
    void setTopRow(int row);
    // The cell under the pointer at the last mouse or drag event; -1 outside every cell.
    int MouseRow() const { return mouseRow_; }
    int MouseCol() const { return mouseCol_; }

    // Properties of the current cell (Row, Col). An untouched cell's colour reads 0.
    QString Text() const { return TextMatrix(row_, col_); }
    void setText(const QString& text) { setTextMatrix(row_, col_, text); }
    int CellAlignment() const;
    void setCellAlignment(int alignment);
    OleColor CellBackColor() const;
    void setCellBackColor(OleColor color);
    OleColor CellForeColor() const;
    void setCellForeColor(OleColor color);
    QString CellFontName() const;
    void setCellFontName(const QString& name);
    bool CellFontBold() const;
    void setCellFontBold(bool bold);
    bool CellFontItalic() const;
    void setCellFontItalic(bool italic);
    double CellFontSize() const;
    void setCellFontSize(double points);
    QPixmap CellPicture() const;
    void setCellPicture(const QPixmap& picture);
    int CellPictureAlignment() const;
    void setCellPictureAlignment(int alignment);

    QString TextMatrix(int row, int col) const;
    void setTextMatrix(int row, int col, const QString& text);

    // Empties every cell: texts, pictures and cell formatting; the shape stays.
    void Clear();

    // Drawing is held back while Redraw is false.
    bool Redraw() const { return redraw_; }
    void setRedraw(bool on);

    // 0 none, 1 horizontal, 2 vertical, 3 both.
    int ScrollBars() const { return scrollBars_; }
    void setScrollBars(int mode);
    bool ScrollTrack() const { return scrollTrack_; }
    void setScrollTrack(bool on);

    // 0 never, anything else: cells merge within the rows marked by MergeRow.
    int MergeCells() const { return mergeCells_; }
    void setMergeCells(int mode);
    bool MergeRow(int row) const;
    void setMergeRow(int row, bool on);

    // 0 none, 1 columns, 2 rows, 3 both: dragging a border inside the fixed cells.
    int AllowUserResizing() const { return allowUserResizing_; }
    void setAllowUserResizing(int mode);
    // 0 free, 1 by row, 2 by column.
    int SelectionMode() const { return selectionMode_; }
    void setSelectionMode(int mode);
    // 0 never, 1 always, 2 with focus.
    int HighLight() const { return highLight_; }
    void setHighLight(int mode);
    // 0 none, 1 light, 2 heavy.
    int FocusRect() const { return focusRect_; }
    void setFocusRect(int mode);
    // 0 flat, 1 sunken.
    int Appearance() const { return appearance_; }
    void setAppearance(int mode);

    QFont Font() const { return font(); }
    void setGridFont(const QFont& f);

signals:
    // Mouse events: button 1 left, 2 right, 4 middle; shift 1 Shift, 2 Ctrl, 4 Alt;
    // positions in twips from the control's top-left corner.
    void MouseDown(int button, int shift, int x, int y);
    void MouseUp(int button, int shift, int x, int y);
    void MouseMove(int button, int shift, int x, int y);
    void Click();
    void DblClick();
    // Drag and drop over the cells (after MouseRow and MouseCol have followed the pointer).
    void DragOver(const QMimeData* data, int x, int y);
    void DragDrop(const QMimeData* data, int x, int y);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Delegate;
    friend class Delegate;

    QTableWidgetItem* item(int row, int col) const;
    QTableWidgetItem* ensureItem(int row, int col);
    bool validCell(int row, int col) const;
    void applyAlignment(int row, int col);
    void applyRowAlignments(int col);
    void updateMouseCell(QPoint viewportPos);
    void refreshMerges();
    void refreshSelection();
    int defaultRowHeightPx() const;
    bool inFixed(int row, int col) const { return row < fixedRows_ || col < fixedCols_; }
    int resizeColumnAt(QPoint viewportPos) const;

    QTableWidget* view_ = nullptr;
    int fixedRows_ = 1;
    int fixedCols_ = 1;
    int row_ = 1;
    int col_ = 1;
    int rowSel_ = 1;
    int colSel_ = 1;
    int mouseRow_ = -1;
    int mouseCol_ = -1;
    bool redraw_ = true;
    int scrollBars_ = 3;
    bool scrollTrack_ = false;
    int mergeCells_ = 0;
    int allowUserResizing_ = 0;
    int selectionMode_ = 0;
    int highLight_ = 1;
    int focusRect_ = 1;
    int appearance_ = 1;
    std::vector<int> colAlignment_;
    std::vector<int> colWidthTwips_; // -1: default
    std::vector<int> rowHeightTwips_; // -1: default
    std::vector<bool> mergeRow_;
    int resizingCol_ = -1;
    int resizeStartX_ = 0;
    int resizeStartWidth_ = 0;
    bool selecting_ = false;
};

} // namespace platform::flexgrid
