/*
 * Keeps a list of monitors found by probing a grid of points over the virtual desktop through a
 * MonitorProvider, and answers desktop bounds and monitor lookups from the same provider. Refresh
 * clears and rebuilds the list each time. Centring works in twips, 15 to the pixel: the form's
 * size goes to twips, a position is chosen on one monitor, and the result goes back to pixels
 * before the provider moves the window.
 */
#include "common/system/clsMonitors.h"

#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>

namespace common::system {
namespace {

constexpr int32_t kTw = clsMonitors::kTwipsPerPixel;

// Rounds under the default rounding mode, so halves go to the even neighbour: 2.5 gives 2.
int32_t nearest(double v)
{
    return static_cast<int32_t>(std::nearbyint(v));
}

} // namespace

// The offset is half of the work area's size less the form's, truncated toward zero, and it counts
// from the monitor rectangle's corner, not the work area's. A 1920 x 1040 work area and an 800 x
// 600 form give (28800 - 12000) / 2 = 8400 and (15600 - 9000) / 2 = 3300 twips.
TwipsPoint centerOnMonitorTwips(const MonitorDesc& m, int32_t formWidthTwips, int32_t formHeightTwips)
{
    const int32_t workWidth = nearest(double { kTw } * (m.work.right - m.work.left));
    const int32_t workHeight = nearest(double { kTw } * (m.work.bottom - m.work.top));
    return TwipsPoint { m.rect.left * kTw + nearest(workWidth - formWidthTwips) / 2,
        m.rect.top * kTw + nearest(workHeight - formHeightTwips) / 2 };
}

clsMonitors::clsMonitors(const MonitorProvider& provider)
    : provider_(provider)
{
    Refresh();
}

// Linear search on the decimal handle text. The returned pointer points into Monitors and lasts
// only until the vector next changes, as it does when Refresh clears it.
const clsMonitor* clsMonitors::item(const QString& key) const
{
    for (const auto& m : Monitors) {
        if (QString::number(m.Handle) == key)
            return &m;
    }
    return nullptr;
}

// With no monitors reported, the fallback stands in; otherwise each metric is a field of the
// provider's virtual-desktop rectangle.
int32_t clsMonitors::GetSystemMetrics2(Metric metric, int32_t fallback) const
{
    if (provider_.systemMonitorCount() == 0)
        return fallback;
    const PixelRect d = provider_.virtualDesktop();
    switch (metric) {
    case Metric::XVirtual:
        return d.left;
    case Metric::YVirtual:
        return d.top;
    case Metric::CxVirtual:
        return d.width();
    case Metric::CyVirtual:
        return d.height();
    }
    return 0;
}

int32_t clsMonitors::DesktopLeft() const
{
    return GetSystemMetrics2(Metric::XVirtual, 0);
}
int32_t clsMonitors::DesktopTop() const
{
    return GetSystemMetrics2(Metric::YVirtual, 0);
}
int32_t clsMonitors::DesktopWidth() const
{
    return GetSystemMetrics2(Metric::CxVirtual, provider_.screenWidth());
}
int32_t clsMonitors::DesktopHeight() const
{
    return GetSystemMetrics2(Metric::CyVirtual, provider_.screenHeight());
}

int32_t clsMonitors::GetMonitorFromWindow(const QWidget& window, int32_t flags) const
{
    return provider_.monitorFromWindow(window, flags);
}

// x + 1 or y + 1 would overflow for INT32_MAX, so that point answers 0 before the rectangle is
// built.
int32_t clsMonitors::GetMonitorFromXYPoint(int32_t x, int32_t y, int32_t flags) const
{
    constexpr int32_t maxI32 = std::numeric_limits<int32_t>::max();
    if (x == maxI32 || y == maxI32)
        return 0;
    return provider_.monitorFromRect(PixelRect { x, y, x + 1, y + 1 }, flags);
}

// A handle the provider cannot describe still sets Handle, with every other field 0; the 1 or 0
// result tells the two cases apart.
int32_t clsMonitors::ReadMonitorInfo(int32_t handle, clsMonitor& m) const
{
    const auto info = provider_.monitorInfo(handle);
    const MonitorDesc d = info.value_or(MonitorDesc {});
    m.Handle = handle;
    m.Left = d.rect.left;
    m.Right = d.rect.right;
    m.Top = d.rect.top;
    m.Bottom = d.rect.bottom;
    m.WorkLeft = d.work.left;
    m.WorkRight = d.work.right;
    m.WorkTop = d.work.top;
    m.WorkBottom = d.work.bottom;
    m.Height = d.rect.bottom - d.rect.top;
    m.Width = d.rect.right - d.rect.left;
    return info ? 1 : 0;
}

void clsMonitors::Refresh()
{
    Monitors.clear();
    // Without monitor support the list holds one pseudo-monitor, handle 0, at 0, 0, with the
    // screen's size as both rectangle and work area.
    if (provider_.systemMonitorCount() == 0) {
        clsMonitor m;
        m.Right = m.WorkRight = m.Width = provider_.screenWidth();
        m.Bottom = m.WorkBottom = m.Height = provider_.screenHeight();
        Monitors.push_back(m);
        return;
    }
    // The loops end at the desktop's width and height, not at its right and bottom edges;
    // with the primary's corner at 0, 0 that still reaches past both edges.
    const int32_t left = DesktopLeft();
    const int32_t top = DesktopTop();
    const int64_t width = DesktopWidth();
    const int64_t height = DesktopHeight();
    // Rows go from the top and each row goes left to right, probing the centre of each 640 x 480
    // cell. A monitor is therefore listed where its first probe hits it: with the desktop starting
    // at -1920, the first row probes x = -1600, -960, -320, 320 and so on.
    for (int64_t y = top; y <= height; y += kProbeCellHeight) {
        for (int64_t x = left; x <= width; x += kProbeCellWidth) {
            const int32_t handle = GetMonitorFromXYPoint(static_cast<int32_t>(x + kProbeCellWidth / 2),
                static_cast<int32_t>(y + kProbeCellHeight / 2), MONITOR_DEFAULTTONULL);
            // MONITOR_DEFAULTTONULL makes a probe outside every monitor give 0, and such probes
            // are skipped.
            if (handle == 0)
                continue;
            const bool known = std::any_of(
                Monitors.begin(), Monitors.end(), [&](const clsMonitor& m) { return m.Handle == handle; });
            if (known)
                continue; // the same monitor hit by an earlier probe
            clsMonitor m;
            ReadMonitorInfo(handle, m);
            Monitors.push_back(m);
        }
    }
}

// Nothing moves when the form's frame or the chosen monitor's description cannot be read. Handle
// 0, as on a system without monitor support, centres on the screen's size instead.
void clsMonitors::CenterFormOnMonitor(QWidget& form, const QWidget* referenceForm) const
{
    const auto frame = provider_.windowRect(form);
    if (!frame)
        return;
    const int32_t formWidth = frame->width() * kTw;
    const int32_t formHeight = frame->height() * kTw;
    const int32_t handle = referenceForm ? GetMonitorFromWindow(*referenceForm, MONITOR_DEFAULTTOPRIMARY)
                                         : GetMonitorFromXYPoint(1, 1, MONITOR_DEFAULTTOPRIMARY);
    TwipsPoint p;
    if (handle != 0) {
        const auto info = provider_.monitorInfo(handle);
        if (!info)
            return;
        p = centerOnMonitorTwips(*info, formWidth, formHeight);
    } else {
        p.left = nearest(static_cast<double>(provider_.screenWidth()) * kTw - formWidth) / 2;
        p.top = nearest(static_cast<double>(provider_.screenHeight()) * kTw - formHeight) / 2;
    }
    // Back to pixels: 8400 twips become 560.
    provider_.moveWindow(form, nearest(p.left / double { kTw }), nearest(p.top / double { kTw }));
}

} // namespace common::system
