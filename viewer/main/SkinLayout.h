#pragma once
// Where the eleven skin tiles and the panels anchored to them go for a window of W x H
// pixels. Anchored, not scaled: corners and fixed rows keep their sizes and the stretched
// tiles take up the difference. A computed size below zero is not applied; the tile
// keeps its size before layout.
#include <QRect>
#include <QSize>

#include <array>

namespace viewer::main {

inline constexpr int kSkinTileCount = 11;

// The tiles' sizes before layout (design sizes, pixels).
inline constexpr std::array<QSize, kSkinTileCount> kSkinDesignSize { QSize { 22, 42 }, { 726, 42 },
    { 276, 42 }, { 22, 551 }, { 704, 551 }, { 276, 482 }, { 22, 156 }, { 318, 156 }, { 211, 156 },
    { 187, 156 }, { 276, 244 } };

// The sizes the built-in pictures of tiles 01-08 are drawn at (09-11 have none).
inline constexpr std::array<QSize, kSkinTileCount> kSkinPictureSize { QSize { 22, 42 }, { 726, 42 },
    { 276, 42 }, { 22, 570 }, { 726, 570 }, { 276, 482 }, { 22, 156 }, { 318, 156 }, { 211, 156 },
    { 187, 156 }, { 276, 244 } };

struct SkinLayout {
    std::array<QRect, kSkinTileCount> tile;
    QRect videoArea; // FrameVideoMain
    QRect tabControl; // the side panel
    QRect tabPtz; // the PTZ panel
    QRect tabInfo; // the system-information panel
    QRect tabSplit; // the split selector
    QPoint statusCaption; // lbInfo(0)
    int failures = 0; // assignments not applied (negative sizes)
};

inline constexpr int kTabControlWidth = 220;
inline constexpr QSize kTabPtzSize { 223, 195 };
inline constexpr int kTabSplitHeight = 96;
inline constexpr int kTabInfoHeight = 111;

// ownSize: the sizes of the own-size tiles as loaded (01, 03, 07, 11 are read from it).
SkinLayout ComputeSkinLayout(int W, int H, const std::array<QSize, kSkinTileCount>& ownSize, int iconWidth);

} // namespace viewer::main
