#pragma once
// Where the monitor code learns about the display monitors. Coordinates are pixels of the
// virtual desktop with the primary monitor's top-left corner at (0, 0); monitors left of
// or above it have negative coordinates. Rectangles end before right and bottom.
#include <cstdint>
#include <optional>
#include <vector>

class QWidget;

namespace common::system {

struct PixelRect {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
    bool operator==(const PixelRect&) const = default;
};

struct MonitorDesc {
    int32_t handle = 0; // never 0 for a real monitor
    PixelRect rect;
    PixelRect work; // without task bars and docked bars
};

// What a point or window outside every monitor gives.
enum MonitorFlags : int32_t {
    MONITOR_DEFAULTTONULL = 0,
    MONITOR_DEFAULTTOPRIMARY = 1,
    MONITOR_DEFAULTTONEAREST = 2,
};

class MonitorProvider {
public:
    virtual ~MonitorProvider() = default;

    // The monitors in the system's enumeration order; the primary one first is not promised.
    virtual std::vector<MonitorDesc> monitors() const = 0;
    // The number of monitors the system reports; 0 on a system without multi-monitor support.
    virtual int systemMonitorCount() const = 0;
    // The primary screen's size in pixels.
    virtual int32_t screenWidth() const = 0;
    virtual int32_t screenHeight() const = 0;
    // A top-level window's frame in desktop coordinates; nullopt when it has none.
    virtual std::optional<PixelRect> windowRect(const QWidget& window) const;
    // Moves a window so its frame's corner lands on a desktop point.
    virtual void moveWindow(QWidget& window, int32_t left, int32_t top) const;

    // The union of all monitors.
    PixelRect virtualDesktop() const;
    // The monitor that shares most of its area with the rectangle; flags decide what
    // a rectangle outside every monitor gives (0, the primary, or the nearest).
    int32_t monitorFromRect(const PixelRect& r, int32_t flags) const;
    int32_t monitorFromWindow(const QWidget& window, int32_t flags) const;
    std::optional<MonitorDesc> monitorInfo(int32_t handle) const;
    int32_t primaryHandle() const;

protected:
    // The desktop point of the primary monitor's corner in Qt's own coordinates.
    virtual int32_t originX() const { return 0; }
    virtual int32_t originY() const { return 0; }
};

// The real monitors, from the Qt screens.
class QtMonitorProvider : public MonitorProvider {
public:
    std::vector<MonitorDesc> monitors() const override;
    int systemMonitorCount() const override;
    int32_t screenWidth() const override;
    int32_t screenHeight() const override;

protected:
    int32_t originX() const override;
    int32_t originY() const override;
};

} // namespace common::system
