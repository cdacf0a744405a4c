#pragma once
// A number that is the whole of a reply text: nothing before or after it, no blanks.
#include <charconv>
#include <optional>
#include <string_view>

namespace Module_XML {

template <class T> std::optional<T> WholeNumber(std::string_view text)
{
    T value {};
    const auto* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc {} || at != end)
        return std::nullopt;
    return value;
}

} // namespace Module_XML
