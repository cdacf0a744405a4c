#pragma once
// Small readings the detection steps share: an operator text as UTF-8, a number that is the
// whole of a reply text.
#include "common/lang/LangText.h"

#include <charconv>
#include <optional>
#include <string>
#include <string_view>

namespace setup::nvr {

inline std::string LangString(int id)
{
    return Module_PublicFunction::GetLangText(id).toStdString();
}

template <class T> std::optional<T> WholeNumber(std::string_view text)
{
    T value {};
    const auto* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    if (text.empty() || ec != std::errc {} || at != end)
        return std::nullopt;
    return value;
}

} // namespace setup::nvr
