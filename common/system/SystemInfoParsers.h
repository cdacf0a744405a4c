#pragma once
// Pure readers of the system's own texts, kept apart so that sample texts test them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace common::system {

// The version text from /etc/os-release: PRETTY_NAME, else NAME and VERSION, else
// "Linux". Quoted values lose their quotes and escapes.
std::string osVersionText(std::string_view osRelease);

// The host name up to its first line break or NUL, at most 255 characters.
std::string computerNameText(std::string_view hostnameFile);

// The system's times in the three counters the load is computed from: idle (idle and
// waiting for I/O), kernel (including idle) and user, in clock ticks.
struct CpuTimes {
    uint64_t idle = 0;
    uint64_t kernel = 0;
    uint64_t user = 0;
    bool operator==(const CpuTimes&) const = default;
};

// The first "cpu" line of /proc/stat; nullopt when it is missing or malformed.
std::optional<CpuTimes> parseCpuTimes(std::string_view procStat);

// The busy share between two samples in whole percent (halves to even); nullopt when no
// time passed between them.
std::optional<int> cpuBusyPercent(const CpuTimes& previous, const CpuTimes& current);

struct MountEntry {
    std::string source;
    std::string mountPoint;
    std::string fsType;
};

// The lines of /proc/self/mounts; octal escapes (\040 for a blank) are decoded.
std::vector<MountEntry> parseMounts(std::string_view mounts);

// A local disk file system on a block device (not a loop device, optical disc or network
// share). Whether the device is removable is asked separately.
bool isDiskMount(const MountEntry& m);

// The /sys/class/block names to ask for the removable flag of a device: the partition
// itself and the whole disk it belongs to ("sda1" -> "sda1", "sda"; "nvme0n1p2" ->
// "nvme0n1p2", "nvme0n1").
std::vector<std::string> blockDeviceNames(std::string_view source);

// The mount points joined with NUL characters and a final NUL, and the split back.
std::string joinDriveStrings(const std::vector<std::string>& paths);
std::vector<std::string> DisplayDriveTypes(std::string_view driveStrings);

// Total size in GB of drives given in bytes: a running sum in MB rounded after each
// addition, then divided by 1024 and rounded (halves to even).
int32_t totalGigabytes(const std::vector<int64_t>& totalBytes);

} // namespace common::system
