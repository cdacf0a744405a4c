#pragma once
// The e-map window's own pictures, drawn in code: the nine skin pieces (also written to
// Images/Skin by the build), the keyed icons and the two default map pictures (written to
// MAP by the build).
#include <QImage>
#include <QPixmap>
#include <QSize>
#include <QString>

#include <string_view>

namespace viewer::emap::EMapArt {

inline constexpr int kSkinPieceCount = 9;
// Piece n (1-9) at its design size in pixels.
QSize SkinPieceSize(int n);
QImage SkinPiece(int n, QSize size);
// "Tamsel_General_NN.png".
QString SkinFileName(int n);
// The picture of a key ("Home", "Cam", "Sel_On", "Event_MD", ...); a null picture for an
// unknown key.
QPixmap Icon(std::string_view key);
// The default pictures "Main_Map.jpg" and "Sub_Map.jpg".
QImage DefaultMap(bool mainMap, QSize size);

} // namespace viewer::emap::EMapArt
