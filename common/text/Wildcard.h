#pragma once
// The wildcard match of file-name patterns: "*" any run of characters, "?" one
// character, "#" one digit, "[set]" one character in the set (ranges such as "a-f"
// allowed) and "[!set]" one character not in it. Every other character stands for itself.
#include <string_view>

namespace Module_PublicFunction {

// Case-sensitive; callers that want a case-blind match fold both sides first.
// A pattern with an unclosed "[" matches nothing.
bool WildcardMatch(std::u32string_view name, std::u32string_view pattern);

} // namespace Module_PublicFunction
