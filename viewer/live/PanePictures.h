#pragma once
// The pictures of the panes' tool icons and of the device tree, drawn in code and
// addressed by the numbers the windows use (counted from 1).
#include <QPixmap>

namespace viewer::live {

// The main viewer's pane-icon list (ImageList2); a null picture for an unknown number.
QPixmap PaneIconPicture(int number);
// The device tree's five pictures (DeviceImgList).
QPixmap DevicePicture(int number);

} // namespace viewer::live
