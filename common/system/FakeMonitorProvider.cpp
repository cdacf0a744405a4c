/*
 * Test double for MonitorProvider: builds fixed 1920 x 1080 layouts and keeps window positions in
 * its own map instead of moving Qt widgets. windowRect prefers a rectangle recorded by placeWindow
 * or moveWindow and otherwise falls back to the widget's frame geometry. moveWindow keeps the
 * current size and records only the new corner.
 */
#include "common/system/FakeMonitorProvider.h"

#include <QWidget>

namespace common::system {
namespace {

constexpr int32_t kW = 1920;
constexpr int32_t kH = 1080;
constexpr int32_t kTaskBar = 40;

MonitorDesc monitor(int32_t handle, int32_t left, int32_t top)
{
    // Right and bottom are exclusive, so a monitor at (0, 0) covers x 0 to 1919; the work area
    // loses the 40-pixel bar at the bottom and ends at 1040.
    const PixelRect r { left, top, left + kW, top + kH };
    PixelRect work = r;
    work.bottom -= kTaskBar;
    return MonitorDesc { handle, r, work };
}

} // namespace

FakeMonitorProvider::FakeMonitorProvider(std::vector<MonitorDesc> monitors, int systemCount)
    : monitors_(std::move(monitors))
    , systemCount_(systemCount < 0 ? static_cast<int>(monitors_.size()) : systemCount)
{
}

FakeMonitorProvider FakeMonitorProvider::single()
{
    return FakeMonitorProvider({ monitor(101, 0, 0) });
}

FakeMonitorProvider FakeMonitorProvider::twoPrimaryRight()
{
    // The second monitor ends at x = 0, where the primary starts, so the primary lies to its
    // right.
    return FakeMonitorProvider({ monitor(101, 0, 0), monitor(102, -kW, 0) });
}

FakeMonitorProvider FakeMonitorProvider::fourAroundPrimary()
{
    return FakeMonitorProvider(
        { monitor(101, 0, 0), monitor(102, -kW, 0), monitor(103, -kW, -kH), monitor(104, 0, -kH) });
}

FakeMonitorProvider FakeMonitorProvider::noMultiMonitor(int32_t width, int32_t height)
{
    // Handle 0 and a system count of 0 imitate a system without monitor enumeration; screenWidth
    // still finds this screen at (0, 0).
    return FakeMonitorProvider({ MonitorDesc { 0, { 0, 0, width, height }, { 0, 0, width, height } } }, 0);
}

int32_t FakeMonitorProvider::screenWidth() const
{
    for (const auto& m : monitors_) {
        // The primary is the monitor whose corner is (0, 0); when there is none, the size is 0.
        if (m.rect.left == 0 && m.rect.top == 0)
            return m.rect.width();
    }
    return 0;
}

int32_t FakeMonitorProvider::screenHeight() const
{
    for (const auto& m : monitors_) {
        if (m.rect.left == 0 && m.rect.top == 0)
            return m.rect.height();
    }
    return 0;
}

std::optional<PixelRect> FakeMonitorProvider::windowRect(const QWidget& window) const
{
    if (auto it = windows_.find(&window); it != windows_.end())
        return it->second;
    const QRect g = window.frameGeometry();
    return PixelRect { g.left(), g.top(), g.left() + g.width(), g.top() + g.height() };
}

void FakeMonitorProvider::moveWindow(QWidget& window, int32_t left, int32_t top) const
{
    const PixelRect old = windowRect(window).value_or(PixelRect {});
    // Only the map changes: a 300 x 200 window moved to (-100, 50) is recorded as {-100, 50, 200,
    // 250}.
    windows_[&window] = PixelRect { left, top, left + old.width(), top + old.height() };
}

} // namespace common::system
