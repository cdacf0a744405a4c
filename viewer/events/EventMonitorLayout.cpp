/*
 * Computes every control rectangle in one pass from the window size and skin piece sizes: the nine
 * edge frames first, then the video pane, map, detail, progress, buttons and lists, each placed
 * relative to ones already set. Twip constants are divided by 15 to give pixels, and sizes that
 * could go negative are clamped to zero.
 */
#include "viewer/events/EventMonitorLayout.h"

#include <algorithm>
#include <cmath>

namespace viewer::events::EventMonitorLayout {

Geometry LayOut(const Inputs& in)
{
    Geometry g;
    auto& f = g.frames;
    const auto& p = in.pieces;
    const int W = in.width;
    const int H = in.height;
    f[0] = { 0, 0, p[0].width, p[0].height };
    f[2] = { W - p[2].width, 0, p[2].width, p[2].height };
    // The top bar fills the width between the two corner pieces, with a fixed height of 585 / 15 =
    // 39 px.
    f[1] = { f[0].width, 0, std::max(0, W - f[0].width - f[2].width), 585 / kTwipsPerPixel };
    f[6] = { 0, H - p[6].height, p[6].width, p[6].height };
    // The left strip is 270 / 15 = 18 px wide and fills the height between the top and bottom
    // pieces.
    f[3] = { 0, f[0].height, 270 / kTwipsPerPixel, std::max(0, H - f[0].height - f[6].height) };
    f[4] = { 270 / kTwipsPerPixel, 570 / kTwipsPerPixel, f[1].width, f[3].height };
    f[5] = { f[2].left, f[3].top, f[2].width, f[3].height };
    f[7] = { f[1].left, f[6].top, f[1].width, f[6].height };
    f[8] = { f[2].left, f[6].top, p[8].width, p[8].height };

    g.video = { f[4].left, f[4].top, kVideoSize.width, kVideoSize.height };
    // The map sits against the right strip's left edge, the same size as the video pane, and the
    // detail pane fills the gap between them.
    g.map = { f[5].left - g.video.width, f[4].top, g.video.width, g.video.height };
    g.detail = { g.video.right(), g.video.top, std::max(0, g.map.left - g.video.left - g.video.width),
        g.video.height };
    g.progress
        = { g.video.left, g.video.bottom(), std::max(0, g.map.right() - g.video.left), in.progressHeight };
    g.nextButton = { f[5].left - in.nextButton.width - 5, f[7].top - in.nextButton.height - 5,
        in.nextButton.width, in.nextButton.height };
    g.nextLabel = { g.nextButton.left + 32, g.nextButton.top + 8, std::max(0, in.nextButton.width - 32),
        std::max(0, in.nextButton.height - 8) };
    const int listTop = g.video.bottom() + 1;
    g.list0 = { g.video.left, listTop, g.progress.width, std::max(0, f[7].top - listTop + 1) };
    // The search list stops 3 px above the next button and is cut to whole rows: a gap of 100 px
    // gives h = 96 and 4 rows; a gap under 24 px gives h = 0 but still counts one row.
    const int d = std::max(0, g.nextButton.top - listTop - 3);
    const int h = d / kListRowPx * kListRowPx;
    g.list1 = { g.video.left, listTop, g.progress.width, h };
    g.list1Rows = std::max(1, h / kListRowPx);
    g.closeButton
        = { f[2].left - in.borderButton.width, f[0].top + 10, in.borderButton.width, in.borderButton.height };
    g.viewButton = { g.closeButton.left - g.closeButton.width - 3, g.closeButton.top, in.borderButton.width,
        in.borderButton.height };
    return g;
}

Rect MonitorFor(int layoutMonitor, std::span<const Rect> monitors, Rect fallback)
{
    if (monitors.empty())
        return fallback;
    // Any number outside 1 to the monitor count, zero and negatives included, gives the first
    // monitor; an empty list gives the fallback.
    if (layoutMonitor < 1 || layoutMonitor > static_cast<int>(monitors.size()))
        return monitors.front();
    return monitors[static_cast<size_t>(layoutMonitor - 1)];
}

PanelPlace PlacePanel(int state, const Geometry& g, Size panelPicture, int panelWidth)
{
    PanelPlace out;
    // States other than 1 and 2 hide the panel; every state but 2 uses the 30 px collapsed height.
    out.visible = state == 1 || state == 2;
    out.expanded = state == 2;
    const int height = state == 2 ? kPanelExpandedPx : kPanelCollapsedPx;
    // The pointer sits under the view button, shifted left by half its width plus 25 px; the panel
    // starts 80 px further left, one pixel above the map.
    out.pointer = { g.viewButton.left - panelPicture.width / 2 - 25, g.viewButton.bottom(),
        panelPicture.width, panelPicture.height };
    out.panel = { out.pointer.left - 80, g.map.top - 1, panelWidth, height };
    return out;
}

} // namespace viewer::events::EventMonitorLayout
