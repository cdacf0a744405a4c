/*
 * Reads the running system for SystemInfoSource. Whole files come through a stream, file-system
 * sizes through statvfs, and existence through std::filesystem without throwing.
 */
#include "common/system/SystemInfoSource.h"

#include <filesystem>
#include <fstream>
#include <sstream>
#include <sys/statvfs.h>

namespace common::system {

std::optional<std::string> LinuxSystemInfoSource::readText(const std::string& path) const
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::ostringstream ss;
    ss << in.rdbuf();
    if (in.bad())
        return std::nullopt;
    return ss.str();
}

std::optional<DriveSpaceInfo> LinuxSystemInfoSource::diskSpace(const std::string& path) const
{
    struct statvfs st { };
    if (::statvfs(path.c_str(), &st) != 0)
        return std::nullopt;
    // Block counts are in f_frsize units, and f_bsize stands in when that is 0. With 4096-byte
    // units, 1000 blocks give 4,096,000 bytes.
    const auto unit = static_cast<int64_t>(st.f_frsize ? st.f_frsize : st.f_bsize);
    DriveSpaceInfo d;
    d.FreeBytesAvailable = static_cast<int64_t>(st.f_bavail) * unit;
    d.TotalBytes = static_cast<int64_t>(st.f_blocks) * unit;
    d.TotalFreeBytes = static_cast<int64_t>(st.f_bfree) * unit;
    return d;
}

bool LinuxSystemInfoSource::exists(const std::string& path) const
{
    std::error_code ec;
    // The error_code overload reports failures such as denied access as false instead of throwing.
    return std::filesystem::exists(path, ec);
}

} // namespace common::system
