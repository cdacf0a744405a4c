/*
 * Reads name-server addresses from resolv.conf text: readNameServers loads the whole file and
 * hands it to parseResolvConf, which keeps the second word of each "nameserver" line when that
 * word parses as an address.
 */
#include "kernel/net/NameServers.h"

#include <fstream>
#include <sstream>

#include <arpa/inet.h>

namespace kernel::net {
namespace {

bool isAddress(const std::string& text)
{
    unsigned char buf[16];
    // The buffer is sized for an IPv6 result (16 bytes), which also holds an IPv4 one.
    return ::inet_pton(AF_INET, text.c_str(), buf) == 1 || ::inet_pton(AF_INET6, text.c_str(), buf) == 1;
}

} // namespace

std::vector<std::string> parseResolvConf(std::string_view text)
{
    std::vector<std::string> servers;
    std::istringstream in { std::string(text) };
    std::string line;
    while (std::getline(in, line) && servers.size() < kMaxNameServers) {
        std::istringstream words(line);
        std::string key, value;
        if (!(words >> key >> value) || key != "nameserver")
            continue;
        if (isAddress(value))
            servers.push_back(value);
    }
    return servers;
}

std::optional<std::vector<std::string>> readNameServers(const std::filesystem::path& resolvConf)
{
    std::ifstream f(resolvConf);
    if (!f)
        return std::nullopt;
    std::ostringstream text;
    text << f.rdbuf();
    if (f.bad())
        return std::nullopt;
    return parseResolvConf(text.str());
}

} // namespace kernel::net
