/*
 * Parses system texts held in strings: os-release, the host name file, /proc/stat and
 * /proc/self/mounts, along with block device names and NUL-separated drive lists. The lines and
 * fields helpers return views into the text passed in, so their results must not outlive it. The
 * CPU load takes two steps: parseCpuTimes reduces one sample to three counters, and cpuBusyPercent
 * compares two such samples.
 */
#include "common/system/SystemInfoParsers.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

namespace common::system {
namespace {

std::string_view trim(std::string_view s)
{
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front())))
        s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back())))
        s.remove_suffix(1);
    return s;
}

// A shell-style value of os-release: plain, "double quoted" or 'single quoted'.
std::string unquote(std::string_view v)
{
    v = trim(v);
    // Only a value wrapped in a matching pair of quotes is unquoted; a lone or mismatched quote
    // stays part of the value.
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) {
        const char q = v.front();
        v = v.substr(1, v.size() - 2);
        // Single quotes keep everything verbatim. Inside double quotes a backslash is dropped only
        // before a double quote, a backslash, $ or a backtick, so "a\"b" gives a"b while "a\nb"
        // keeps its backslash.
        if (q == '\'')
            return std::string(v);
        std::string out;
        for (size_t i = 0; i < v.size(); ++i) {
            if (v[i] == '\\' && i + 1 < v.size()
                && std::string_view("\"\\$`").find(v[i + 1]) != std::string_view::npos)
                ++i;
            out += v[i];
        }
        return out;
    }
    return std::string(v);
}

std::vector<std::string_view> lines(std::string_view text)
{
    std::vector<std::string_view> out;
    // A trailing newline adds no empty last line; a carriage return stays in the line, and trim
    // and fields later treat it as whitespace.
    while (!text.empty()) {
        const size_t nl = text.find('\n');
        out.push_back(text.substr(0, nl));
        if (nl == std::string_view::npos)
            break;
        text.remove_prefix(nl + 1);
    }
    return out;
}

std::vector<std::string_view> fields(std::string_view line)
{
    std::vector<std::string_view> out;
    size_t i = 0;
    // Runs of whitespace separate fields, so no field is empty.
    while (i < line.size()) {
        while (i < line.size() && std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        const size_t start = i;
        while (i < line.size() && !std::isspace(static_cast<unsigned char>(line[i])))
            ++i;
        if (i > start)
            out.push_back(line.substr(start, i - start));
    }
    return out;
}

std::string unescapeOctal(std::string_view s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        // A backslash is decoded only when three octal digits follow it, as \040 becomes a blank;
        // anything else is copied as it is.
        if (s[i] == '\\' && i + 3 < s.size()) {
            const std::string_view oct = s.substr(i + 1, 3);
            if (oct.size() == 3
                && std::all_of(oct.begin(), oct.end(), [](char c) { return c >= '0' && c <= '7'; })) {
                out += static_cast<char>(((oct[0] - '0') << 6) | ((oct[1] - '0') << 3) | (oct[2] - '0'));
                i += 3;
                continue;
            }
        }
        out += s[i];
    }
    return out;
}

} // namespace

std::string osVersionText(std::string_view osRelease)
{
    std::string pretty, name, version;
    for (std::string_view line : lines(osRelease)) {
        line = trim(line);
        // Comment lines and lines without '=' are skipped. The key is compared untrimmed, and a
        // later line with the same key overwrites an earlier one.
        if (line.empty() || line.front() == '#')
            continue;
        const size_t eq = line.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string_view key = line.substr(0, eq);
        if (key == "PRETTY_NAME")
            pretty = unquote(line.substr(eq + 1));
        else if (key == "NAME")
            name = unquote(line.substr(eq + 1));
        else if (key == "VERSION")
            version = unquote(line.substr(eq + 1));
    }
    if (!pretty.empty())
        return pretty;
    if (!name.empty())
        return version.empty() ? name : name + " " + version;
    return "Linux";
}

std::string computerNameText(std::string_view hostnameFile)
{
    // The three-character view includes the NUL, which a plain literal would cut off; when no
    // break is found, the whole text is used.
    const size_t end = hostnameFile.find_first_of(std::string_view("\n\r\0", 3));
    std::string_view name = trim(hostnameFile.substr(0, end));
    return std::string(name.substr(0, 255));
}

std::optional<CpuTimes> parseCpuTimes(std::string_view procStat)
{
    for (std::string_view line : lines(procStat)) {
        const auto f = fields(line);
        if (f.empty() || f[0] != "cpu")
            continue;
        // user nice system idle iowait irq softirq steal
        uint64_t v[8] = {};
        // f is not empty here, so f.size() - 1 cannot wrap. Values past the eighth are ignored and
        // missing ones stay 0, but fewer than four make the line malformed.
        const size_t n = std::min<size_t>(8, f.size() - 1);
        if (n < 4)
            return std::nullopt;
        for (size_t i = 0; i < n; ++i) {
            const auto [p, ec] = std::from_chars(f[i + 1].data(), f[i + 1].data() + f[i + 1].size(), v[i]);
            // Each value has to parse completely as an unsigned number; a sign or a trailing
            // character rejects the sample.
            if (ec != std::errc() || p != f[i + 1].data() + f[i + 1].size())
                return std::nullopt;
        }
        CpuTimes t;
        // idle = idle + iowait, kernel = system + irq + softirq + steal + idle, and user = user +
        // nice, so kernel plus user covers every counted field.
        t.idle = v[3] + v[4];
        t.kernel = v[2] + v[5] + v[6] + v[7] + t.idle;
        t.user = v[0] + v[1];
        return t;
    }
    return std::nullopt;
}

std::optional<int> cpuBusyPercent(const CpuTimes& previous, const CpuTimes& current)
{
    // Counters only grow; a smaller one means a different source, and is no interval.
    if (current.idle < previous.idle || current.kernel < previous.kernel || current.user < previous.user)
        return std::nullopt;
    const double idle = static_cast<double>(current.idle - previous.idle);
    const double total
        = static_cast<double>((current.kernel - previous.kernel) + (current.user - previous.user));
    if (total <= 0)
        return std::nullopt;
    // Busy share is (total - idle) / total: idle 100 to 160, kernel 300 to 400 and user 100 to 140
    // give idle 60 and total 140, so 80 / 140 = 57.1, rounded to 57.
    return static_cast<int>(std::nearbyint((total - idle) / total * 100.0));
}

std::vector<MountEntry> parseMounts(std::string_view mounts)
{
    std::vector<MountEntry> out;
    for (std::string_view line : lines(mounts)) {
        const auto f = fields(line);
        if (f.size() < 3)
            continue;
        out.push_back(MountEntry { unescapeOctal(f[0]), unescapeOctal(f[1]), std::string(f[2]) });
    }
    return out;
}

bool isDiskMount(const MountEntry& m)
{
    static constexpr std::string_view diskTypes[] = { "ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "jfs",
        "reiserfs", "vfat", "exfat", "ntfs", "ntfs3", "fuseblk" };
    // Only sources under /dev/ that are not loop devices qualify, and the type must equal one of
    // the listed names exactly.
    if (!m.source.starts_with("/dev/") || m.source.starts_with("/dev/loop"))
        return false;
    return std::find(std::begin(diskTypes), std::end(diskTypes), m.fsType) != std::end(diskTypes);
}

std::vector<std::string> blockDeviceNames(std::string_view source)
{
    // With no '/', rfind gives npos, and npos + 1 wraps to 0, so the whole source becomes the
    // name.
    std::string name(source.substr(source.rfind('/') + 1));
    std::vector<std::string> out { name };
    std::string parent = name;
    // Trailing digits are stripped: "sda1" gives "sda", while "nvme0n1p2" first gives "nvme0n1p"
    // and then drops the 'p' that follows a digit.
    while (!parent.empty() && std::isdigit(static_cast<unsigned char>(parent.back())))
        parent.pop_back();
    // nvme0n1p2 and mmcblk0p1 name their partitions after a 'p'.
    if (parent.size() < name.size() && parent.size() >= 2 && parent.back() == 'p'
        && std::isdigit(static_cast<unsigned char>(parent[parent.size() - 2])))
        parent.pop_back();
    // A name without trailing digits, such as "sda", is its own parent and is listed once.
    if (!parent.empty() && parent != name)
        out.push_back(parent);
    return out;
}

std::string joinDriveStrings(const std::vector<std::string>& paths)
{
    std::string out;
    for (const auto& p : paths) {
        out += p;
        out += '\0';
    }
    // The extra final NUL makes a double NUL end the list; an empty list stays an empty string.
    if (!out.empty())
        out += '\0';
    return out;
}

std::vector<std::string> DisplayDriveTypes(std::string_view driveStrings)
{
    std::vector<std::string> out;
    size_t i = 0;
    // The split stops at the end of the text or at an empty entry, so the first double NUL ends
    // it; taking the min with size covers a last entry without a NUL.
    while (i < driveStrings.size() && driveStrings[i] != '\0') {
        const size_t end = std::min(driveStrings.find('\0', i), driveStrings.size());
        out.emplace_back(driveStrings.substr(i, end - i));
        i = end + 1;
    }
    return out;
}

int32_t totalGigabytes(const std::vector<int64_t>& totalBytes)
{
    double mb = 0;
    for (int64_t b : totalBytes)
        mb = std::nearbyint(mb + static_cast<double>(b) / 1024 / 1024);
    return static_cast<int32_t>(std::nearbyint(mb / 1024));
}

} // namespace common::system
