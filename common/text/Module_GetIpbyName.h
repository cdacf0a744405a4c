#pragma once
// Resolution of a host name to a dotted IPv4 address through the system resolver.
#include <cstdint>
#include <string>
#include <string_view>

namespace Module_GetIpbyName {

// The first IPv4 address the resolver gives for the name, as "a.b.c.d"; the empty
// text when the name cannot be resolved. Runs on the caller's thread and blocks
// while the resolver works. Numeric forms other than a plain dotted address
// ("127.1", "010.1.1.1", "0x7f.0.0.1") are not names and resolve to nothing.
std::string GetIPFromHostName(std::string_view hostName);

// The sockets layer needs no start-up on this system: always usable.
bool SocketsInitialize();
void SocketsCleanup();

// Bits 8-15 and bits 0-7 of a version word.
inline constexpr uint8_t HiByte(uint32_t word)
{
    return static_cast<uint8_t>((word >> 8) & 0xFF);
}
inline constexpr uint8_t LoByte(uint32_t word)
{
    return static_cast<uint8_t>(word & 0xFF);
}

} // namespace Module_GetIpbyName
