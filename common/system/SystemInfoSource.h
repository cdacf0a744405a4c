#pragma once
// Where the system information comes from: texts of /proc, /sys and /etc, and the space
// of mounted file systems. Tests give their own texts and sizes.
#include <cstdint>
#include <optional>
#include <string>

namespace common::system {

struct DriveSpaceInfo {
    std::string Drive; // left empty
    int64_t FreeBytesAvailable = 0; // free for the calling user
    int64_t TotalBytes = 0;
    int64_t TotalFreeBytes = 0;
    bool operator==(const DriveSpaceInfo&) const = default;
};

class SystemInfoSource {
public:
    virtual ~SystemInfoSource() = default;
    // The whole text of a file; nullopt when it cannot be read.
    virtual std::optional<std::string> readText(const std::string& path) const = 0;
    // The space of the file system holding path; nullopt when there is none.
    virtual std::optional<DriveSpaceInfo> diskSpace(const std::string& path) const = 0;
    virtual bool exists(const std::string& path) const = 0;
};

// The running Linux system.
class LinuxSystemInfoSource : public SystemInfoSource {
public:
    std::optional<std::string> readText(const std::string& path) const override;
    std::optional<DriveSpaceInfo> diskSpace(const std::string& path) const override;
    bool exists(const std::string& path) const override;
};

} // namespace common::system
