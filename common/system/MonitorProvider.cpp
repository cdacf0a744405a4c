/*
 * Geometry shared by every MonitorProvider: the virtual desktop, the primary monitor, and which
 * monitor a rectangle or window falls on, each computed from one snapshot of monitors() per call.
 * Subclasses supply the monitor list. Through originX and originY they also supply the offset
 * between Qt coordinates and desktop coordinates, whose (0, 0) is the primary's corner.
 * QtMonitorProvider shifts every screen rectangle by the primary screen's corner; windowRect
 * subtracts the same shift and moveWindow adds it back.
 */
#include "common/system/MonitorProvider.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <algorithm>
#include <limits>

namespace common::system {
namespace {

int64_t overlapArea(const PixelRect& a, const PixelRect& b)
{
    // 64-bit differences keep the product of two widths in range; a zero or negative width or
    // height means no overlap and gives 0.
    const int64_t w = int64_t { std::min(a.right, b.right) } - std::max(a.left, b.left);
    const int64_t h = int64_t { std::min(a.bottom, b.bottom) } - std::max(a.top, b.top);
    return w > 0 && h > 0 ? w * h : 0;
}

// Squared distance between two rectangles (0 when they touch or overlap).
int64_t distance2(const PixelRect& a, const PixelRect& b)
{
    // On each axis the gap is the larger one-sided gap, or 0 where the rectangles overlap;
    // {0,0,10,10} and {15,0,20,10} give dx 5 and dy 0, so 25.
    const int64_t dx = std::max<int64_t>({ 0, int64_t { b.left } - a.right, int64_t { a.left } - b.right });
    const int64_t dy = std::max<int64_t>({ 0, int64_t { b.top } - a.bottom, int64_t { a.top } - b.bottom });
    return dx * dx + dy * dy;
}

} // namespace

std::optional<PixelRect> MonitorProvider::windowRect(const QWidget& window) const
{
    const QRect g = window.frameGeometry();
    return PixelRect { g.left() - originX(), g.top() - originY(), g.left() - originX() + g.width(),
        g.top() - originY() + g.height() };
}

void MonitorProvider::moveWindow(QWidget& window, int32_t left, int32_t top) const
{
    window.move(left + originX(), top + originY());
}

PixelRect MonitorProvider::virtualDesktop() const
{
    const auto list = monitors();
    if (list.empty())
        return {};
    // Seeded with the first monitor rather than an empty rectangle, so (0, 0) is not forced into
    // the union; no monitors gives an all-zero rectangle.
    PixelRect u = list.front().rect;
    for (const auto& m : list) {
        u.left = std::min(u.left, m.rect.left);
        u.top = std::min(u.top, m.rect.top);
        u.right = std::max(u.right, m.rect.right);
        u.bottom = std::max(u.bottom, m.rect.bottom);
    }
    return u;
}

int32_t MonitorProvider::primaryHandle() const
{
    const auto list = monitors();
    for (const auto& m : list) {
        // With exclusive ends, this picks the monitor that contains the point (0, 0); without one,
        // the first listed monitor counts as primary.
        if (m.rect.left <= 0 && m.rect.top <= 0 && m.rect.right > 0 && m.rect.bottom > 0)
            return m.handle;
    }
    return list.empty() ? 0 : list.front().handle;
}

int32_t MonitorProvider::monitorFromRect(const PixelRect& r, int32_t flags) const
{
    const auto list = monitors();
    int32_t best = 0;
    int64_t bestArea = 0;
    for (const auto& m : list) {
        const int64_t a = overlapArea(m.rect, r);
        // Only a strictly larger area replaces the choice, so on a tie the earlier monitor wins; a
        // rectangle overlapping nothing leaves best at 0, which relies on real handles not being
        // 0.
        if (a > bestArea) {
            bestArea = a;
            best = m.handle;
        }
    }
    if (best != 0)
        return best;
    if (flags == MONITOR_DEFAULTTOPRIMARY)
        return primaryHandle();
    if (flags == MONITOR_DEFAULTTONEAREST) {
        int64_t bestDist = std::numeric_limits<int64_t>::max();
        for (const auto& m : list) {
            // Squared distances order the same way as distances and stay integral; again the first
            // of equal candidates wins.
            if (const int64_t d = distance2(m.rect, r); d < bestDist) {
                bestDist = d;
                best = m.handle;
            }
        }
    }
    // MONITOR_DEFAULTTONULL, or any other flag, returns the 0 still in best.
    return best;
}

int32_t MonitorProvider::monitorFromWindow(const QWidget& window, int32_t flags) const
{
    const auto r = windowRect(window);
    if (!r)
        return flags == MONITOR_DEFAULTTONULL ? 0 : primaryHandle();
    // A window of no size still lies at its corner.
    PixelRect probe = *r;
    // Widens a zero-size frame to one pixel: {100, 100, 100, 100} becomes {100, 100, 101, 101},
    // which overlaps the monitor that holds its corner.
    if (probe.width() <= 0)
        probe.right = probe.left + 1;
    if (probe.height() <= 0)
        probe.bottom = probe.top + 1;
    return monitorFromRect(probe, flags);
}

std::optional<MonitorDesc> MonitorProvider::monitorInfo(int32_t handle) const
{
    for (const auto& m : monitors()) {
        if (m.handle == handle)
            return m;
    }
    return std::nullopt;
}

// Qt places screens in a virtual desktop whose origin need not be the primary's corner.
int32_t QtMonitorProvider::originX() const
{
    const QScreen* p = QGuiApplication::primaryScreen();
    return p ? p->geometry().left() : 0;
}

int32_t QtMonitorProvider::originY() const
{
    const QScreen* p = QGuiApplication::primaryScreen();
    return p ? p->geometry().top() : 0;
}

std::vector<MonitorDesc> QtMonitorProvider::monitors() const
{
    std::vector<MonitorDesc> out;
    const int32_t ox = originX();
    const int32_t oy = originY();
    const auto toRect = [&](const QRect& g) {
        return PixelRect { g.left() - ox, g.top() - oy, g.left() - ox + g.width(),
            g.top() - oy + g.height() };
    };
    // Handles count from 1 in Qt's screen order, so no monitor gets handle 0; the work rectangle
    // comes from the available geometry.
    int32_t handle = 1;
    for (const QScreen* s : QGuiApplication::screens())
        out.push_back(MonitorDesc { handle++, toRect(s->geometry()), toRect(s->availableGeometry()) });
    return out;
}

int QtMonitorProvider::systemMonitorCount() const
{
    return static_cast<int>(QGuiApplication::screens().size());
}

int32_t QtMonitorProvider::screenWidth() const
{
    const QScreen* p = QGuiApplication::primaryScreen();
    return p ? p->geometry().width() : 0;
}

int32_t QtMonitorProvider::screenHeight() const
{
    const QScreen* p = QGuiApplication::primaryScreen();
    return p ? p->geometry().height() : 0;
}

} // namespace common::system
