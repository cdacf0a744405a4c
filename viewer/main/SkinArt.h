#pragma once
// The window's own pictures, drawn in code: the built-in skin tiles (also written to
// Images/Skin by the build), the split icons, the menu bars and icons and the tab markers.
#include <QPixmap>
#include <QSize>
#include <QString>

namespace viewer::main::SkinArt {

// Tile NN (1-11) at the given size.
QPixmap SkinTile(int nn, QSize size);
// The file name of tile NN without folder: "Tamsel_MainViewer_NN" + extension.
QString SkinFileName(int nn, const QString& extension);
// Split icon of SplitMode order i (0-8: 1, 4, 6, 9, 13, 16, 25, 36, 64), 40 x 40.
QPixmap SplitIcon(int i, bool hover = false);
// The split selector's page buttons (pictures 24 and 25 of the split list).
QPixmap SplitPageButton(int page);
// Menu entry i's icon and bar.
QPixmap MenuIcon(int i);
QPixmap MenuBar();
// The highlight under the chosen side tab (Image2) and PTZ tab (Image4).
QPixmap TabMarker(QSize size);

} // namespace viewer::main::SkinArt
