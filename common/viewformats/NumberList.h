#pragma once
// Comma lists of whole numbers, the form of every number list the view tables store
// ("3,1,2"). One splitter and one joiner for all of them.
#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace common::viewformats {

// One entry of a list: its number, or nothing when the entry is not a whole number that
// fits 32 bits. `text` is the entry as stored, for error messages.
struct NumberEntry {
    std::optional<int32_t> value;
    std::string text;
};

// Splits at ","; blanks around a number are accepted. An empty text is a list of no
// entries; "1,,2" has an empty (unreadable) middle entry.
std::vector<NumberEntry> ParseNumberList(std::string_view text);

// The numbers in decimal, joined with ",".
template <std::integral T> std::string WriteNumberList(std::span<const T> values)
{
    std::string out;
    for (size_t i = 0; i < values.size(); ++i) {
        if (i)
            out += ',';
        out += std::to_string(values[i]);
    }
    return out;
}

// Reads one whole number (blanks around it allowed); nothing for anything else.
std::optional<int32_t> ParseWholeNumber(std::string_view text);

} // namespace common::viewformats
