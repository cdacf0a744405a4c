/*
 * Answers system questions from a SystemInfoSource, and monitor questions from a MonitorProvider
 * plus a clsMonitors list that only Display_Load creates. Disk answers reread the mount table on
 * every call and keep disk mounts whose device is not removable, each device once. Their sizes
 * come from the source's diskSpace for each mount point. The CPU load compares /proc/stat with the
 * sample kept from this instance's previous call.
 */
#include "common/system/clsOSInfo.h"

#include <QLocale>
#include <algorithm>
#include <cmath>
#include <limits>
#include <set>

namespace common::system {
namespace {

QString percentText(int percent)
{
    return QLocale::system().toString(percent) + QLocale::system().percent();
}

// Clamps into 0 .. INT32_MAX before the cast, so an out-of-range value cannot overflow the
// conversion.
int32_t clampToI32(double v)
{
    return static_cast<int32_t>(std::clamp(v, 0.0, static_cast<double>(std::numeric_limits<int32_t>::max())));
}

} // namespace

clsOSInfo::clsOSInfo(const SystemInfoSource& source, const MonitorProvider& monitors)
    : source_(source)
    , provider_(monitors)
{
}

clsOSInfo::~clsOSInfo() = default;

// Tries the partition's name and then the disk's, such as sda1 then sda. The first readable flag
// decides, and a leading '1' means removable; with no readable flag the device counts as fixed.
bool clsOSInfo::isRemovable(const MountEntry& m) const
{
    for (const auto& name : blockDeviceNames(m.source)) {
        if (const auto flag = source_.readText("/sys/class/block/" + name + "/removable"))
            return !flag->empty() && flag->front() == '1';
    }
    return false;
}

// Local fixed disks, each device once (a disk mounted twice counts once).
std::vector<MountEntry> clsOSInfo::fixedMounts() const
{
    std::vector<MountEntry> out;
    const auto text = source_.readText("/proc/self/mounts");
    if (!text)
        return out;
    std::set<std::string> seen;
    for (const auto& m : parseMounts(*text)) {
        // A device is recorded only after it passes both filters, so the first mount point of a
        // device wins: /dev/sda1 on / and on /srv/bind gives only /.
        if (isDiskMount(m) && !isRemovable(m) && seen.insert(m.source).second)
            out.push_back(m);
    }
    return out;
}

std::string clsOSInfo::GetDriveStrings() const
{
    std::vector<std::string> paths;
    for (const auto& m : fixedMounts())
        paths.push_back(m.mountPoint);
    return joinDriveStrings(paths);
}

DriveSpaceInfo clsOSInfo::GetStorageInfo(const std::string& mountPoint) const
{
    for (const auto& m : fixedMounts()) {
        if (m.mountPoint == mountPoint)
            return source_.diskSpace(mountPoint).value_or(DriveSpaceInfo {});
    }
    return {};
}

// Each size is the mount's TotalBytes, or 0 when diskSpace fails. 100 GiB and 50.5 GiB give 150.
int32_t clsOSInfo::GetTotalHDSpace() const
{
    const std::string drives = GetDriveStrings();
    if (drives.empty())
        return 0;
    std::vector<int64_t> sizes;
    for (const auto& path : DisplayDriveTypes(drives))
        sizes.push_back(GetStorageInfo(path).TotalBytes);
    return totalGigabytes(sizes);
}

QString clsOSInfo::GetOSVersion() const
{
    auto text = source_.readText("/etc/os-release");
    if (!text)
        text = source_.readText("/usr/lib/os-release");
    return QString::fromStdString(osVersionText(text.value_or("")));
}

QString clsOSInfo::GetOSName() const
{
    const auto text = source_.readText("/proc/sys/kernel/hostname");
    return text ? QString::fromStdString(computerNameText(*text)) : QString();
}

QString clsOSInfo::GetCPU_Usage()
{
    const auto stat = source_.readText("/proc/stat");
    const auto now = stat ? parseCpuTimes(*stat) : std::nullopt;
    if (!now)
        return {};
    // previous_ moves on even when no load can be given, as when no ticks passed. The first call
    // compares with a zero sample and so gives the load since boot.
    const auto busy = cpuBusyPercent(previous_, *now);
    previous_ = *now;
    return busy ? percentText(*busy) : QString();
}

void clsOSInfo::Display_Load(QWidget& form)
{
    // Each call replaces the list. The constructor has already scanned once, and RefreshMonitors
    // scans again.
    monitors_ = std::make_unique<clsMonitors>(provider_);
    RefreshMonitors();
    monitors_->CenterFormOnMonitor(form);
    iMonitorCount = GetMonitorCount();
}

void clsOSInfo::RefreshMonitors()
{
    if (monitors_)
        monitors_->Refresh();
}

int16_t clsOSInfo::GetMonitorCount() const
{
    // Capped at 32767 to fit int16_t, and 0 before Display_Load.
    return monitors_ ? static_cast<int16_t>(std::min<size_t>(monitors_->Monitors.size(), 32767)) : 0;
}

int32_t clsOSInfo::GetMonitorHandle(int16_t monitorNumber)
{
    if (!monitors_)
        return 0;
    // Rescans first, so positions follow the current layout. Negative or past-the-end positions
    // give 0.
    monitors_->Refresh();
    if (monitorNumber < 0 || static_cast<size_t>(monitorNumber) >= monitors_->Monitors.size())
        return 0;
    return monitors_->Monitors[static_cast<size_t>(monitorNumber)].Handle;
}

int16_t clsOSInfo::GetScreenCount() const
{
    // Asks the provider directly, so it answers even before Display_Load.
    return static_cast<int16_t>(std::clamp(provider_.systemMonitorCount(), 0, 32767));
}

MonitorInfoRec clsOSInfo::GetMonitorInfo(int32_t handle) const
{
    if (!monitors_)
        return {};
    for (const auto& m : monitors_->Monitors) {
        if (m.Handle == handle)
            return MonitorInfoRec { m.Left, m.Top, m.Right, m.Bottom, m.Width, m.Height, m.Handle };
    }
    return {};
}

int32_t clsOSInfo::GetDiskSpace(DiskMode mode, const std::string& path) const
{
    const auto d = source_.diskSpace(path);
    if (!d)
        return 0;
    // MB is 2^20 bytes, and Usage is the used share of the total, rounded. 100 GiB with 40 GiB
    // free gives 102400 MB total and 60 percent; a total of 0 gives 0 rather than being divided
    // by.
    constexpr double MB = 1024.0 * 1024.0;
    switch (mode) {
    case DiskMode::Total:
        return clampToI32(std::nearbyint(static_cast<double>(d->TotalBytes) / MB));
    case DiskMode::Free:
        return clampToI32(std::nearbyint(static_cast<double>(d->TotalFreeBytes) / MB));
    case DiskMode::Usage:
        if (d->TotalBytes <= 0)
            return 0;
        return clampToI32(std::nearbyint(static_cast<double>(d->TotalBytes - d->TotalFreeBytes)
            / static_cast<double>(d->TotalBytes) * 100.0));
    }
    return 0;
}

int32_t clsOSInfo::GetTotalSize(const std::string& path) const
{
    // -1 marks a missing path, while an existing path whose space cannot be read gives 0 from
    // GetDiskSpace.
    return source_.exists(path) ? GetDiskSpace(DiskMode::Total, path) : -1;
}

int32_t clsOSInfo::GetFreeSize(const std::string& path) const
{
    return source_.exists(path) ? GetDiskSpace(DiskMode::Free, path) : -1;
}

int32_t clsOSInfo::GetUsage(const std::string& path) const
{
    return source_.exists(path) ? GetDiskSpace(DiskMode::Usage, path) : -1;
}

} // namespace common::system
