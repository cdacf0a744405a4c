/*
 * Text helpers of the database core: splitting at a separator with empty parts kept, and trimming
 * spaces.
 */
#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace Module_DB_Access::detail {

// Splits at every separator, empty parts included ("a;;b" gives three parts).
inline std::vector<std::string> split(std::string_view text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(separator, start);
        // When no separator remains, npos takes the rest, so "" gives one empty part and "1.0."
        // ends with an empty part.
        parts.emplace_back(
            text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
        if (at == std::string_view::npos)
            return parts;
        start = at + 1;
    }
}

inline std::string_view trim(std::string_view s)
{
    // Only the space character is trimmed; tabs and line breaks stay.
    while (!s.empty() && s.front() == ' ')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == ' ')
        s.remove_suffix(1);
    return s;
}

} // namespace Module_DB_Access::detail
