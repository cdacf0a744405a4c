/*
 * Splits comma lists into entries and reads each one as a 32-bit whole number, keeping its raw
 * text for messages.
 */
#include "common/viewformats/NumberList.h"

#include <charconv>

namespace common::viewformats {

std::optional<int32_t> ParseWholeNumber(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    // std::from_chars takes no leading '+', so it is removed here: " +5 " reads as 5.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    int32_t v = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    // Out-of-range values such as 99999999999 and trailing characters such as "5x" both give
    // nothing.
    if (ec != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return v;
}

std::vector<NumberEntry> ParseNumberList(std::string_view text)
{
    std::vector<NumberEntry> out;
    // Only a fully empty text gives no entries; "," gives two empty ones.
    if (text.empty())
        return out;
    size_t start = 0;
    while (true) {
        const size_t at = text.find(',', start);
        const auto part
            = text.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start);
        out.push_back({ ParseWholeNumber(part), std::string(part) });
        if (at == std::string_view::npos)
            return out;
        start = at + 1;
    }
}

} // namespace common::viewformats
