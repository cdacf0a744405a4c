#pragma once
// Dotted IPv4 address texts, and the step that turns a recorder's stored address or
// host name into the address a request is sent to.
#include <string>
#include <string_view>

namespace Module_PublicFunction {

// True for exactly four parts separated by ".", each 0-255 written in plain decimal:
// one to three ASCII digits, no sign, no blanks, no exponent and no leading zero
// ("0" itself is fine). Anything else would be read differently by different parsers.
bool CheckIP(std::string_view text);

// The text itself when CheckIP accepts it, else the host name resolved to an address
// (the empty text when it cannot be resolved).
std::string proTrandferIPAddress(std::string_view text);

} // namespace Module_PublicFunction
