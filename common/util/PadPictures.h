#pragma once
// The PTZ pad's pictures, drawn in code and shared by the pads of both programs: image i
// (0-7 directions, 8 home, 9 and 10 zoom, 11-21 focus, iris, speed steps and auto pan) at
// rest or highlighted. In a pad's picture list image i has picture 2i + 1 at rest and
// 2i + 2 highlighted.
#include <QPixmap>

namespace common::util {

inline constexpr int kPadPictureImages = 22;
inline constexpr int kPadPictureSize = 28;

QPixmap PadPicture(int image, bool highlighted);
// Picture n (1 .. 2 * kPadPictureImages) of the pad's picture list.
QPixmap PadListPicture(int n);

} // namespace common::util
