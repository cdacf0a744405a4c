#pragma once
// Monitors for tests: any set of rectangles, and the usual layouts of 1, 2 and 4 monitors.
#include "common/system/MonitorProvider.h"

#include <map>

namespace common::system {

class FakeMonitorProvider : public MonitorProvider {
public:
    explicit FakeMonitorProvider(std::vector<MonitorDesc> monitors, int systemCount = -1);

    // One 1920 x 1080 monitor with a 40-pixel task bar at its bottom.
    static FakeMonitorProvider single();
    // Two 1920 x 1080 monitors side by side, the primary one on the right.
    static FakeMonitorProvider twoPrimaryRight();
    // Four 1920 x 1080 monitors in a square around the primary's top-left corner:
    // the primary at the bottom right, the others left of and above it.
    static FakeMonitorProvider fourAroundPrimary();
    // A system without multi-monitor support: one screen, count 0.
    static FakeMonitorProvider noMultiMonitor(int32_t width, int32_t height);

    std::vector<MonitorDesc> monitors() const override { return monitors_; }
    int systemMonitorCount() const override { return systemCount_; }
    int32_t screenWidth() const override;
    int32_t screenHeight() const override;
    std::optional<PixelRect> windowRect(const QWidget& window) const override;
    void moveWindow(QWidget& window, int32_t left, int32_t top) const override;

    // Windows are placed on the fake desktop without touching Qt.
    void placeWindow(const QWidget& window, PixelRect r) const { windows_[&window] = r; }

private:
    std::vector<MonitorDesc> monitors_;
    int systemCount_;
    mutable std::map<const QWidget*, PixelRect> windows_;
};

} // namespace common::system
