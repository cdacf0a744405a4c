#pragma once
// Facts about the computer for the set-up program's System page and its detail export:
// the system's version text, the computer name, disk sizes, the CPU load and the monitors.
// No member writes a log record; failures give 0, -1 or an empty text.
#include "common/system/MonitorProvider.h"
#include "common/system/SystemInfoParsers.h"
#include "common/system/SystemInfoSource.h"
#include "common/system/clsMonitors.h"

#include <QString>
#include <cstdint>
#include <memory>
#include <optional>

class QWidget;

namespace common::system {

struct MonitorInfoRec {
    int32_t Left = 0;
    int32_t Top = 0;
    int32_t Right = 0;
    int32_t Bottom = 0;
    int32_t Width = 0;
    int32_t Height = 0;
    int32_t Handle = 0;
    bool operator==(const MonitorInfoRec&) const = default;
};

class clsOSInfo {
public:
    // Both must outlive the instance.
    clsOSInfo(const SystemInfoSource& source, const MonitorProvider& monitors);
    ~clsOSInfo();

    int16_t iMonitorCount = 0; // what Display_Load found

    // Total size of the local fixed disks in GB (each device once); 0 when there is none.
    int32_t GetTotalHDSpace() const;
    // The mount points of the local disks, each followed by NUL, and a final NUL.
    std::string GetDriveStrings() const;
    QString GetOSVersion() const;
    QString GetOSName() const;
    // The CPU load since this instance's previous call, such as "37%"; empty on failure.
    QString GetCPU_Usage();
    // Builds the monitor list, centres the form on the primary monitor and counts them.
    void Display_Load(QWidget& form);
    // The handle of the monitor at a 0-based position after a new scan; 0 when none.
    int32_t GetMonitorHandle(int16_t monitorNumber);
    int16_t GetScreenCount() const;
    // Sizes in MB and the used share in percent of the disk holding a path; -1 when the
    // path does not exist.
    int32_t GetTotalSize(const std::string& path) const;
    int32_t GetFreeSize(const std::string& path) const;
    int32_t GetUsage(const std::string& path) const;

    // The space of a local fixed disk's mount point; all zero for anything else.
    DriveSpaceInfo GetStorageInfo(const std::string& mountPoint) const;
    int16_t GetMonitorCount() const;
    // The monitor with this handle from the list as it stands; all zero when none.
    MonitorInfoRec GetMonitorInfo(int32_t handle) const;
    void RefreshMonitors();

private:
    enum class DiskMode { Total, Free, Usage };
    std::vector<MountEntry> fixedMounts() const;
    bool isRemovable(const MountEntry& m) const;
    int32_t GetDiskSpace(DiskMode mode, const std::string& path) const;

    const SystemInfoSource& source_;
    const MonitorProvider& provider_;
    std::unique_ptr<clsMonitors> monitors_;
    CpuTimes previous_;
};

} // namespace common::system
