#pragma once
// The e-map window's layout as data: the design places of its fixed controls and the skin
// layout, a pure function of the window's size. Twips (15 per pixel).
#include "viewer/emap/ConnectLines.h"

#include <array>

namespace viewer::emap {

inline constexpr int kTwipsPerPixel = 15;

struct DesignControl {
    const char* name;
    RectT twips;
    int textId; // caption or tool tip
};

// Design places; the skin layout moves most of them.
inline constexpr DesignControl kCloseButton { "picBorderBtn", { 14520, 240, 465, 255 }, 519 };
inline constexpr DesignControl kHome { "imgHome", { 360, 600, 336, 304 }, 254 };
inline constexpr DesignControl kCaption { "Lb_EmapInfo0", { 960, 720, 0, 270 }, 706 };
inline constexpr DesignControl kAutoLabel { "Lb_EmapInfo3", { 13560, 720, 0, 270 }, 711 };
inline constexpr DesignControl kAutoSwitch { "imgSwitch0", { 12840, 720, 600, 255 }, 529 };
inline constexpr DesignControl kMaxLabel { "Lb_EmapInfo2", { 11520, 720, 0, 270 }, 528 };
inline constexpr DesignControl kMaxSwitch { "imgSwitch1", { 10800, 720, 600, 255 }, 530 };
inline constexpr DesignControl kSmallMap { "frameSubMap", { 1440, 5160, 4050, 3150 }, 712 };
inline constexpr int kWindowTitleText = 103;
inline constexpr int kTopMapText = 437;
inline constexpr int kUnauthorisedText = 139;
inline constexpr int kConnectingText = 113;
inline constexpr int kNoVideoText = 516;

struct EMapGeometry {
    std::array<RectT, 9> pieces;
    RectT closeButton, caption, autoLabel, autoSwitch, maxLabel, maxSwitch;
    RectT map; // the map area
    double frameWidth = 0, frameHeight = 0; // default video frame
};

// W, H: the window; pieces: the skin pictures' sizes; the three label widths as measured.
EMapGeometry LayOutEMap(double W, double H, const std::array<RectT, 9>& pieceSizes, double captionWidth,
    double autoLabelWidth, double maxLabelWidth);

// Text size of the refusal in a video of that pixel width: its width in twips / 255, in
// pixels (converted once).
int RefusalOsdPixels(int videoWidthPx);
inline constexpr int kStatusOsdPixels = 36;

} // namespace viewer::emap
