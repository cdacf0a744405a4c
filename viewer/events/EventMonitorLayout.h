#pragma once
// Where the event monitor's controls go, in pixels: the nine skin pieces around the
// window's edge, the video pane and the map beside the info panel, the two lists below
// them, the next-page button and the border buttons. A pure function of the window's size
// and the pictures' sizes; the search list holds whole 24-pixel rows only.
#include <array>
#include <span>

namespace viewer::events::EventMonitorLayout {

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    int right() const { return left + width; }
    int bottom() const { return top + height; }
    bool operator==(const Rect&) const = default;
};
struct Size {
    int width = 0, height = 0;
};

inline constexpr int kTwipsPerPixel = 15;
inline constexpr Size kVideoSize { 393, 265 };
inline constexpr int kListRowPx = 24; // 360 twips
inline constexpr int kPanelCollapsedPx = 30;
inline constexpr int kPanelExpandedPx = 198;

struct Inputs {
    int width = 0, height = 0; // the window
    std::array<Size, 9> pieces {}; // skin pictures 1-9 as loaded (empty when missing)
    Size nextButton { 64, 24 };
    Size borderButton { 24, 24 };
    int progressHeight = 12;
};

struct Geometry {
    std::array<Rect, 9> frames {};
    Rect video, map, detail, progress, nextButton, nextLabel, list0, list1, closeButton, viewButton;
    int list1Rows = 1; // title row included
};

Geometry LayOut(const Inputs& in);

// The monitor that the screen layout names (1-based); past the last one, the first.
Rect MonitorFor(int layoutMonitor, std::span<const Rect> monitors, Rect fallback);

// The search panel's display states: 0 hidden, 1 collapsed, 2 expanded.
struct PanelPlace {
    bool visible = false;
    bool expanded = false;
    Rect pointer; // the panel picture under the view button
    Rect panel;
};
PanelPlace PlacePanel(int state, const Geometry& g, Size panelPicture, int panelWidth);

} // namespace viewer::events::EventMonitorLayout
