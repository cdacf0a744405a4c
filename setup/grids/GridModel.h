#pragma once
// A grid as data: its columns (header, width, alignment) and its rows of cells. The
// overview grids of the set-up program build one with pure functions (tested without
// widgets); FillGrid puts it into a FlexGrid in one place.
#include <QPixmap>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

namespace platform::flexgrid {
class FlexGrid;
}

namespace setup::grids {

// Column alignments of the grid control: 1 left, 4 centred (both vertically centred).
inline constexpr int kAlignLeft = 1;
inline constexpr int kAlignCentre = 4;
inline constexpr int kRowHeightTwips = 480;
inline constexpr int kPictureColumnTwips = 480;
inline constexpr int kScrollBarTwips = 288;

// The pictures of the grids, by role; the widget layer maps them to artwork.
enum class Picture {
    None,
    Modify,
    ModifyLocked, // the modify picture of a row that takes no clicks
    Remove,
    RightGranted,
    RightDenied,
    Unticked, // a list row that may be ticked
    Ticked,
    Configured, // a found device that is already configured
    RemoveFixed, // the remove picture of a recorder whose cameras are set on the device
};

struct Cell {
    Cell() = default;
    Cell(QString t, Picture p = Picture::None,
        std::vector<int> strip = {}) // NOLINT: cells are written as {text}
        : text(std::move(t))
        , picture(p)
        , icons(std::move(strip))
    {
    }
    QString text;
    Picture picture = Picture::None;
    std::vector<int> icons; // a strip of small pictures by image-list position, left to right
};

struct Column {
    QString header;
    int widthTwips = 0;
    int alignment = kAlignLeft;
};

struct GridModel {
    std::vector<Column> columns;
    std::vector<std::vector<Cell>> rows; // data rows, below the header row
    bool scrollBar = false;
    double dataFontPoints = 9;
    double headerFontPoints = 11;
};

// Widths of the share columns: each share of the available width, rounded half to even.
std::vector<int> ShareWidths(int availableTwips, const std::vector<double>& shares);

// Empties the grid and writes the model with its redrawing off: header row bold, every row
// 480 twips high. artwork gives the picture of a role (none when it is not set).
using Artwork = std::function<QPixmap(Picture)>;
using IconArtwork = std::function<QPixmap(int position)>;
void FillGrid(platform::flexgrid::FlexGrid& grid, const GridModel& model, const Artwork& artwork = {},
    const IconArtwork& icons = {});

// A cell's icon strip on a 3045 x 480 twips canvas: icon k (from 1) 16 x 16 pixels with its
// left edge at 24k - 8 pixels and its top at 8 pixels.
QPixmap ComposeIconStrip(const std::vector<int>& icons, const IconArtwork& artwork);

} // namespace setup::grids
