#pragma once
// Column fitting and wheel scrolling shared by the set-up program's grids: the width
// decisions are pure functions over widths in twips; WheelHook is the one wheel hook of a
// window (hooking another grid of it moves the hook, another window's hook is the owner's).
#include <QObject>

#include <optional>
#include <vector>

namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::grids {

// The fitted width of one column: the widest text plus 6 pixels (twips scale), or the widest
// text times 18 (pixel scale); nullopt (width unchanged) when the header is empty or the scale
// is any other.
enum class ScaleMode { Twips, Pixels, Other };
std::optional<int> FittedColumnWidth(
    int widestTextTwips, bool headerEmpty, ScaleMode scale, int twipsPerPixel = 15);

// The widths after AdjustColWidth: `fitted` are the columns' widths after fitting each to its
// text (columns past Cols - skipCount keep theirs), gridWidth the grid's Width. The fill
// column takes what is left (45 twips less with a hidden column), or the widest column
// shrinks so the columns end at the grid's edge. Sums are 16-bit as the grid keeps them.
std::vector<int> AdjustColumnWidths(std::vector<int> fitted, int gridWidth, int fillColumn, int hiddenColumn);

// FixColWidth and AdjustColWidth on a grid: every column up to Cols - skipCount (but the
// hidden one) is fitted to its widest text in its cell fonts, then the widths are adjusted to
// the grid's width. The grid's current cell is put back.
void FixColWidth(platform::flexgrid::FlexGrid& grid, int column);
void AdjustColWidth(platform::flexgrid::FlexGrid& grid, int fillColumn, int skipCount, int hiddenColumn);

// One wheel step: the new top row for a wheel distance (negative towards the user).
int WheelTopRow(int topRow, int rows, int distance);

// Scrolls the hooked grid by one row per wheel message that reaches the hooked window;
// every message still reaches the window.
class WheelHook : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    void HookWheel(QObject* window, platform::flexgrid::FlexGrid* grid);
    void UnhookWheel();
    QObject* hookedWindow() const { return window_; }
    platform::flexgrid::FlexGrid* wheelGrid() const { return grid_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QObject* window_ = nullptr;
    platform::flexgrid::FlexGrid* grid_ = nullptr;
};

} // namespace setup::grids
