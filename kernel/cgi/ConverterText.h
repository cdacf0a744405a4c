#pragma once
// Text helpers of the per-brand converters.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kernel::cgi::conv {

inline constexpr std::size_t kListMax = 511;

inline bool has(std::string_view text, std::string_view what)
{
    return text.find(what) != std::string_view::npos;
}

inline std::vector<std::string> split(std::string_view text, std::string_view by)
{
    std::vector<std::string> out;
    std::size_t at = 0;
    for (auto end = text.find(by); end != std::string_view::npos; end = text.find(by, at)) {
        out.emplace_back(text.substr(at, end - at));
        at = end + by.size();
    }
    out.emplace_back(text.substr(at));
    return out;
}

inline std::string join(const std::vector<std::string>& fields, std::string_view by)
{
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i)
            out += by;
        out += fields[i];
    }
    return out;
}

// Appends "name:flag," while the list stays within 511 characters; names cut to 63.
inline void addEntry(std::string& list, std::string_view name, int flag)
{
    const std::string entry = std::string(name.substr(0, 63)) + ":" + std::to_string(flag) + ",";
    if (list.size() + entry.size() <= kListMax)
        list += entry;
}

// Appends "k:name," under the same limit.
inline void addNumbered(std::string& list, int k, std::string_view name)
{
    const std::string entry = std::to_string(k) + ":" + std::string(name.substr(0, 63)) + ",";
    if (list.size() + entry.size() <= kListMax)
        list += entry;
}

// The text between `open` and the next `close` after `at`; advances `at` past it.
inline std::optional<std::string> between(
    std::string_view text, std::size_t& at, std::string_view open, char close)
{
    const auto start = text.find(open, at);
    if (start == std::string_view::npos)
        return std::nullopt;
    const auto from = start + open.size();
    const auto end = text.find(close, from);
    if (end == std::string_view::npos)
        return std::nullopt;
    at = end + 1;
    return std::string(text.substr(from, end - from));
}

// Removes one comma-separated item (and one of its commas) from a list.
inline std::string removeItem(std::string_view list, std::string_view item)
{
    auto fields = split(list, ",");
    std::vector<std::string> kept;
    for (auto& p : fields)
        if (p != item)
            kept.push_back(std::move(p));
    return join(kept, ",");
}

// The list up to (not including) `marker`, when it holds it.
inline std::string cutAt(std::string_view list, std::string_view marker)
{
    const auto at = list.find(marker);
    return std::string(at == std::string_view::npos ? list : list.substr(0, at));
}

inline void dropLastComma(std::string& s)
{
    if (!s.empty() && s.back() == ',')
        s.pop_back();
}

} // namespace kernel::cgi::conv
