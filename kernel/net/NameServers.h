#pragma once
// The machine's name servers, read from a resolv.conf file.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::net {

inline constexpr std::size_t kMaxNameServers = 10;

// The addresses of the "nameserver" lines, in their order, at most kMaxNameServers.
// Entries that are not IPv4 or IPv6 addresses are skipped.
std::vector<std::string> parseResolvConf(std::string_view text);
// None when the file cannot be read.
std::optional<std::vector<std::string>> readNameServers(const std::filesystem::path& resolvConf);

} // namespace kernel::net
