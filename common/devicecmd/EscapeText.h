#pragma once
// The escape encoding in which camera names travel to and from the recorders: the
// escape()/unescape() pair of ECMAScript (Annex B.2) over the UTF-16 code units of a
// text. Texts here are UTF-8.
#include <string>
#include <string_view>

namespace Module_PublicFunction {

// Keeps A-Z, a-z, 0-9 and @*_+-./; a code unit below 256 becomes "%XX", any other "%uXXXX"
// (upper-case hexadecimal digits).
std::string Escape(std::string_view text);
// "%uXXXX" and "%XX" (either case) back to their code units; any other '%' stays as it is.
std::string Unescape(std::string_view text);

} // namespace Module_PublicFunction
