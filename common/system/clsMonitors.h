#pragma once
// The list of monitors, built by probing the virtual desktop, with the desktop's bounds,
// the monitor of a window or a point, and the centring of a form on a monitor.
#include "common/system/MonitorProvider.h"
#include "common/system/clsMonitor.h"

#include <QString>
#include <vector>

class QWidget;

namespace common::system {

class clsMonitors {
public:
    // The probe grid: one probe at the centre of each cell.
    static constexpr int32_t kProbeCellWidth = 640;
    static constexpr int32_t kProbeCellHeight = 480;
    static constexpr int kTwipsPerPixel = 15;

    // The provider must outlive the list. Runs Refresh.
    explicit clsMonitors(const MonitorProvider& provider);

    // Keyed by the decimal text of the handle, in the order of the first probe that hit.
    std::vector<clsMonitor> Monitors;
    const clsMonitor* item(const QString& key) const;

    int32_t DesktopLeft() const;
    int32_t DesktopTop() const;
    int32_t DesktopWidth() const;
    int32_t DesktopHeight() const;

    int32_t GetMonitorFromWindow(const QWidget& window, int32_t flags) const;
    // The monitor holding the one-pixel rectangle at (x, y); 0 for an x or y of INT32_MAX.
    int32_t GetMonitorFromXYPoint(int32_t x, int32_t y, int32_t flags) const;
    // Centres the form in the work area's size, counted from the monitor's own corner:
    // on the primary monitor, or on the reference form's monitor.
    void CenterFormOnMonitor(QWidget& form, const QWidget* referenceForm = nullptr) const;
    void Refresh();

private:
    enum class Metric { XVirtual, YVirtual, CxVirtual, CyVirtual };
    int32_t GetSystemMetrics2(Metric metric, int32_t fallback) const;
    int32_t ReadMonitorInfo(int32_t handle, clsMonitor& monitor) const;

    const MonitorProvider& provider_;
};

struct TwipsPoint {
    int32_t left = 0;
    int32_t top = 0;
};

// Where CenterFormOnMonitor puts a form of the given size (twips) on a monitor.
TwipsPoint centerOnMonitorTwips(const MonitorDesc& monitor, int32_t formWidthTwips, int32_t formHeightTwips);

} // namespace common::system
