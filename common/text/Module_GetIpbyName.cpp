/*
 * Resolves a host name to the first IPv4 address the system resolver returns, written as dotted
 * text. Empty names, names with an embedded NUL, and numeric forms that CheckIP rejects are
 * refused first. The sockets start-up and clean-up hooks do nothing here but still bracket each
 * lookup.
 */
#include "common/text/Module_GetIpbyName.h"

#include "common/text/AddressText.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <memory>

namespace Module_GetIpbyName {
namespace {

struct AddrInfoFree {
    void operator()(addrinfo* a) const { freeaddrinfo(a); }
};

std::string dotted(const in_addr& addr)
{
    // s_addr is kept in network byte order, so its bytes in memory are the address's parts in
    // order.
    const auto* b = reinterpret_cast<const unsigned char*>(&addr.s_addr);
    return std::to_string(b[0]) + '.' + std::to_string(b[1]) + '.' + std::to_string(b[2]) + '.'
        + std::to_string(b[3]);
}

} // namespace

bool SocketsInitialize()
{
    return true;
}
void SocketsCleanup() { }

std::string GetIPFromHostName(std::string_view hostName)
{
    if (!SocketsInitialize())
        return {};
    std::string result;
    const std::string name(hostName);
    in_addr numeric {};
    // The resolver would read "010.1.1.1" as octal and "127.1" as 127.0.0.1; an address
    // that the strict test refused must not come back through this door.
    const bool oddNumeric = inet_aton(name.c_str(), &numeric) != 0 && !Module_PublicFunction::CheckIP(name);
    // A NUL inside the name would cut c_str() short, so "local\0host" would be looked up as
    // "local".
    if (!name.empty() && name.find('\0') == std::string::npos && !oddNumeric) {
        addrinfo hints {};
        hints.ai_family = AF_INET;
        hints.ai_socktype = SOCK_STREAM; // one entry per address
        addrinfo* raw = nullptr;
        if (getaddrinfo(name.c_str(), nullptr, &hints, &raw) == 0) {
            // The guard frees the resolver's list on every exit from this block, the break
            // included.
            std::unique_ptr<addrinfo, AddrInfoFree> list(raw);
            for (const addrinfo* a = list.get(); a; a = a->ai_next) {
                if (a->ai_family == AF_INET && a->ai_addr) {
                    result = dotted(reinterpret_cast<const sockaddr_in*>(a->ai_addr)->sin_addr);
                    break;
                }
            }
        }
    }
    SocketsCleanup();
    return result;
}

} // namespace Module_GetIpbyName
